#pragma once

#include <cstdint>

#include "party/Object.h"
#include "party/TimingTask.h"

namespace zelio {

// Posts VM_BACKLIGHTOFF each time its period passes without a reset.
class BacklightOffTimingTask : public TimingTask {
 public:
  int process(uint32_t tickCount) override;
};

// Posts VM_POWEROFF each time its period passes without a reset.
class AutoPowerOffTimingTask : public TimingTask {
 public:
  int process(uint32_t tickCount) override;
};

// The sleep timer: posts VM_POWEROFF each time its period passes without a reset.
class ForcePowerOffTimingTask : public TimingTask {
 public:
  int process(uint32_t tickCount) override;
};

// The player's three inactivity timers: backlight off, automatic power-off and forced
// power-off. User input resets them (resetAllCount); each setter restarts its own timer.
// Delays are kept in milliseconds, -1 meaning never.
class PowerManager : public Object {
 public:
  PowerManager();
  // Takes the tasks off the timing-task manager they were added to.
  ~PowerManager() override;
  PowerManager(const PowerManager&) = delete;
  PowerManager& operator=(const PowerManager&) = delete;

  // Delays from the notes (the forced power-off always starts off), then adds the three
  // tasks to the session's timing-task manager and starts them.
  void initialize();
  // Removes the three tasks from the manager.
  void uninitialize();

  // Seconds; there is no value for never.
  void setBacklightOffTime(int seconds);
  // Seconds, or -1 for never.
  void setAutoPowerOffTime(int seconds);
  void setForcePowerOffTime(int seconds);
  int getBacklightOffTime() const { return mBacklightOffTime; }
  int getAutoPowerOffTime() const { return mAutoPowerOffTime; }
  int getForcePowerOffTime() const { return mForcePowerOffTime; }
  // Every timer starts a full period from now.
  void resetAllCount();

  // Where the tasks are added (the session's manager unless set before initialize).
  void setTimingTaskManger(TimingTaskManger* manager) { mTaskManger = manager; }

  AutoPowerOffTimingTask mAutoPowerOffTimingTask;
  BacklightOffTimingTask mBacklightOffTimingTask;
  ForcePowerOffTimingTask mForcePowerOffTimeingTask;
  int mBacklightOffTime = 30;
  int mAutoPowerOffTime = 20000;
  int mForcePowerOffTime = -1;

 private:
  TimingTaskManger* mTaskManger = nullptr;
  TimingTaskManger* mAddedTo = nullptr;
};

}  // namespace zelio
