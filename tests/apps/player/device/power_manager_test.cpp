/*
 * Drives PowerManager with a hand-moved clock and checks which timeout messages its timers post,
 * and at what second. A test sets delays on mPower, advances time through runUntil, which gives
 * the task manager one pass per simulated second, and compares the drained messages as Fired
 * records. The clock value and the message queue are globals, so SetUp and TearDown reset the
 * queue and swap the time source around each test. The argument of runUntil is an absolute second
 * since start-up, not a duration, and draining removes what it reports, so a later call returns
 * just the messages posted since.
 */
#include <gtest/gtest.h>

#include <vector>

#include "DeviceRootFixture.h"
#include "party/MessageQueue.h"
#include "party/Party.h"
#include "party/Time.h"
#include "player/device/powerManager.h"

namespace zelio {
namespace {

// Counts microseconds: now() divides it by 1000 to get milliseconds, and one simulated second adds
// 1000000.
uint64_t gNow = 0;
uint64_t testClock() { return gNow; }

constexpr uint32_t kStart = 1000000;  // milliseconds on the driven clock at start-up

struct Fired {
  uint32_t id;
  uint32_t second;  // seconds after start-up
  bool operator==(const Fired&) const = default;
};

class PowerManagerTest : public test::DeviceRootTest {
 protected:
  void SetUp() override {
    DeviceRootTest::SetUp();
    makeDir("/data");
    ASSERT_EQ(mApp.mNote.initialize(), 1);
    gMessageQueue.clear();
    Time::setSource(testClock);
    gNow = uint64_t{kStart} * 1000;
    // Runs one pass at the start time, before mPower is given the manager, so the manager has seen
    // the driven clock before any timer is set up.
    mTasks.timingProcess();
    mPower.setTimingTaskManger(&mTasks);
  }
  void TearDown() override {
    // Also runs after a test that has already uninitialized mPower, so a second uninitialize must
    // stay harmless.
    mPower.uninitialize();
    Time::setSource(nullptr);
    gMessageQueue.clear();
    mApp.mNote.unintialize();
    DeviceRootTest::TearDown();
  }

  uint32_t now() const { return static_cast<uint32_t>(gNow / 1000) - kStart; }
  // Advances the clock to `second` after start-up in one-second passes of the manager,
  // calling `eachPass` after every pass, and returns what the timers posted.
  template <typename Pass>
  std::vector<Fired> runUntil(uint32_t second, Pass eachPass) {
    // If the clock has already reached `second`, no pass runs and the call merely drains the
    // queue.
    while (now() < second * 1000) {
      gNow += 1000000;
      mTasks.timingProcess();
      eachPass();
    }
    std::vector<Fired> fired;
    Message message;
    while (gMessageQueue.peek(message) != 0) {
      EXPECT_EQ(message.mView, nullptr);
      EXPECT_EQ(message.mParameter1, 0u);
      EXPECT_EQ(message.mParameter2, 0u);
      // mTime is absolute milliseconds, so the start offset comes off first: 1080000 becomes
      // second 80.
      fired.push_back({message.mId, (message.mTime - kStart) / 1000});
    }
    return fired;
  }
  std::vector<Fired> runUntil(uint32_t second) {
    return runUntil(second, [] {});
  }
  static std::vector<Fired> only(uint32_t id, const std::vector<Fired>& all) {
    std::vector<Fired> some;
    for (const Fired& f : all) {
      if (f.id == id) some.push_back(f);
    }
    return some;
  }
  int note(const char* name) {
    // The marker cannot be -1, because -1 is a real stored value meaning that the timer is off.
    int result = -12345;
    return mApp.getNoteVariable(name, result) != 0 ? result : -12345;
  }

  Party mApp;
  // Declared before mPower, which is given a pointer to it, so it is destroyed after mPower.
  TimingTaskManger mTasks;
  PowerManager mPower;
};

TEST_F(PowerManagerTest, FreshDeviceDefaultsAndRepeatedFiring) {
  mPower.initialize();
  EXPECT_EQ(mPower.getBacklightOffTime(), 30000);
  EXPECT_EQ(mPower.getAutoPowerOffTime(), 1200000);
  EXPECT_EQ(mPower.getForcePowerOffTime(), -1);
  EXPECT_EQ(mPower.mForcePowerOffTimeingTask.mElapse, 0xFFFFFFFFu);
  // Nothing resets the timers: each fires again after every further period.
  const std::vector<Fired> fired = runUntil(2400);
  std::vector<Fired> backlight;
  // One message each 30 s up to 2400 s makes 80 expected entries.
  for (uint32_t s = 30; s <= 2400; s += 30) backlight.push_back({VM_BACKLIGHTOFF, s});
  EXPECT_EQ(only(VM_BACKLIGHTOFF, fired), backlight);
  EXPECT_EQ(only(VM_POWEROFF, fired),
            (std::vector<Fired>{{VM_POWEROFF, 1200}, {VM_POWEROFF, 2400}}));
}

TEST_F(PowerManagerTest, InputRestartsEveryCountdown) {
  mPower.initialize();
  mPower.setForcePowerOffTime(90);
  EXPECT_EQ(runUntil(30), (std::vector<Fired>{{VM_BACKLIGHTOFF, 30}}));
  EXPECT_TRUE(runUntil(50).empty());
  // All countdowns start again from 50 s, so the 30 s backlight is due at 80 and the 90 s forced
  // power-off at 140 instead of 90.
  mPower.resetAllCount();  // a key press at 50 s
  EXPECT_TRUE(runUntil(79).empty());
  EXPECT_EQ(runUntil(80), (std::vector<Fired>{{VM_BACKLIGHTOFF, 80}}));
  // The forced power-off also waits a full period after the last input.
  EXPECT_EQ(only(VM_POWEROFF, runUntil(140)), (std::vector<Fired>{{VM_POWEROFF, 140}}));
}

TEST_F(PowerManagerTest, NeverTimersNeverFire) {
  mPower.initialize();
  // Setters take seconds and getters return milliseconds, but -1 passes through unscaled and
  // becomes the largest unsigned elapse.
  mPower.setAutoPowerOffTime(-1);
  EXPECT_EQ(mPower.getAutoPowerOffTime(), -1);
  EXPECT_EQ(mPower.mAutoPowerOffTimingTask.mElapse, 0xFFFFFFFFu);
  EXPECT_EQ(note("system_auto_power_off_time"), -1);
  mPower.setForcePowerOffTime(-1);
  // Ten hours is thirty times the default automatic delay of 1200 s, so a timer left at its
  // default would show.
  EXPECT_TRUE(only(VM_POWEROFF, runUntil(10 * 3600)).empty());
}

TEST_F(PowerManagerTest, StoredDelaysAreUsedButTheSleepTimerIsOffAfterARestart) {
  mPower.initialize();
  mPower.setBacklightOffTime(60);
  mPower.setAutoPowerOffTime(300);
  mPower.setForcePowerOffTime(1800);
  EXPECT_EQ(note("system_backlight_off_time"), 60000);
  EXPECT_EQ(note("system_auto_power_off_time"), 300000);
  EXPECT_EQ(note("system_force_power_off_time"), 1800000);
  mPower.uninitialize();

  // Stands in for a restart: the new manager shares nothing with mPower but the task manager and
  // the stored notes. mPower is uninitialized first, or its timers would add messages to the
  // count.
  PowerManager restarted;
  restarted.setTimingTaskManger(&mTasks);
  restarted.initialize();
  EXPECT_EQ(restarted.getBacklightOffTime(), 60000);
  EXPECT_EQ(restarted.getAutoPowerOffTime(), 300000);
  EXPECT_EQ(restarted.getForcePowerOffTime(), -1);
  // Only the automatic power-off remains, every 300 s.
  EXPECT_EQ(only(VM_POWEROFF, runUntil(3600)).size(), 12u);
  // mTasks outlives this local object, so its timers are taken out before it goes out of scope.
  restarted.uninitialize();
}

TEST_F(PowerManagerTest, ASetterRestartsOnlyItsOwnTimer) {
  mPower.initialize();
  mPower.setAutoPowerOffTime(100);
  EXPECT_TRUE(runUntil(20).empty());
  // The backlight is now due at 20 + 60 = 80 s, and its next firing at 140 s lies past the end of
  // the run. The power-off keeps counting from 0 and still fires at 100 s.
  mPower.setBacklightOffTime(60);  // at 20 s
  const std::vector<Fired> fired = runUntil(100);
  EXPECT_EQ(only(VM_BACKLIGHTOFF, fired), (std::vector<Fired>{{VM_BACKLIGHTOFF, 80}}));
  EXPECT_EQ(only(VM_POWEROFF, fired), (std::vector<Fired>{{VM_POWEROFF, 100}}));
}

TEST_F(PowerManagerTest, PlayingKeepsTheAutomaticPowerOffAway) {
  mPower.initialize();
  mPower.setAutoPowerOffTime(1800);
  // The now-playing screen resets the countdown on each of its ticks during playback.
  const auto playing = [this] { mPower.mAutoPowerOffTimingTask.resetCount(); };
  // The reset runs after each pass, the last one at 3600 s. Without resets the 1800 s timer would
  // fire at 1800 s and 3600 s.
  EXPECT_TRUE(only(VM_POWEROFF, runUntil(3600, playing)).empty());
  // Paused at 3600 s: the countdown runs from the last tick of playback.
  EXPECT_TRUE(only(VM_POWEROFF, runUntil(5399)).empty());
  EXPECT_EQ(only(VM_POWEROFF, runUntil(5400)), (std::vector<Fired>{{VM_POWEROFF, 5400}}));
}

TEST_F(PowerManagerTest, UninitializedTimersStayQuiet) {
  mPower.initialize();
  mPower.uninitialize();
  // An hour covers both default delays, 30 s and 1200 s, so any timer still registered would post
  // something.
  EXPECT_TRUE(runUntil(3600).empty());
}

}  // namespace
}  // namespace zelio
