/*
 * Wraps a POSIX semaphore so that the blocking waits survive signals and a timeout can be given in
 * relative milliseconds.
 */
#include "party/Semaphore.h"

#include <fcntl.h>

#include <cerrno>
#include <ctime>

#include "party/Log.h"

namespace zelio {

Semaphore::Semaphore(const wchar_t* name, unsigned int initialCount) {
  if (name == nullptr) {
    sem_init(&mNoNameSemaphore, 0, initialCount);
    mSemaphore = &mNoNameSemaphore;
    return;
  }
  // The platform has no named semaphores: report it and fall back to a private one so
  // the object still works.
  ZLOGE("android bionic not implemented %d 'sem_open'", 2);
  sem_init(&mNoNameSemaphore, 0, initialCount);
  mSemaphore = &mNoNameSemaphore;
}

Semaphore::~Semaphore() {
  if (mSemaphore) sem_destroy(mSemaphore);
  mSemaphore = nullptr;
}

int Semaphore::wait() {
  int result;
  do {
    // A signal can end sem_wait without the count being taken, so EINTR starts the wait again.
    result = sem_wait(mSemaphore);
  } while (result != 0 && errno == EINTR);
  return result;
}

int Semaphore::post() { return sem_post(mSemaphore); }

int Semaphore::timedWait(unsigned int milliseconds) {
  timespec deadline;
  // sem_timedwait expects an absolute realtime deadline. It is computed once, so retries after a
  // signal do not lengthen the wait.
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += milliseconds / 1000;
  deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  // tv_nsec must stay below one second: 1500 ms started at .700 s gives 1,200,000,000 ns, which
  // becomes one more second and 200,000,000 ns.
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  int result;
  do {
    result = sem_timedwait(mSemaphore, &deadline);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : -1;
}

int Semaphore::trywait() { return sem_trywait(mSemaphore); }

int Semaphore::getValue() {
  int value = 0;
  sem_getvalue(mSemaphore, &value);
  return value;
}

}  // namespace zelio
