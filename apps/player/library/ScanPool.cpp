/*
 * Runs the items of a scan on worker threads ahead of one consumer that asks for them in order,
 * and can hold back a thread's log lines to write them later. An item starts FREE and becomes
 * WORKING, then PREPARED; it is CONSUMER when the consumer claims it, or ABANDONED when its worker
 * overruns the limit. These states, the window and the worker records live in Core under one mutex
 * and one condition variable. The pool and its threads share ownership of Core, so a detached
 * thread can still finish its call after the pool is gone.
 */
#include "player/library/ScanPool.h"

#include <android/log.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "party/Log.h"

namespace zelio {
namespace {

std::atomic<int> gWorkerSetting{0};
std::atomic<int> gFailingStarts{0};
std::atomic<int> gRunningWorkers{0};

void keepLine(void* context, int priority, const char* tag, const char* text) {
  static_cast<std::vector<CapturedLog>*>(context)->push_back({priority, tag, text});
}

}  // namespace

// ---- log diversion ----

LogDiversion::LogDiversion(std::vector<CapturedLog>& lines) {
  android_log_set_thread_sink(keepLine, &lines);
}

// Has to run on the thread that constructed the object, because the sink belongs to the calling
// thread.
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
  // hardware_concurrency may return 0 when the number of cores is unknown; that counts as one
  // worker.
  if (cores < 1) return 1;
  return cores < kMaxScanWorkers ? cores : kMaxScanWorkers;
}

void setScanWorkers(int count) { gWorkerSetting.store(count > 0 ? count : 0); }

// ---- the pool ----

namespace {
enum State : uint8_t { FREE, WORKING, PREPARED, CONSUMER, ABANDONED };
using Clock = std::chrono::steady_clock;
// How often a consumer or the pool's end looks at the clock and the stop flag while it
// waits under a time limit.
constexpr auto kPollInterval = std::chrono::milliseconds(20);
}  // namespace

// Everything the workers touch; a worker left to itself keeps it alive.
struct ScanPool::Core {
  struct Worker {
    Thread thread;
    int item = -1;           // the item it is at
    bool done = false;       // it has returned
    bool abandoned = false;  // nobody waits for it any more
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<State> state;
  // An entry has a meaning only once its item is WORKING; until then it holds the clock's zero
  // point.
  std::vector<Clock::time_point> since;  // when a worker took each item
  std::vector<Worker> workers;
  int next = 0;      // lowest item that may still be free
  int consumer = 0;  // item the consumer is at
  int window = 1;
  int waitingForRoom = 0;  // workers waiting for the consumer to move the window on
  int limitMs = 0;
  bool stopping = false;
  bool abandonAll = false;
  Prepare prepare;

  int liveWorkers() const {
    int live = 0;
    for (const Worker& worker : workers) live += !worker.done && !worker.abandoned;
    return live;
  }
  bool overdue(int item, Clock::time_point now) const {
    return limitMs > 0 &&
           now - since[static_cast<size_t>(item)] >= std::chrono::milliseconds(limitMs);
  }
  void work(size_t me);
  // The consumer is at `index`: a worker waiting for room may go on (a wake-up of every
  // worker on every file cost the consumer more than its own work on a fast card).
  void moveWindow(int index) {
    // Called with the mutex held, as both fields are shared with the workers.
    consumer = index;
    if (waitingForRoom > 0) changed.notify_all();
  }
};

namespace {
struct WorkerStart {
  std::shared_ptr<ScanPool::Core> core;
  size_t me;
};
}  // namespace

void ScanPool::failNextStarts(int count) { gFailingStarts.store(count); }

int ScanPool::runningWorkers() { return gRunningWorkers.load(); }

ScanPool::ScanPool(int workers, int count, int window, Prepare prepare, int limitMs)
    : mCore(std::make_shared<Core>()) {
  // The size is fixed here, before a worker exists, so that it can be read without the lock and
  // references to a state stay valid.
  mCore->state.assign(static_cast<size_t>(count > 0 ? count : 0), FREE);
  mCore->since.resize(mCore->state.size());
  mCore->window = window > 0 ? window : 1;
  mCore->limitMs = limitMs > 0 ? limitMs : 0;
  mCore->prepare = std::move(prepare);
  for (int i = 0; i < workers && count > 0; ++i) {
    if (!startWorker()) {
      ZLOGE("scan worker %d not started; %d run", i + 1, started());
      break;
    }
  }
}

bool ScanPool::startWorker() {
  // The load before the subtraction keeps the counter from falling below zero on ordinary starts.
  const bool refused = gFailingStarts.load() > 0 && gFailingStarts.fetch_sub(1) > 0;
  if (refused) return false;
  size_t me = 0;
  {
    std::lock_guard<std::mutex> lock(mCore->mutex);
    // Records are added but not removed, so this index stays valid when the vector moves its
    // elements; a reference kept by the worker would not.
    me = mCore->workers.size();
    mCore->workers.emplace_back();
  }
  auto* start = new WorkerStart{mCore, me};
  Thread thread;
  // Counted before the thread exists, since a short-lived worker could otherwise take itself off
  // the count first.
  ++gRunningWorkers;
  const bool created = thread.create(workerMain, start) != static_cast<pthread_t>(-1);
  std::lock_guard<std::mutex> lock(mCore->mutex);
  if (!created) {
    --gRunningWorkers;
    // A thread that was created owns the start record and frees it in workerMain; without a thread
    // it is freed here.
    delete start;
    mCore->workers[me].done = true;  // never ran: nothing to join
    return false;
  }
  mCore->workers[me].thread = thread;
  return true;
}

int ScanPool::started() const {
  std::lock_guard<std::mutex> lock(mCore->mutex);
  int count = 0;
  for (const Core::Worker& worker : mCore->workers) {
    count += worker.thread.getId() != static_cast<pthread_t>(-1);
  }
  return count;
}

void ScanPool::abandon() {
  std::lock_guard<std::mutex> lock(mCore->mutex);
  // Takes effect only in the destructor. Until then the workers go on taking items as the window
  // allows.
  mCore->abandonAll = true;
}

ScanPool::~ScanPool() {
  std::vector<Core::Worker> workers;
  {
    std::unique_lock<std::mutex> lock(mCore->mutex);
    mCore->stopping = true;
    mCore->changed.notify_all();
    for (;;) {
      const Clock::time_point now = Clock::now();
      bool waiting = false;
      for (Core::Worker& worker : mCore->workers) {
        if (worker.done || worker.abandoned) continue;
        // The limit runs from the start of the item, not from here: with 10000 ms, a worker 4 s
        // into its item gets 6 s more. A worker without an item leaves its loop by itself once it
        // sees `stopping`.
        if (mCore->abandonAll || (worker.item >= 0 && mCore->overdue(worker.item, now))) {
          worker.abandoned = true;
        } else {
          waiting = true;
        }
      }
      if (!waiting) break;
      // Nothing signals `changed` when an item becomes overdue, so a limit needs polling. Without
      // one, only a worker's end matters, and that notifies.
      if (mCore->limitMs > 0 || mCore->abandonAll) {
        mCore->changed.wait_for(lock, kPollInterval);
      } else {
        mCore->changed.wait(lock);
      }
    }
    workers = mCore->workers;
  }
  for (Core::Worker& worker : workers) {
    if (worker.thread.getId() == static_cast<pthread_t>(-1)) continue;
    if (worker.abandoned) {
      pthread_detach(worker.thread.getId());  // it ends by itself, if ever
    } else {
      worker.thread.join();
    }
  }
}

unsigned int ScanPool::workerMain(void* start) {
  {
    // At the end of this block the record is freed, and with it this thread's hold on Core;
    // whoever lets go last destroys Core.
    std::unique_ptr<WorkerStart> own(static_cast<WorkerStart*>(start));
    own->core->work(own->me);
  }
  --gRunningWorkers;  // after its share of the pool is given back
  return 0;
}

void ScanPool::Core::work(size_t me) {
  const int count = static_cast<int>(state.size());
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    while (next < count && state[static_cast<size_t>(next)] != FREE) ++next;
    if (stopping || next >= count || workers[me].abandoned) break;
    // With the consumer at 3 and a window of 4, items 3 to 6 may be taken and 7 waits. After
    // waking, the loop checks everything again, because the pool may be stopping.
    if (next >= consumer + window) {
      ++waitingForRoom;
      changed.wait(lock);
      --waitingForRoom;
      continue;
    }
    const int index = next++;
    state[static_cast<size_t>(index)] = WORKING;
    since[static_cast<size_t>(index)] = Clock::now();
    workers[me].item = index;
    // Prepare runs without the lock; otherwise the consumer and the other workers would stand
    // still for the whole item.
    lock.unlock();
    prepare(index);
    lock.lock();
    workers[me].item = -1;
    if (workers[me].abandoned) return;  // given up: its item stays ABANDONED
    state[static_cast<size_t>(index)] = PREPARED;
    changed.notify_all();
  }
  if (workers[me].abandoned) return;
  workers[me].done = true;
  changed.notify_all();
}

bool ScanPool::ready(int index) {
  if (index < 0 || index >= static_cast<int>(mCore->state.size())) return false;
  std::lock_guard<std::mutex> lock(mCore->mutex);
  return mCore->state[static_cast<size_t>(index)] == PREPARED;
}

bool ScanPool::take(int index) {
  Core& core = *mCore;
  if (index < 0 || index >= static_cast<int>(core.state.size())) return false;
  std::unique_lock<std::mutex> lock(core.mutex);
  core.moveWindow(index);
  State& state = core.state[static_cast<size_t>(index)];
  if (state == FREE) {
    state = CONSUMER;
    return false;
  }
  // Waits without a limit, and only for PREPARED: an item the consumer has already claimed must
  // not be asked for again, or this would not return.
  core.changed.wait(lock, [&] { return state == PREPARED; });
  return true;
}

ScanPool::Turn ScanPool::takeWithin(int index, const std::atomic<bool>& stop) {
  Core& core = *mCore;
  if (index < 0 || index >= static_cast<int>(core.state.size())) return Turn::MINE;
  std::unique_lock<std::mutex> lock(core.mutex);
  core.moveWindow(index);
  State& state = core.state[static_cast<size_t>(index)];
  for (;;) {
    // Looked at before the stop flag, so an item that is ready is handed over even during a stop.
    if (state == PREPARED) return Turn::PREPARED;
    // While a worker lives, a FREE item is left to it, because doing it here could stall the
    // consumer without any limit.
    if (state == FREE && core.liveWorkers() == 0) {
      state = CONSUMER;
      return Turn::MINE;
    }
    if (stop.load()) return Turn::STOPPED;
    if (state == WORKING && core.overdue(index, Clock::now())) {
      state = ABANDONED;
      for (Core::Worker& worker : core.workers) {
        if (worker.item == index && !worker.done) worker.abandoned = true;
      }
      // startWorker locks the same mutex, which is not recursive, so it has to be released first.
      lock.unlock();
      if (!startWorker()) ZLOGE("scan worker not started in place of a stuck one");
      return Turn::TIMED_OUT;
    }
    core.changed.wait_for(lock, kPollInterval);
  }
}

}  // namespace zelio
