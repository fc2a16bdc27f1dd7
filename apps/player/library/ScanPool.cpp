#include "player/library/ScanPool.h"

#include <android/log.h>

#include <atomic>
#include <thread>

#include "party/Log.h"

namespace zelio {
namespace {

std::atomic<int> gWorkerSetting{0};
std::atomic<int> gFailingStarts{0};

void keepLine(void* context, int priority, const char* tag, const char* text) {
  static_cast<std::vector<CapturedLog>*>(context)->push_back({priority, tag, text});
}

}  // namespace

// ---- log diversion ----

LogDiversion::LogDiversion(std::vector<CapturedLog>& lines) {
  android_log_set_thread_sink(keepLine, &lines);
}

LogDiversion::~LogDiversion() { android_log_set_thread_sink(nullptr, nullptr); }

void replayLog(const std::vector<CapturedLog>& lines) {
  for (const CapturedLog& line : lines) {
    __android_log_write(line.priority, line.tag.c_str(), line.text.c_str());
  }
}

// ---- worker count ----

int scanWorkerCount() {
  const int setting = gWorkerSetting.load();
  if (setting > 0) return setting < kMaxScanWorkers ? setting : kMaxScanWorkers;
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  if (cores < 1) return 1;
  return cores < kMaxScanWorkers ? cores : kMaxScanWorkers;
}

void setScanWorkers(int count) { gWorkerSetting.store(count > 0 ? count : 0); }

// ---- the pool ----

void ScanPool::failNextStarts(int count) { gFailingStarts.store(count); }

ScanPool::ScanPool(int workers, int count, int window, Prepare prepare)
    : mState(static_cast<size_t>(count > 0 ? count : 0), FREE),
      mWindow(window > 0 ? window : 1),
      mPrepare(std::move(prepare)) {
  mThreads.reserve(static_cast<size_t>(workers > 0 ? workers : 0));
  for (int i = 0; i < workers && count > 0; ++i) {
    Thread thread;
    const bool refused = gFailingStarts.load() > 0 && gFailingStarts.fetch_sub(1) > 0;
    if (refused || thread.create(workerMain, this) == static_cast<pthread_t>(-1)) {
      ZLOGE("scan worker %d not started; %d run", i + 1, static_cast<int>(mThreads.size()));
      break;
    }
    mThreads.push_back(thread);
  }
}

ScanPool::~ScanPool() { stop(); }

void ScanPool::stop() {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mStopping = true;
  }
  mChanged.notify_all();
  for (Thread& thread : mThreads) thread.join();
  mThreads.clear();
}

unsigned int ScanPool::workerMain(void* pool) {
  static_cast<ScanPool*>(pool)->work();
  return 0;
}

void ScanPool::work() {
  const int count = static_cast<int>(mState.size());
  std::unique_lock<std::mutex> lock(mMutex);
  for (;;) {
    while (mNext < count && mState[mNext] != FREE) ++mNext;
    if (mStopping || mNext >= count) return;
    if (mNext >= mConsumer + mWindow) {
      mChanged.wait(lock);
      continue;
    }
    const int index = mNext++;
    mState[index] = WORKING;
    lock.unlock();
    mPrepare(index);
    lock.lock();
    mState[index] = PREPARED;
    mChanged.notify_all();
  }
}

bool ScanPool::ready(int index) {
  if (index < 0 || index >= static_cast<int>(mState.size())) return false;
  std::lock_guard<std::mutex> lock(mMutex);
  return mState[index] == PREPARED;
}

bool ScanPool::take(int index) {
  if (index < 0 || index >= static_cast<int>(mState.size())) return false;
  std::unique_lock<std::mutex> lock(mMutex);
  mConsumer = index;
  mChanged.notify_all();  // the window moved on
  if (mState[index] == FREE) {
    mState[index] = CONSUMER;
    return false;
  }
  mChanged.wait(lock, [&] { return mState[index] == PREPARED; });
  return true;
}

}  // namespace zelio
