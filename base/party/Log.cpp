/*
 * Turns each log call into one Android log line. The free log function adds the calling thread's
 * name and hands its arguments to gLog, which checks them against the rule list, builds the text
 * in a shared buffer and writes it out. One mutex covers both the rules and the buffer, so lines
 * from different threads cannot mix and a rule cannot be freed while it is being matched.
 */
#include "party/Log.h"

#include <android/log.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "party/Thread.h"

namespace zelio {

// Constructed before, and destroyed after, every ordinary global, so that the constructors
// and destructors of other globals may log.
__attribute__((init_priority(101))) Log gLog;

namespace {

const char* typeName(int type) {
  switch (type) {
    case LOG_VERBOSE:
      return "verbose";
    case LOG_DEBUG:
      return "debug";
    case LOG_INFO:
      return "info";
    case LOG_WARNING:
      return "warning";
    case LOG_ERROR:
      return "error";
    case LOG_MARKER:
      return "marker";
    default:
      return "";
  }
}

// Markers go out with info priority, as does a type that combines several bits.
int androidPriority(int type) {
  switch (type) {
    case LOG_VERBOSE:
      return ANDROID_LOG_VERBOSE;
    case LOG_DEBUG:
      return ANDROID_LOG_DEBUG;
    case LOG_WARNING:
      return ANDROID_LOG_WARN;
    case LOG_ERROR:
      return ANDROID_LOG_ERROR;
    default:
      return ANDROID_LOG_INFO;
  }
}

// A null name stays null, which rule matching treats as any name; strdup's copies must be released
// with free.
char* copyName(const char* name) { return name ? strdup(name) : nullptr; }

// Formats into what is left of the buffer and returns the new length; vsnprintf never
// writes past the end, and the length is clamped to what was actually written.
int appendFormatted(char* buffer, int used, int limit, const char* format, va_list args) {
  if (used >= limit - 1) return used;
  const int written = vsnprintf(buffer + used, limit - used, format, args);
  if (written < 0) return used;
  // vsnprintf returns the length it wanted, not what fitted: with used 4, limit 10 and a wanted
  // 20, the result is 9, the index of the terminator.
  return used + written < limit ? used + written : limit - 1;
}

int append(char* buffer, int used, int limit, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int append(char* buffer, int used, int limit, const char* format, ...) {
  va_list args;
  va_start(args, format);
  used = appendFormatted(buffer, used, limit, format, args);
  va_end(args);
  return used;
}

}  // namespace

LogRuleItem::LogRuleItem(int type, const char* tagName, const char* threadName)
    : mType(type), mTagName(copyName(tagName)), mThreadName(copyName(threadName)) {}

LogRuleItem::~LogRuleItem() {
  free(mTagName);
  free(mThreadName);
}

Log::~Log() { removeAllRules(); }

void Log::addRule(int type, const char* tag, const char* thread) {
  auto* rule = new LogRuleItem(type, tag, thread);  // owned by mRules until removeAllRules
  AutoLock lock(mMutex);
  mRules.addTail(&rule->mList);
}

void Log::removeAllRules() {
  AutoLock lock(mMutex);
  while (ListHead* link = mRules.first()) {
    // The link lies inside the rule, so it must leave the list before the rule is deleted.
    mRules.remove(link);
    delete listEntry<LogRuleItem, &LogRuleItem::mList>(link);
  }
}

// Called with mMutex held.
bool Log::admits(int type, const char* tag, const char* threadName) {
  // With no rules, untagged lines of every type pass, while tagged ones must be errors or markers.
  if (mRules.empty() && tag == nullptr) return true;
  if (type == LOG_ERROR || type == LOG_MARKER) return true;
  for (ListHead* link = mRules.head.next; link != &mRules.head; link = link->next) {
    const LogRuleItem* rule = listEntry<LogRuleItem, &LogRuleItem::mList>(link);
    // mType is a bit mask: 12 admits info (4) and warning (8) but not debug (2).
    if ((type & rule->mType) == 0) continue;
    // A name missing on either side matches, so an untagged line gets past a rule that names a
    // tag.
    if (tag && rule->mTagName && strcasecmp(tag, rule->mTagName) != 0) continue;
    if (threadName && rule->mThreadName && strcasecmp(threadName, rule->mThreadName) != 0) continue;
    return true;
  }
  return false;
}

void Log::log(int type, const char* tag, const char* threadName, const char* fileName,
              const char* functionName, int line, const char* format, va_list args) {
  AutoLock lock(mMutex);
  if (!admits(type, tag, threadName)) return;

  // The suffix is formatted first so that an overlong message is cut, never the suffix.
  char suffix[160];
  if (tag && threadName)
    snprintf(suffix, sizeof suffix, " ---[%s (%s)]", tag, threadName);
  else if (tag)
    snprintf(suffix, sizeof suffix, " ---[%s ()]", tag);
  else if (threadName)
    snprintf(suffix, sizeof suffix, " ---[ (%s)]", threadName);
  else
    snprintf(suffix, sizeof suffix, " ---[ ]");
  const int suffixLength = static_cast<int>(strlen(suffix));
  const int bodyLimit = kLineSize - suffixLength;

  int used = append(mLogText, 0, bodyLimit, "%s(%d) : %s : ", functionName ? functionName : "",
                    line, typeName(type));
  used = appendFormatted(mLogText, used, bodyLimit, format ? format : "", args);
  // The body ends at bodyLimit - 1 at most, so suffix and terminator just fit: the 7-character "
  // ---[ ]" gives a limit of 1017, and 1016 + 8 = 1024.
  memcpy(mLogText + used, suffix, suffixLength + 1);
  __android_log_write(androidPriority(type), "zelio", mLogText);
}

void log(int type, const char* tag, const char* fileName, const char* functionName, int line,
         const char* format, ...) {
  va_list args;
  va_start(args, format);
  gLog.log(type, tag, Thread::getCurrentName(), fileName, functionName, line, format, args);
  va_end(args);
}

}  // namespace zelio
