#pragma once

#include <semaphore.h>

#include "party/Object.h"

namespace zelio {

// Counting semaphore. Only the unnamed (process-private) form is supported on the device;
// asking for a named one logs an error and still creates it.
class Semaphore : public Object {
 public:
  explicit Semaphore(const wchar_t* name = nullptr, unsigned int initialCount = 0);
  ~Semaphore() override;
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  int wait();
  int post();
  // Waits at most `milliseconds`; 0 when the count was taken, -1 on timeout.
  int timedWait(unsigned int milliseconds);
  int trywait();
  int getValue();

 private:
  sem_t mNoNameSemaphore;
  sem_t* mSemaphore = nullptr;
};

}  // namespace zelio
