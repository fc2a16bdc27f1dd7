#pragma once

// The program the simulator runs (the player, or a test program): started with the
// device root in ZELIO_ROOT, its standard error collected line by line into a log file.

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace zelio::sim {

// The lines of the program's standard error, kept for expectations.
class LogBook {
 public:
  void add(const std::string& line);
  // The index of the first line at or after `from` matching `pattern`, or -1. `searched`,
  // when given, receives the end of the lines looked at, where a later search for the same
  // pattern may start (an expectation polling a log of a million lines reads each once).
  long find(const std::regex& pattern, size_t from, size_t* searched = nullptr) const;
  size_t size() const;

 private:
  mutable std::mutex mMutex;
  std::vector<std::string> mLines;
};

class Program {
 public:
  Program() = default;
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Starts `path` with `args` and ZELIO_ROOT=root; standard error goes to `logPath`.
  bool start(const std::string& path, const std::vector<std::string>& args, const std::string& root,
             const std::string& logPath, std::string& error);
  // Starts the same program again once it has ended (a device powered on again); its
  // standard error goes on in the same log file and log book.
  bool restart(std::string& error);
  pid_t pid() const { return mPid; }
  bool hasEnded() const { return mEnded; }
  // waitpid status once ended.
  int status() const { return mStatus; }
  // "exit code N" or "killed by signal N (NAME)".
  std::string describeEnd() const;
  // Asks the program to end (SIGTERM), then kills it after `graceMs`.
  void stop(int graceMs = 3000);
  LogBook& log() { return mLog; }

 private:
  bool spawn(std::string& error);
  void collect(int fd);
  void watch();

  std::string mPath;
  std::vector<std::string> mArgs;
  std::string mRoot;
  std::atomic<pid_t> mPid{-1};
  std::atomic<bool> mEnded{false};
  std::atomic<int> mStatus{0};
  FILE* mLogFile = nullptr;
  std::thread mCollector;
  std::thread mWatcher;
  LogBook mLog;
};

}  // namespace zelio::sim
