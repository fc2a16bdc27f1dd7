/*
 * Collects log lines through a plain function, which carries no object pointer, so they sit in
 * globals under one mutex.
 */
#include "LogCapture.h"

#include <android/log.h>

#include <mutex>

namespace zelio::test {

namespace {
std::mutex gMutex;
std::vector<LogCapture::Line> gLines;

void sink(int prio, const char* tag, const char* text) {
  std::lock_guard<std::mutex> lock(gMutex);
  gLines.push_back({prio, tag, text});
}
}  // namespace

LogCapture::LogCapture() {
  // Drops lines left by an earlier capture before the sink can add new ones.
  clear();
  android_log_set_sink(sink);
}

LogCapture::~LogCapture() { android_log_set_sink(nullptr); }

std::vector<LogCapture::Line> LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(gMutex);
  // Copied under the lock, so callers can iterate while other threads log.
  return gLines;
}

bool LogCapture::contains(const std::string& fragment) const {
  std::lock_guard<std::mutex> lock(gMutex);
  for (const auto& line : gLines)
    if (line.text.find(fragment) != std::string::npos) return true;
  return false;
}

void LogCapture::clear() {
  std::lock_guard<std::mutex> lock(gMutex);
  gLines.clear();
}

}  // namespace zelio::test
