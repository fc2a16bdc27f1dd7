/*
 * Runs one child process at a time and turns its standard error into searchable lines. spawn forks
 * the child and starts two threads: the collector copies the pipe to the log file and hands
 * finished lines to the LogBook, while the watcher waits for the child and publishes its status
 * and end through atomics that the other methods poll. start opens the log file and has to come
 * before restart, which joins both threads before it spawns again.
 */
#include "Program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace zelio::sim {

void LogBook::add(const std::string& line) {
  std::lock_guard<std::mutex> lock(mMutex);
  mLines.push_back(line);
}

long LogBook::find(const std::regex& pattern, size_t from, size_t* searched) const {
  std::lock_guard<std::mutex> lock(mMutex);
  for (size_t i = from; i < mLines.size(); ++i) {
    if (std::regex_search(mLines[i], pattern)) return static_cast<long>(i);
  }
  // Written only on a miss: with from 3 and 10 lines it becomes 10, while a from beyond the end
  // stays as it is. from is passed by value, so a caller may give the same variable for both.
  if (searched != nullptr) *searched = std::max(from, mLines.size());
  return -1;
}

size_t LogBook::size() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mLines.size();
}

// The log file closes last because the collector writes to it until it is joined.
Program::~Program() {
  if (mPid > 0 && !mEnded) stop(1000);
  if (mWatcher.joinable()) mWatcher.join();
  if (mCollector.joinable()) mCollector.join();
  if (mLogFile) fclose(mLogFile);
}

bool Program::start(const std::string& path, const std::vector<std::string>& args,
                    const std::string& root, const std::string& logPath, std::string& error) {
  mLogFile = fopen(logPath.c_str(), "w");
  if (!mLogFile) {
    error = "cannot write the log " + logPath + ": " + strerror(errno);
    return false;
  }
  mPath = path;
  mArgs = args;
  mRoot = root;
  return spawn(error);
}

bool Program::restart(std::string& error) {
  if (mPid <= 0 || !mEnded) {
    error = mPid <= 0 ? "the program was never started" : "the program still runs";
    return false;
  }
  // The collector stops soon after the end; both threads are done before the next run.
  if (mWatcher.joinable()) mWatcher.join();
  // Assigning to a std::thread that is still joinable calls std::terminate, so spawn needs both
  // joined.
  if (mCollector.joinable()) mCollector.join();
  mEnded = false;
  mStatus = 0;
  return spawn(error);
}

bool Program::spawn(std::string& error) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + strerror(errno);
    return false;
  }
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (strncmp(*entry, "ZELIO_ROOT=", 11) != 0) env.emplace_back(*entry);
  }
  env.push_back("ZELIO_ROOT=" + mRoot);
  std::vector<char*> envp;
  // envp and argv point into the strings of env and argStorage, so neither vector may change from
  // here to the exec. They are built before the fork because allocating memory is not
  // async-signal-safe.
  for (std::string& item : env) envp.push_back(item.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStorage{mPath};
  argStorage.insert(argStorage.end(), mArgs.begin(), mArgs.end());
  std::vector<char*> argv;
  for (std::string& item : argStorage) argv.push_back(item.data());
  argv.push_back(nullptr);

  // Forked by hand rather than spawned: the child asks the kernel to kill it when the
  // simulator dies, however it dies (a window destroyed under it, a crash, SIGKILL), so no
  // player is left running parented to init. Between fork and exec only async-signal-safe
  // calls.
  // A failed exec reports its errno through `execFds`, which a successful one closes.
  int execFds[2];
  if (pipe2(execFds, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + strerror(errno);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return false;
  }
  const pid_t simulator = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Linux ties this signal to the thread that forked, so start and restart belong on a thread
    // that outlives the program.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != simulator) _exit(127);  // the simulator died before prctl
    dup2(pipeFds[1], STDERR_FILENO);         // dup2 clears close-on-exec on the copy
    execve(mPath.c_str(), argv.data(), envp.data());
    const int execError = errno;
    (void)!write(execFds[1], &execError, sizeof execError);
    _exit(127);
  }
  int result = pid < 0 ? errno : 0;
  ::close(pipeFds[1]);
  ::close(execFds[1]);
  if (pid > 0) {
    int execError = 0;
    ssize_t got;
    // The parent's own write end is closed by now, so a successful exec makes this read return 0;
    // a failed one delivers a whole int.
    while ((got = ::read(execFds[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
    }
    if (got == static_cast<ssize_t>(sizeof execError)) {
      result = execError;
      // No watcher exists yet, so the failed child is reaped here.
      waitpid(pid, nullptr, 0);
    }
  }
  ::close(execFds[0]);
  if (result != 0) {
    ::close(pipeFds[0]);
    error = "cannot start " + mPath + ": " + strerror(result);
    return false;
  }
  // Set before the threads start, since watch waits for this pid.
  mPid = pid;
  mCollector = std::thread([this, fd = pipeFds[0]] { collect(fd); });
  mWatcher = std::thread([this] { watch(); });
  return true;
}

void Program::collect(int fd) {
  std::string pending;
  char buffer[4096];
  // A process the program left behind may hold the pipe open; stop reading soon after
  // the program itself ended.
  int quietAfterEnd = 0;
  constexpr int kPollMs = 100;
  constexpr int kQuietPolls = 5;
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    const int polled = poll(&ready, 1, kPollMs);
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) {
      // Five silent polls of 100 ms make about half a second; data arriving in between does not
      // reset the count.
      if (mEnded && ++quietAfterEnd >= kQuietPolls) break;
      continue;
    }
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // The file is written before the book, so a line that an expectation finds has already been
    // passed to the file.
    fwrite(buffer, 1, static_cast<size_t>(got), mLogFile);
    fflush(mLogFile);
    pending.append(buffer, static_cast<size_t>(got));
    size_t start = 0;
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      mLog.add(pending.substr(start, end - start));
    }
    // Keeps the unfinished tail: of "ab\ncd" the book gets "ab", and "cd" waits for its newline or
    // the end of reading.
    pending.erase(0, start);
  }
  if (!pending.empty()) mLog.add(pending);
  ::close(fd);
}

void Program::watch() {
  int status = 0;
  while (waitpid(mPid, &status, 0) < 0) {
    if (errno != EINTR) break;
  }
  // Stored before mEnded, so whoever sees the end also reads the final status.
  mStatus = status;
  mEnded = true;
}

std::string Program::describeEnd() const {
  const int status = mStatus;
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    const char* name = strsignal(signal);
    return "killed by signal " + std::to_string(signal) + " (" + (name ? name : "?") + ")";
  }
  return "ended";
}

void Program::stop(int graceMs) {
  if (mPid <= 0 || mEnded) return;
  kill(mPid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
  while (!mEnded && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // SIGKILL cannot be caught or ignored, so the wait for the watcher after it has no deadline.
  if (!mEnded) kill(mPid, SIGKILL);
  while (!mEnded) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace zelio::sim
