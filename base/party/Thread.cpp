/*
 * Starts, joins and pauses POSIX threads. The routine and its parameter travel in a heap record,
 * which the new thread takes over and frees when its routine returns.
 */
#include "party/Thread.h"

#include <ctime>
#include <memory>

namespace zelio {

// The priority constructs this mutex before static objects of default priority in other source
// files.
__attribute__((init_priority(101))) Mutex Thread::mCPUfreqMutex;
int Thread::mCPUfreqPerformanceCount = 0;

namespace {

struct Start {
  ThreadRoutine routine;
  void* parameter;
};

void* threadMain(void* arg) {
  std::unique_ptr<Start> start(static_cast<Start*>(arg));
  const unsigned int result = start->routine(start->parameter);
  return reinterpret_cast<void*>(static_cast<uintptr_t>(result));
}

}  // namespace

pthread_t Thread::create(ThreadRoutine routine, void* parameter) {
  auto start = std::make_unique<Start>(Start{routine, parameter});
  pthread_t id;
  // If creation fails, the record is freed here and mId keeps its former value.
  if (pthread_create(&id, nullptr, threadMain, start.get()) == 0) {
    start.release();  // owned by the new thread now
    mId = id;
  }
  return mId;
}

int Thread::join() {
  if (mId == static_cast<pthread_t>(-1)) return -1;
  const int result = pthread_join(mId, nullptr);
  mId = static_cast<pthread_t>(-1);
  return result;
}

void Thread::sleep(unsigned int milliseconds) {
  timespec duration;
  duration.tv_sec = milliseconds / 1000;
  // 1500 ms becomes 1 s and 500000000 ns, since nanosleep rejects a billion or more.
  duration.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  nanosleep(&duration, nullptr);  // an interrupted sleep simply ends early
}

}  // namespace zelio
