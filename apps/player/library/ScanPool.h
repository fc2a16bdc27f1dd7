#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "party/Thread.h"

namespace zelio {

// A log line kept back by a thread that works ahead of the scanner thread.
struct CapturedLog {
  int priority;
  std::string tag;
  std::string text;
};

// While it exists, every log line of the constructing thread (the framework's and the
// platform's alike) is appended to `lines` instead of being written.
class LogDiversion {
 public:
  explicit LogDiversion(std::vector<CapturedLog>& lines);
  ~LogDiversion();
  LogDiversion(const LogDiversion&) = delete;
  LogDiversion& operator=(const LogDiversion&) = delete;
};

// Writes kept lines, in their order, as the calling thread.
void replayLog(const std::vector<CapturedLog>& lines);

// Worker threads that prepare the items 0..count-1 of a scan ahead of the one thread that
// consumes them in order (the scanner thread, which alone writes the library). A worker
// takes the lowest item nobody has taken, at most `window` items ahead of the consumer, and
// runs `prepare(index)` on it. The consumer asks for each item in turn with `take`: it waits
// while a worker is at that item, and takes an item nobody started itself, so the scan goes
// on (serially) whatever number of workers could be started, none included.
//
// With a time limit (`limitMs` > 0) no item can hold the consumer up for good: `takeWithin`
// gives up an item a worker has been at for longer than the limit, that worker is left to
// itself (detached: whatever `prepare` captured must be owned by the function, not borrowed
// from the consumer) and another is started in its place; the pool's end does not wait for
// it either.
class ScanPool {
 public:
  using Prepare = std::function<void(int index)>;
  struct Core;

  ScanPool(int workers, int count, int window, Prepare prepare, int limitMs = 0);
  // Stops the workers after the items they are at and joins them (those past the time limit,
  // or all at once after `abandon`, are detached instead).
  ~ScanPool();
  ScanPool(const ScanPool&) = delete;
  ScanPool& operator=(const ScanPool&) = delete;

  // The consumer's turn at `index` (increasing from call to call): true once a worker has
  // prepared it; false when no worker had taken it (none will: the caller does the work).
  bool take(int index);

  enum class Turn { PREPARED, MINE, TIMED_OUT, STOPPED };
  // `take` under the time limit: TIMED_OUT when the worker at `index` has been at it longer
  // than the limit (the item is given up), STOPPED as soon as `stop` is set. MINE only when
  // no worker is left to take the item.
  Turn takeWithin(int index, const std::atomic<bool>& stop);
  // Whether a worker has finished `index` (take would not wait for it).
  bool ready(int index);
  int started() const;
  // The pool's end leaves every worker still at an item to itself (a stopped scan).
  void abandon();

  // Tests: the next `count` worker starts fail as if the system had no thread left.
  static void failNextStarts(int count);
  // Tests: the worker threads of every pool that have not returned yet, those left to
  // themselves included.
  static int runningWorkers();

 private:
  static unsigned int workerMain(void* start);
  bool startWorker();

  std::shared_ptr<Core> mCore;  // shared with the workers, which may outlive the pool
};

// Number of analysis workers for a scan: the setting of `setScanWorkers`, or by default the
// hardware's cores, at most kMaxScanWorkers. 1 scans serially on the scanner thread.
constexpr int kMaxScanWorkers = 8;
int scanWorkerCount();
// 0 returns to the default.
void setScanWorkers(int count);

}  // namespace zelio
