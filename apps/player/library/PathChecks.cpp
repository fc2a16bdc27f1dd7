#include "player/library/PathChecks.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "party/Log.h"
#include "player/library/FolderLookup.h"
#include "player/library/PathHook.h"
#include "player/library/ScanPool.h"

namespace zelio {
namespace {

// Workers checking ahead: a stat is cheap; the second one goes on while one is stuck.
constexpr int kWorkers = 2;
// Chunks a worker may check ahead of the one asked for.
constexpr int kAheadChunks = 4;

PathHook& hook() {
  static PathHook instance;
  return instance;
}

}  // namespace

void logStalledCheck(const std::string& devicePath, int limitMs, const char* outcome) {
  ZLOGE("check of %s did not return within %d ms: %s", devicePath.c_str(), limitMs, outcome);
}

// The paths and their answers. A worker writes the answers of its chunk and counts them in
// `checked` (release) as it goes; the owner reads an answer once the pool handed it the
// chunk, or, for a stalled chunk, below the count it read (acquire).
struct PathChecks::Shared {
  std::vector<std::string> paths;
  std::vector<unsigned char> present;
  std::unique_ptr<std::atomic<int>[]> checked;  // per chunk

  void check(int chunk) {
    const int first = chunk * kChunk;
    const int end = std::min(static_cast<int>(paths.size()), first + kChunk);
    FolderLookup lookup;  // the chunk's files mostly share a folder
    for (int i = first; i < end; ++i) {
      hook().run(paths[static_cast<size_t>(i)]);
      present[static_cast<size_t>(i)] = lookup.exists(paths[static_cast<size_t>(i)]) ? 1 : 0;
      checked[chunk].store(i - first + 1, std::memory_order_release);
    }
  }
};

PathChecks::PathChecks(std::vector<std::string> devicePaths, int limitMs)
    : mShared(std::make_shared<Shared>()), mLimitMs(limitMs) {
  Shared& shared = *mShared;
  shared.paths = std::move(devicePaths);
  shared.present.assign(shared.paths.size(), 0);
  const int count = static_cast<int>(shared.paths.size());
  const int chunks = (count + kChunk - 1) / kChunk;
  shared.checked = std::make_unique<std::atomic<int>[]>(static_cast<size_t>(chunks));
  for (int k = 0; k < chunks; ++k) shared.checked[k].store(0);
  if (chunks == 0) return;
  std::shared_ptr<Shared> owned = mShared;
  mPool = std::make_unique<ScanPool>(
      std::min(kWorkers, chunks), chunks, kAheadChunks, [owned](int chunk) { owned->check(chunk); },
      mLimitMs);
}

PathChecks::~PathChecks() = default;

void PathChecks::abandon() {
  if (mPool) mPool->abandon();
  if (mRest) mRest->abandon();
}

void PathChecks::setHook(std::function<void(const std::string& path)> call) {
  hook().set(std::move(call));
}

void PathChecks::stalledIn(int chunk) {
  const int first = chunk * kChunk;
  const int end = std::min(static_cast<int>(mShared->paths.size()), first + kChunk);
  const int at = first + mShared->checked[chunk].load(std::memory_order_acquire);
  mTaken = chunk;
  if (at >= end) return;  // it had just finished: every answer is there
  mStalled = at;
  mRestEnd = end;
  mRest.reset();
  if (at + 1 < end) {
    std::vector<std::string> rest(mShared->paths.begin() + at + 1, mShared->paths.begin() + end);
    mRest = std::make_unique<PathChecks>(std::move(rest), mLimitMs);
  }
}

PathChecks::Answer PathChecks::at(int index, const std::atomic<bool>& stop) {
  if (index < 0 || index >= static_cast<int>(mShared->paths.size())) return Answer::ABSENT;
  if (index == mStalled) return Answer::STALLED;
  if (mStalled >= 0 && index > mStalled && index < mRestEnd) {
    return mRest->at(index - mStalled - 1, stop);
  }
  const int chunk = index / kChunk;
  if (chunk != mTaken) {
    switch (mPool->takeWithin(chunk, stop)) {
      case ScanPool::Turn::PREPARED:
        break;
      case ScanPool::Turn::MINE:  // no worker left to check it: checked here
        mShared->check(chunk);
        break;
      case ScanPool::Turn::TIMED_OUT:
        stalledIn(chunk);
        return at(index, stop);
      case ScanPool::Turn::STOPPED:
        abandon();
        return Answer::STOPPED;
    }
    mTaken = chunk;
  }
  return mShared->present[static_cast<size_t>(index)] != 0 ? Answer::PRESENT : Answer::ABSENT;
}

}  // namespace zelio
