#include "player/library/FolderReader.h"

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <utility>

#include "party/DeviceRoot.h"
#include "player/library/PathHook.h"

namespace zelio {
namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting walk looks at its stop flag.
constexpr auto kStopPoll = std::chrono::milliseconds(20);

std::atomic<int> gRunning{0};

PathHook& hook() {
  static PathHook instance;
  return instance;
}

FolderEntry::Kind kindOf(const std::string& path, const dirent& entry, bool& known) {
  known = true;
  switch (entry.d_type) {
    case DT_DIR:
      return FolderEntry::FOLDER;
    case DT_REG:
      return FolderEntry::FILE;
    case DT_UNKNOWN:
    case DT_LNK:
      break;
    default:
      return FolderEntry::OTHER;
  }
  struct stat st {};
  if (stat(rootPath(path + "/" + entry.d_name).c_str(), &st) != 0) {
    known = false;  // a dangling link, or gone since the listing
    return FolderEntry::OTHER;
  }
  if (S_ISDIR(st.st_mode)) {
    return entry.d_type == DT_LNK ? FolderEntry::LINKED_FOLDER : FolderEntry::FOLDER;
  }
  return S_ISREG(st.st_mode) ? FolderEntry::FILE : FolderEntry::OTHER;
}

FolderListing listFolder(const std::string& path) {
  hook().run(path);
  FolderListing out;
  out.path = path;
  DIR* dir = opendir(rootPath(path).c_str());
  if (dir == nullptr) return out;
  out.opened = true;
  while (const dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    bool known = true;
    const FolderEntry::Kind kind = kindOf(path, *entry, known);
    if (known) out.entries.push_back(FolderEntry{entry->d_name, kind});
  }
  closedir(dir);
  return out;
}

}  // namespace

// Guarded by `mutex`. The reading thread of generation `generation` takes the next folder
// from `pending` (a stack: its back is the next one of the walk) and hands its listing to
// the walk's thread through `ready`; a thread whose generation has passed ends without
// touching anything.
struct FolderReader::Core {
  std::mutex mutex;
  std::condition_variable changed;
  bool recursion = false;
  std::vector<std::string> pending;
  std::deque<FolderListing> ready;
  unsigned generation = 0;
  bool listing = false;  // the current thread is at `at` since `since`
  std::string at;
  Clock::time_point since;
};

namespace {

// The subfolders of `listed` the walk goes into, pushed last to first so that the first
// one is listed next.
void pushSubfolders(FolderReader::Core& core, const FolderListing& listed) {
  if (!core.recursion) return;
  for (auto entry = listed.entries.rbegin(); entry != listed.entries.rend(); ++entry) {
    if (entry->kind == FolderEntry::FOLDER && entry->name[0] != '.') {
      core.pending.push_back(listed.path + "/" + entry->name);
    }
  }
}

void readFolders(std::shared_ptr<FolderReader::Core> core, unsigned generation) {
  std::unique_lock<std::mutex> lock(core->mutex);
  for (;;) {
    core->changed.wait(lock, [&] {
      return core->generation != generation ||
             (!core->pending.empty() && core->ready.size() < FolderReader::kAhead);
    });
    if (core->generation != generation) break;
    std::string path = std::move(core->pending.back());
    core->pending.pop_back();
    core->listing = true;
    core->at = path;
    core->since = Clock::now();
    lock.unlock();
    FolderListing listed = listFolder(path);
    lock.lock();
    if (core->generation != generation) break;  // given up meanwhile
    core->listing = false;
    pushSubfolders(*core, listed);
    core->ready.push_back(std::move(listed));
    core->changed.notify_all();
  }
  lock.unlock();
  core.reset();
  gRunning.fetch_sub(1);
}

}  // namespace

FolderReader::FolderReader(const std::string& root, bool recursion, int limitMs)
    : mCore(std::make_shared<Core>()), mLimitMs(limitMs) {
  mCore->recursion = recursion;
  mCore->pending.push_back(root);
  start();
}

FolderReader::~FolderReader() {
  bool stuck = false;
  {
    std::lock_guard<std::mutex> lock(mCore->mutex);
    ++mCore->generation;
    stuck = mCore->listing;
  }
  mCore->changed.notify_all();
  if (!mThread.joinable()) return;
  if (stuck) {
    mThread.detach();
  } else {
    mThread.join();
  }
}

void FolderReader::start() {
  gRunning.fetch_add(1);
  try {
    mThread = std::thread(readFolders, mCore, mCore->generation);
  } catch (const std::system_error&) {
    gRunning.fetch_sub(1);  // no thread: next() lists the folders itself
  }
}

FolderReader::Result FolderReader::next(FolderListing& out, const std::atomic<bool>& stop) {
  std::unique_lock<std::mutex> lock(mCore->mutex);
  for (;;) {
    if (stop) return Result::STOPPED;
    if (!mCore->ready.empty()) {
      out = std::move(mCore->ready.front());
      mCore->ready.pop_front();
      mCore->changed.notify_all();  // room for one more ahead
      return Result::LISTED;
    }
    if (!mThread.joinable() && !mCore->pending.empty()) {
      // No reading thread could be started: this thread lists, without a limit.
      std::string path = std::move(mCore->pending.back());
      mCore->pending.pop_back();
      lock.unlock();
      out = listFolder(path);
      lock.lock();
      pushSubfolders(*mCore, out);
      return Result::LISTED;
    }
    if (mCore->listing && Clock::now() - mCore->since >= std::chrono::milliseconds(mLimitMs)) {
      out = FolderListing{};
      out.path = mCore->at;
      ++mCore->generation;  // that thread is left to itself; another takes the next folders
      mCore->listing = false;
      lock.unlock();
      mCore->changed.notify_all();
      if (mThread.joinable()) mThread.detach();
      lock.lock();
      start();
      return Result::TIMED_OUT;
    }
    mCore->changed.wait_for(lock, kStopPoll);
  }
}

void FolderReader::setHook(std::function<void(const std::string& path)> call) {
  hook().set(std::move(call));
}

int FolderReader::running() { return gRunning.load(); }

}  // namespace zelio
