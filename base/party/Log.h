#pragma once

#include <cstdarg>

#include "party/List.h"
#include "party/Mutex.h"
#include "party/Object.h"

namespace zelio {

enum LogType {
  LOG_VERBOSE = 1,
  LOG_DEBUG = 2,
  LOG_INFO = 4,
  LOG_WARNING = 8,
  LOG_ERROR = 16,
  LOG_MARKER = 32,
};

// One filter rule: admits the types in mType, for a tag and a thread name (absent = any).
class LogRuleItem : public Object {
 public:
  LogRuleItem(int type, const char* tagName, const char* threadName);
  ~LogRuleItem() override;
  LogRuleItem(const LogRuleItem&) = delete;
  LogRuleItem& operator=(const LogRuleItem&) = delete;

  ListHead mList;
  int mType;
  char* mTagName;
  char* mThreadName;
};

// The process-wide log. Every line is filtered, formatted into one reused buffer and
// written to the Android log under the tag "zelio", all under mMutex.
class Log : public Object {
 public:
  static constexpr int kLineSize = 1024;

  Log() = default;
  ~Log() override;

  void log(int type, const char* tag, const char* threadName, const char* fileName,
           const char* functionName, int line, const char* format, va_list args);
  void addRule(int type, const char* tag, const char* thread);
  void removeAllRules();  // tests

 private:
  bool admits(int type, const char* tag, const char* threadName);

  Mutex mMutex;
  List mRules;
  char mLogText[kLineSize];
};

extern Log gLog;

void log(int type, const char* tag, const char* fileName, const char* functionName, int line,
         const char* format, ...) __attribute__((format(printf, 6, 7)));

}  // namespace zelio

// Shorthands for the usual untagged info and error lines.
#define ZLOGI(...) \
  ::zelio::log(::zelio::LOG_INFO, nullptr, __FILE__, __FUNCTION__, __LINE__, __VA_ARGS__)
#define ZLOGE(...) \
  ::zelio::log(::zelio::LOG_ERROR, nullptr, __FILE__, __FUNCTION__, __LINE__, __VA_ARGS__)
#define ZLOGD(...) \
  ::zelio::log(::zelio::LOG_DEBUG, nullptr, __FILE__, __FUNCTION__, __LINE__, __VA_ARGS__)
