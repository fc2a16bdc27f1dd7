#pragma once

#include <pthread.h>

#include "party/Mutex.h"
#include "party/Object.h"

namespace zelio {

typedef unsigned int (*ThreadRoutine)(void* parameter);

// Thread wrapper. Threads of the system run for the life of the process and are never
// joined; `join` exists for tests and tools.
class Thread : public Object {
 public:
  Thread() = default;

  pthread_t create(ThreadRoutine routine, void* parameter);
  void close() {}
  int join();
  pthread_t getId() const { return mId; }

  static pthread_t getCurrentId() { return pthread_self(); }
  static void sleep(unsigned int milliseconds);
  static const char* getCurrentName() { return "linux thread"; }

  static Mutex mCPUfreqMutex;  // reserved for a CPU-frequency policy
  static int mCPUfreqPerformanceCount;

 private:
  pthread_t mId = static_cast<pthread_t>(-1);
};

}  // namespace zelio
