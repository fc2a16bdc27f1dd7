#pragma once

#include <pthread.h>

#include "party/Object.h"

namespace zelio {

// Non-recursive POSIX mutex: a thread that locks it twice deadlocks.
class Mutex : public Object {
 public:
  Mutex() { pthread_mutex_init(&mMutex, nullptr); }
  ~Mutex() override { pthread_mutex_destroy(&mMutex); }
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  int lock() { return pthread_mutex_lock(&mMutex); }
  int unlock() { return pthread_mutex_unlock(&mMutex); }

 private:
  pthread_mutex_t mMutex;
};

// Scope guard for Mutex.
class AutoLock {
 public:
  explicit AutoLock(Mutex& mutex) : mMutex(mutex) { mMutex.lock(); }
  ~AutoLock() { mMutex.unlock(); }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;

 private:
  Mutex& mMutex;
};

}  // namespace zelio
