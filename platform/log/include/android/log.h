// Android log interface as the application sees it. On a host the lines go to standard
// error as "P/tag: text", with P the priority letter.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef enum android_LogPriority {
  ANDROID_LOG_UNKNOWN = 0,
  ANDROID_LOG_DEFAULT,
  ANDROID_LOG_VERBOSE,
  ANDROID_LOG_DEBUG,
  ANDROID_LOG_INFO,
  ANDROID_LOG_WARN,
  ANDROID_LOG_ERROR,
  ANDROID_LOG_FATAL,
  ANDROID_LOG_SILENT,
} android_LogPriority;

int __android_log_write(int prio, const char* tag, const char* text);
int __android_log_print(int prio, const char* tag, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// Host only: redirects every line to a sink (tests capture lines this way). A null sink
// restores standard error. The sink is called with the log's own lock held.
typedef void (*android_LogSink)(int prio, const char* tag, const char* text);
void android_log_set_sink(android_LogSink sink);

// Host only: while a thread sink is set, every line the calling thread writes goes to it
// (with `context`) instead of the log; other threads are not affected. A thread that works
// ahead for another keeps its lines this way and the other writes them in their order.
// A null sink ends the diversion.
typedef void (*android_LogThreadSink)(void* context, int prio, const char* tag, const char* text);
void android_log_set_thread_sink(android_LogThreadSink sink, void* context);

#ifdef __cplusplus
}
#endif
