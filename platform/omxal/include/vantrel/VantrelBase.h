// The platform base library the playback service builds on: a mutex, thread naming and
// the allocator of shared records.
#pragma once

#include <pthread.h>

#include <cstddef>

namespace vantrel {

class Mutex {
 public:
  Mutex() { pthread_mutex_init(&mMutex, nullptr); }
  ~Mutex() { pthread_mutex_destroy(&mMutex); }
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() { pthread_mutex_lock(&mMutex); }
  void unlock() { pthread_mutex_unlock(&mMutex); }

 private:
  pthread_mutex_t mMutex;
};

class Thread {
 public:
  // Names the calling thread (the kernel keeps the first 15 bytes); currentName() returns
  // the whole name.
  static void setCurrentName(const char* name);
  static const char* currentName();
};

}  // namespace vantrel

// Zero-filled memory that lives as long as the caller keeps it (released with free()).
extern "C" void* vantrel_malloc(size_t size);
