/*
 * Runs periodic tasks in passes on the timer thread and turns queued key words into press, repeat
 * and release events. A pass takes the manager's mutex, walks the linked tasks and calls those
 * that are due. Status, period and last call time are guarded by that same mutex, so changes from
 * other threads wait for the pass to end. The key task links two threads: push() fills its ring,
 * and process() empties it one word per call.
 */
#include "party/TimingTask.h"

#include "party/Log.h"
#include "party/Message.h"
#include "party/Time.h"

namespace zelio {

std::atomic<uint32_t> TimingTaskManger::mTickCount{0};

namespace {

// Unsigned subtraction keeps the comparison right across the 32-bit wrap. A last-call
// time after the tick (a status set from another thread during this pass) is not due yet.
bool isDue(uint32_t tick, uint32_t lastCallTime, uint32_t elapse) {
  // The result survives the wrap: a tick of 5 and a last call at 0xFFFFFFFB give 10 passed
  // milliseconds. A last call 3 ms after the tick gives 0xFFFFFFFD, which the upper bound rejects.
  const uint32_t passed = tick - lastCallTime;
  return passed <= 0x7FFFFFFFu && passed >= elapse;
}

}  // namespace

TimingTask::TimingTask() : mLastCallTime(Time::getMillisecond()) {}

TimingTask::~TimingTask() {
  if (TimingTaskManger* manager = mManager.load()) manager->del(this);
}

int TimingTask::process(uint32_t /*tickCount*/) { return 0; }

template <typename Change>
auto TimingTask::underManager(Change change) {
  TimingTaskManger* manager = mManager.load();
  if (manager == nullptr || manager->inPass()) return change();
  AutoLock lock(manager->mMutex);
  return change();
}

int TimingTask::getStatus() {
  return underManager([this] { return mStatus; });
}

void TimingTask::setStatus(int status) {
  underManager([&] {
    mStatus = status;
    mLastCallTime = Time::getMillisecond();
  });
}

void TimingTask::setElapse(uint32_t milliseconds) {
  underManager([&] { mElapse = milliseconds; });
}

void TimingTask::resetCount() {
  underManager([this] { mLastCallTime = TimingTaskManger::mTickCount.load(); });
}

TimingTaskManger::TimingTaskManger() { mTickCount.store(Time::getMillisecond()); }

TimingTaskManger::~TimingTaskManger() {
  AutoLock lock(mMutex);
  while (ListHead* link = mTaskHead.first()) {
    listEntry<TimingTask, &TimingTask::mMList>(link)->mManager.store(nullptr);
    mTaskHead.remove(link);
  }
}

void TimingTaskManger::add(TimingTask* task) {
  // Leaving the old manager comes before the lock below, so the two managers' mutexes are not held
  // together here.
  if (TimingTaskManger* other = task->mManager.load(); other != nullptr && other != this) {
    other->del(task);
  }
  AutoLock lock(mMutex);
  if (task->mMList.linked()) mTaskHead.remove(&task->mMList);  // adding twice moves it first
  mTaskHead.addHead(&task->mMList);
  task->mManager.store(this);
}

void TimingTaskManger::del(TimingTask* task) {
  AutoLock lock(mMutex);
  if (task->mManager.load() != this) return;
  mTaskHead.remove(&task->mMList);
  task->mManager.store(nullptr);
}

void TimingTaskManger::timingProcess() {
  const uint32_t tick = Time::getMillisecond();
  mTickCount.store(tick);
  AutoLock lock(mMutex);
  mPassThread.store(pthread_self());
  // Declared after the lock, so it is destroyed first: the thread mark is cleared while the mutex
  // is still held.
  struct EndOfPass {
    std::atomic<pthread_t>& thread;
    ~EndOfPass() { thread.store(pthread_t{}); }
  } endOfPass{mPassThread};
  for (ListHead* link = mTaskHead.head.next; link != &mTaskHead.head; link = link->next) {
    TimingTask* task = listEntry<TimingTask, &TimingTask::mMList>(link);
    const int status = task->mStatus;
    if (status == TIMINGTASK_STATUS_NULL || task->mElapse == kTimingTaskNever) continue;
    const bool transition = status == TIMINGTASK_STAUS_STOP || status == TIMINGTASK_STAUS_RESTART ||
                            status == TIMINGTASK_STAUS_INIT;
    if (!transition && !isDue(tick, task->mLastCallTime, task->mElapse)) continue;
    // The link's next pointer is read after this call, so the task must still be linked when
    // process() returns.
    task->process(tick);
    // This replaces a last call time that setStatus() stored during process().
    task->mLastCallTime = tick;
  }
}

KeyTimingTask::KeyTimingTask() { mRingBuffer.setBufferSize(128); }

void KeyTimingTask::push(uint32_t keyStatus) { mRingBuffer.put(&keyStatus, sizeof keyStatus); }

void KeyTimingTask::dispatch(uint32_t keyCode, uint32_t flags) {
  if (keyCode == 0) return;
  if (mDispatcher) mDispatcher(keyCode, flags);
}

int KeyTimingTask::process(uint32_t tick) {
  if (mKeyCode == 0 && mRingBuffer.getDataLen() == 0) return 0;
  if (mRingBuffer.getDataLen() >= sizeof(uint32_t)) {
    uint32_t word = 0;
    if (mRingBuffer.get(&word, sizeof word) < sizeof word) {
      ZLOGE("RingBuffer Error");
      return 0;
    }
    // The low byte is the key: 0x81E is a press of code 0x1E, and 0x1E alone is its release.
    const uint32_t code = word & 0xFF;
    if (word & kKeyPressed) {
      mKeyCode = code;
      mKeyElapse = kFirstRepeat;
      mDispatchTime = mPressedTime = tick;
      dispatch(code, kKeyHeldFlag);
    } else {
      mKeyCode = 0;  // whatever key was held
      dispatch(code, (tick - mPressedTime) & ~kKeyHeldFlag);
    }
    return 0;
  }
  // For a press at tick 1000, a pass at 1300 sends flags 301 and one at 1400 sends 401.
  if (mKeyCode != 0 && tick - mDispatchTime >= mKeyElapse) {
    mDispatchTime = tick;
    mKeyElapse = kNextRepeat;
    dispatch(mKeyCode, (tick - mPressedTime) | kKeyHeldFlag);
  }
  return 0;
}

}  // namespace zelio
