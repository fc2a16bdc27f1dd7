/*
 * Sends each log message to one destination: the calling thread's sink, else the process-wide
 * sink, else a line on standard error. __android_log_print only formats, then leaves the routing
 * to __android_log_write.
 */
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "android/log.h"

namespace {

std::atomic<android_LogSink> gSink{nullptr};
std::mutex gWriteMutex;  // keeps whole lines together on standard error

// The calling thread's diversion, if any (android_log_set_thread_sink).
thread_local android_LogThreadSink tThreadSink = nullptr;
thread_local void* tThreadContext = nullptr;

char priorityLetter(int prio) {
  // Indexed by priority: 4 gives 'I'.
  static const char kLetters[] = "??VDIWEFS";
  return (prio >= 0 && prio <= ANDROID_LOG_SILENT) ? kLetters[prio] : '?';
}

}  // namespace

extern "C" int __android_log_write(int prio, const char* tag, const char* text) {
  if (!tag) tag = "";
  if (!text) text = "";
  // Checked before locking, so thread sinks run without the mutex.
  if (tThreadSink != nullptr) {
    tThreadSink(tThreadContext, prio, tag, text);
    return 1;
  }
  std::lock_guard<std::mutex> lock(gWriteMutex);
  if (android_LogSink sink = gSink.load()) {
    // Runs with the mutex held, so a sink must not log back through this path.
    sink(prio, tag, text);
    return 1;
  }
  std::fprintf(stderr, "%c/%s: %s\n", priorityLetter(prio), tag, text);
  return 1;
}

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, fmt);
  // Longer messages are cut to 1023 bytes.
  std::vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  return __android_log_write(prio, tag, buffer);
}

extern "C" void android_log_set_sink(android_LogSink sink) {
  // Waits for a running sink call, so the old sink is idle on return.
  std::lock_guard<std::mutex> lock(gWriteMutex);
  gSink.store(sink);
}

extern "C" void android_log_set_thread_sink(android_LogThreadSink sink, void* context) {
  tThreadSink = sink;
  tThreadContext = sink != nullptr ? context : nullptr;
}
