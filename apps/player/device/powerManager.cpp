#include "player/device/powerManager.h"

#include "party/Message.h"
#include "party/MessageQueue.h"
#include "party/Note.h"
#include "party/Party.h"
#include "party/Session.h"

namespace zelio {
namespace {

constexpr const char* kNoteBacklightOff = "system_backlight_off_time";
constexpr const char* kNoteAutoPowerOff = "system_auto_power_off_time";
constexpr const char* kNoteForcePowerOff = "system_force_power_off_time";

constexpr int kDefaultBacklightOff = 30000;
constexpr int kDefaultAutoPowerOff = 1200000;
constexpr int kNever = -1;

int getNote(const char* name, int& value) {
  Party* application = Party::application();
  return application != nullptr ? application->mNote.get(name, value) : 0;
}

void setNote(const char* name, int value) {
  if (Party* application = Party::application()) application->mNote.set(name, value);
}

// -1 (never) is the period the manager never calls.
uint32_t period(int milliseconds) { return static_cast<uint32_t>(milliseconds); }

int toMilliseconds(int seconds) { return seconds == kNever ? kNever : seconds * 1000; }

void restart(TimingTask& task, int milliseconds) {
  task.setElapse(period(milliseconds));
  task.resetCount();
}

}  // namespace

int BacklightOffTimingTask::process(uint32_t /*tickCount*/) {
  gMessageQueue.post(nullptr, VM_BACKLIGHTOFF, 0, 0);
  return 0;
}

int AutoPowerOffTimingTask::process(uint32_t /*tickCount*/) {
  gMessageQueue.post(nullptr, VM_POWEROFF, 0, 0);
  return 0;
}

int ForcePowerOffTimingTask::process(uint32_t /*tickCount*/) {
  gMessageQueue.post(nullptr, VM_POWEROFF, 0, 0);
  return 0;
}

PowerManager::PowerManager() = default;

PowerManager::~PowerManager() { uninitialize(); }

void PowerManager::initialize() {
  mBacklightOffTime = kDefaultBacklightOff;
  getNote(kNoteBacklightOff, mBacklightOffTime);
  mAutoPowerOffTime = kDefaultAutoPowerOff;
  getNote(kNoteAutoPowerOff, mAutoPowerOffTime);
  int stored = kNever;
  getNote(kNoteForcePowerOff, stored);
  // The sleep timer never survives a restart.
  mForcePowerOffTime = kNever;

  mBacklightOffTimingTask.setElapse(period(mBacklightOffTime));
  mAutoPowerOffTimingTask.setElapse(period(mAutoPowerOffTime));
  mForcePowerOffTimeingTask.setElapse(period(mForcePowerOffTime));

  uninitialize();
  TimingTaskManger* manager = mTaskManger != nullptr ? mTaskManger : &gSession.mTaskManger;
  for (TimingTask* task : {static_cast<TimingTask*>(&mBacklightOffTimingTask),
                           static_cast<TimingTask*>(&mAutoPowerOffTimingTask),
                           static_cast<TimingTask*>(&mForcePowerOffTimeingTask)}) {
    manager->add(task);
    task->setStatus(TIMINGTASK_STAUS_RUNING);
  }
  mAddedTo = manager;
}

void PowerManager::uninitialize() {
  if (mAddedTo == nullptr) return;
  mAddedTo->del(&mBacklightOffTimingTask);
  mAddedTo->del(&mAutoPowerOffTimingTask);
  mAddedTo->del(&mForcePowerOffTimeingTask);
  mAddedTo = nullptr;
}

void PowerManager::setBacklightOffTime(int seconds) {
  mBacklightOffTime = seconds * 1000;
  restart(mBacklightOffTimingTask, mBacklightOffTime);
  setNote(kNoteBacklightOff, mBacklightOffTime);
}

void PowerManager::setAutoPowerOffTime(int seconds) {
  mAutoPowerOffTime = toMilliseconds(seconds);
  restart(mAutoPowerOffTimingTask, mAutoPowerOffTime);
  setNote(kNoteAutoPowerOff, mAutoPowerOffTime);
}

void PowerManager::setForcePowerOffTime(int seconds) {
  mForcePowerOffTime = toMilliseconds(seconds);
  restart(mForcePowerOffTimeingTask, mForcePowerOffTime);
  setNote(kNoteForcePowerOff, mForcePowerOffTime);
}

void PowerManager::resetAllCount() {
  mBacklightOffTimingTask.resetCount();
  mAutoPowerOffTimingTask.resetCount();
  mForcePowerOffTimeingTask.resetCount();
}

}  // namespace zelio
