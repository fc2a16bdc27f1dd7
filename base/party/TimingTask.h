#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <functional>

#include "party/List.h"
#include "party/Mutex.h"
#include "party/Object.h"
#include "party/RingBuffer.h"

namespace zelio {

enum TimingTaskStatus {
  TIMINGTASK_STATUS_NULL = 0,  // inactive
  TIMINGTASK_STAUS_RUNING = 1,
  TIMINGTASK_STAUS_STOP = 2,
  TIMINGTASK_STAUS_RESTART = 3,
  TIMINGTASK_STAUS_INIT = 4,
};

// A period of 0xFFFFFFFF: the task is never called.
constexpr uint32_t kTimingTaskNever = 0xFFFFFFFFu;

class TimingTaskManger;

// Periodic work run by a TimingTaskManger on the timer thread. A running task is called
// once its period has passed since the last call; a task in STOP, RESTART or INIT status
// is called on the next pass whatever its period and is expected to change its status.
class TimingTask : public Object {
 public:
  TimingTask();
  // A task destroyed while still added unlinks itself from its manager.
  ~TimingTask() override;
  TimingTask(const TimingTask&) = delete;
  TimingTask& operator=(const TimingTask&) = delete;

  virtual int process(uint32_t tickCount);
  virtual int getStatus();
  // Stores the status and restarts the period from now.
  virtual void setStatus(int status);
  virtual void setElapse(uint32_t milliseconds);
  // Restarts the period from the manager's latest tick.
  virtual void resetCount();

  ListHead mMList;
  int mStatus = TIMINGTASK_STATUS_NULL;
  uint32_t mElapse = kTimingTaskNever;  // milliseconds
  uint32_t mLastCallTime = 0;           // millisecond tick of the last call or reset
  Mutex mMutex;                         // for subclasses; the manager never takes it

 private:
  friend class TimingTaskManger;
  // Runs `change` under the mutex of the task's manager, which covers a pass of the timer
  // thread; a task changing itself from its process() (the pass holds the mutex) and a
  // task of no manager need none.
  template <typename Change>
  auto underManager(Change change);
  // The manager the task is added to; set and cleared under that manager's mutex.
  std::atomic<TimingTaskManger*> mManager{nullptr};
};

class TimingTaskManger : public Object {
 public:
  TimingTaskManger();
  ~TimingTaskManger() override;  // unlinks the tasks still added (it does not own them)
  TimingTaskManger(const TimingTaskManger&) = delete;
  TimingTaskManger& operator=(const TimingTaskManger&) = delete;

  // Links the task first (newest first). The manager does not own it.
  void add(TimingTask* task);
  void del(TimingTask* task);
  // One pass: stores the current tick and calls every due task, under the manager's mutex.
  void timingProcess();

  static std::atomic<uint32_t> mTickCount;  // millisecond time of the latest pass

 private:
  friend class TimingTask;
  // Whether the calling thread is the one running a pass (and holds mMutex).
  bool inPass() const { return mPassThread.load() == pthread_self(); }

  List mTaskHead;
  Mutex mMutex;
  std::atomic<pthread_t> mPassThread{};  // the thread of the running pass, if any
};

// Turns raw key words from the key thread into dispatched key events: the press (flags 1),
// a first repeat after 300 ms and then every 100 ms (held time with bit 0 set), and the
// release (held time with bit 0 clear). Handles at most one raw word per call.
class KeyTimingTask : public TimingTask {
 public:
  static constexpr uint32_t kKeyPressed = 0x800;  // added to a key code for a press
  static constexpr uint32_t kFirstRepeat = 300;
  static constexpr uint32_t kNextRepeat = 100;

  typedef std::function<void(uint32_t keyCode, uint32_t flags)> Dispatcher;

  KeyTimingTask();

  int process(uint32_t tickCount) override;
  // Key thread: queues a raw key word (key code, plus kKeyPressed for a press). Waits
  // while the ring is full.
  void push(uint32_t keyStatus);
  // Where key events go (the session's key dispatch). Set before the timer thread runs.
  void setDispatcher(Dispatcher dispatcher) { mDispatcher = std::move(dispatcher); }

  uint32_t mKeyCode = 0;  // the held key, 0 when none
  uint32_t mKeyElapse = 0;
  uint32_t mDispatchTime = 0;
  uint32_t mPressedTime = 0;
  RingBuffer mRingBuffer;  // 128 bytes: 32 raw key words

 private:
  void dispatch(uint32_t keyCode, uint32_t flags);

  Dispatcher mDispatcher;
};

}  // namespace zelio
