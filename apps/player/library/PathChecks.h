#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zelio {

class ScanPool;

// The log line of a file whose check did not return within `limitMs`; `outcome` says what
// became of it ("kept", "left out").
void logStalledCheck(const std::string& devicePath, int limitMs, const char* outcome);

// Whether files exist, asked on worker threads ahead of the one thread that needs the
// answers in their order (the scanner thread), so that a card whose stat never returns
// cannot hold that thread for good. Paths are checked in chunks; a check that has not
// returned within the time limit is given up as STALLED (its thread is left to itself and
// the next paths are checked by new ones): the caller keeps what it stores of that file,
// which is not known to be gone.
class PathChecks {
 public:
  enum class Answer { PRESENT, ABSENT, STALLED, STOPPED };

  PathChecks(std::vector<std::string> devicePaths, int limitMs);
  // Waits for the threads to end their checks, at most the time limit (a thread still at a
  // check then is left to itself), unless abandoned.
  ~PathChecks();
  PathChecks(const PathChecks&) = delete;
  PathChecks& operator=(const PathChecks&) = delete;

  // The answer for path `index` (increasing from call to call); STOPPED as soon as `stop`
  // is set (no later answer is asked for).
  Answer at(int index, const std::atomic<bool>& stop);
  // The end waits for no thread (a stopped scan); done by `at` when it answers STOPPED.
  void abandon();

  // Paths checked by one worker's turn.
  static constexpr int kChunk = 64;
  // Tests: called with the device path on the checking thread before it is looked at (a
  // fault that stalls the stat). Null removes it.
  static void setHook(std::function<void(const std::string& path)> hook);

  struct Shared;

 private:
  // Gives up the chunk `chunk` whose worker stalled: the path it is at is STALLED, the
  // paths after it in the chunk go to checks of their own.
  void stalledIn(int chunk);

  std::shared_ptr<Shared> mShared;  // with the workers, which may outlive this object
  int mLimitMs;
  std::unique_ptr<ScanPool> mPool;
  int mTaken = -1;    // the chunk whose answers were handed over last
  int mStalled = -1;  // the path whose check stalled, -1 for none
  int mRestEnd = -1;  // the end of mStalled's chunk, whose rest mRest checks
  std::unique_ptr<PathChecks> mRest;
};

}  // namespace zelio
