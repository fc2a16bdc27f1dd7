/*
 * Runs tasks through manager passes at chosen millisecond times and checks which ones are called,
 * at which tick and in what order. A fake clock shared by the whole process feeds Time: setNow
 * moves it alone, while passAt moves it and then makes one pass, so a status change or reset can
 * be placed between two passes. Counting tasks record the ticks they receive. The key tests drive
 * a KeyTimingTask through the same passes: raw words are pushed first, a later pass takes them up,
 * and the dispatcher records what comes out.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "LogCapture.h"
#include "party/Message.h"
#include "party/Time.h"
#include "party/TimingTask.h"

namespace zelio {
namespace {

std::atomic<uint64_t> gNowUs{0};
uint64_t fakeClock() { return gNowUs.load(); }

// Every case runs on a clock it moves itself; nothing sleeps.
class TimingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setNow(100'000);
    Time::setSource(fakeClock);
  }
  // Takes fakeClock out again so that later tests in the same process do not inherit it as their
  // source.
  void TearDown() override { Time::setSource(nullptr); }

  // Widened before multiplying, because 0xFFFFFFF0 ms times 1000 does not fit in 32 bits. Times
  // past the 32-bit millisecond wrap cannot be passed here and are written to gNowUs directly.
  static void setNow(uint32_t milliseconds) { gNowUs = uint64_t{milliseconds} * 1000; }
  // One manager pass at the given millisecond time.
  void passAt(uint32_t milliseconds) {
    setNow(milliseconds);
    mManager.timingProcess();
  }

  TimingTaskManger mManager;
};

class CountingTask : public TimingTask {
 public:
  // Tasks given the same order vector append their names to it, which shows the call order across
  // tasks; without one, just the ticks are kept.
  explicit CountingTask(std::vector<int>* order = nullptr, int name = 0)
      : mOrder(order), mName(name) {}
  int process(uint32_t tick) override {
    mTicks.push_back(tick);
    if (mOrder) mOrder->push_back(mName);
    return 0;
  }
  std::vector<uint32_t> mTicks;

 private:
  std::vector<int>* mOrder;
  int mName;
};

TEST_F(TimingTest, RunningTaskIsCalledOncePerPeriod) {
  CountingTask task;
  task.setElapse(100);
  task.setStatus(TIMINGTASK_STAUS_RUNING);  // at 100000: first call one period later
  mManager.add(&task);
  for (uint32_t t = 100'000; t <= 100'350; t += 10) passAt(t);
  EXPECT_EQ(task.mTicks, (std::vector<uint32_t>{100'100, 100'200, 100'300}));
  // The count follows the latest pass, 100350, not the latest call at 100300.
  EXPECT_EQ(TimingTaskManger::mTickCount.load(), 100'350u);
}

// Two separate reasons for silence: a never period outweighs even the statuses that are otherwise
// called on every pass, and a null status outweighs a period of 1 ms that would be due on every
// later pass.
TEST_F(TimingTest, NeverPeriodOrNullStatusIsNeverCalled) {
  for (int status : {TIMINGTASK_STATUS_NULL, TIMINGTASK_STAUS_RUNING, TIMINGTASK_STAUS_STOP,
                     TIMINGTASK_STAUS_RESTART, TIMINGTASK_STAUS_INIT}) {
    CountingTask never;
    never.setElapse(kTimingTaskNever);
    never.setStatus(status);
    CountingTask inactive;
    inactive.setElapse(1);
    inactive.setStatus(TIMINGTASK_STATUS_NULL);
    mManager.add(&never);
    mManager.add(&inactive);
    passAt(100'000);
    passAt(200'000);
    passAt(0xFFFFFFF0u);  // even after the longest wait
    EXPECT_TRUE(never.mTicks.empty()) << "status " << status;
    EXPECT_TRUE(inactive.mTicks.empty());
    mManager.del(&never);
    mManager.del(&inactive);
  }
}

TEST_F(TimingTest, TransitionStatusesAreCalledOnEveryPassWhateverThePeriod) {
  for (int status : {TIMINGTASK_STAUS_STOP, TIMINGTASK_STAUS_RESTART, TIMINGTASK_STAUS_INIT}) {
    CountingTask task;
    task.setElapse(60'000);
    task.setStatus(status);
    mManager.add(&task);
    // From the second status on, setStatus ran at 100010 and this pass goes back to 100000. The
    // call still comes, so it does not depend on the time since the last one.
    passAt(100'000);
    passAt(100'010);
    EXPECT_EQ(task.mTicks, (std::vector<uint32_t>{100'000, 100'010})) << "status " << status;
    EXPECT_EQ(task.mLastCallTime, 100'010u);
    mManager.del(&task);
  }
}

TEST_F(TimingTest, ResetCountRestartsFromTheLatestTick) {
  CountingTask task;
  task.setElapse(100);
  task.setStatus(TIMINGTASK_STAUS_RUNING);
  mManager.add(&task);
  passAt(100'090);
  setNow(100'095);  // the reset uses the pass's tick, not the clock
  task.resetCount();
  EXPECT_EQ(task.mLastCallTime, 100'090u);
  // Without the reset the task would have been due at 100100. Counted from 100090, only 60 ms have
  // passed here, and the full 100 are reached at 100190.
  passAt(100'150);
  EXPECT_TRUE(task.mTicks.empty());
  passAt(100'190);
  EXPECT_EQ(task.mTicks, (std::vector<uint32_t>{100'190}));
}

TEST_F(TimingTest, PeriodSurvivesTheMillisecondWrap) {
  CountingTask task;
  // 16 ms before the wrap. At tick 10 the elapsed time is 16 + 10 = 26, short of 40; at tick 24 it
  // is 16 + 24 = 40, exactly due.
  setNow(0xFFFFFFF0u);
  task.setElapse(40);
  task.setStatus(TIMINGTASK_STAUS_RUNING);
  mManager.add(&task);
  gNowUs = (uint64_t{1} << 32) * 1000 + 10'000;  // 32-bit milliseconds wrapped to 10
  mManager.timingProcess();
  EXPECT_TRUE(task.mTicks.empty());
  gNowUs = (uint64_t{1} << 32) * 1000 + 24'000;
  mManager.timingProcess();
  EXPECT_EQ(task.mTicks, (std::vector<uint32_t>{24}));
}

TEST_F(TimingTest, StatusSetAfterThePassReadTheClockIsNotDueYet) {
  CountingTask task;
  task.setElapse(100);
  setNow(100'005);
  task.setStatus(TIMINGTASK_STAUS_RUNING);  // last call time ahead of the next tick
  mManager.add(&task);
  // The tick is 5 ms behind the last call time. Taken as a plain unsigned difference, that would
  // be a huge elapsed time and the task would run at once.
  passAt(100'000);
  EXPECT_TRUE(task.mTicks.empty());
  passAt(100'105);
  EXPECT_EQ(task.mTicks.size(), 1u);
}

TEST_F(TimingTest, NewestTaskRunsFirstAndDeletedTasksStop) {
  std::vector<int> order;
  CountingTask first(&order, 1), second(&order, 2);
  for (CountingTask* task : {&first, &second}) {
    task->setElapse(10);
    task->setStatus(TIMINGTASK_STAUS_RUNING);
    mManager.add(task);
  }
  passAt(100'010);
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  mManager.del(&second);
  mManager.del(&second);  // deleting twice is harmless
  passAt(100'020);
  EXPECT_EQ(order, (std::vector<int>{2, 1, 1}));
}

// A task that goes away while still added leaves the manager's list with it, and a
// manager that goes first leaves its tasks free to go later.
TEST_F(TimingTest, TaskOrManagerDestroyedFirstUnlinksTheOther) {
  CountingTask kept;
  kept.setElapse(10);
  kept.setStatus(TIMINGTASK_STAUS_RUNING);
  mManager.add(&kept);
  auto gone = std::make_unique<CountingTask>();
  gone->setElapse(10);
  gone->setStatus(TIMINGTASK_STAUS_RUNING);
  mManager.add(gone.get());
  // Destroyed without del, so the pass below would reach a dangling pointer if the destructor did
  // not unlink the task.
  gone.reset();
  passAt(100'010);
  EXPECT_EQ(kept.mTicks, (std::vector<uint32_t>{100'010}));

  auto manager = std::make_unique<TimingTaskManger>();
  auto outliving = std::make_unique<CountingTask>();
  manager->add(outliving.get());
  manager->add(&kept);  // moves it from the fixture's manager
  // Two tasks are still linked at this point. Destroying outliving afterwards must not reach back
  // into the manager that is gone.
  manager.reset();
  outliving.reset();
  // Ten milliseconds after its last call, kept would be due again if the fixture's manager still
  // held it.
  passAt(100'020);
  EXPECT_EQ(kept.mTicks.size(), 1u);  // no longer added anywhere
}

// One dispatched key event: the clock when it left, the code and the flags.
struct Event {
  uint32_t tick;
  uint32_t code;
  uint32_t flags;
  bool operator==(const Event&) const = default;
};

// Found by the test library through the namespace of Event, so a failed comparison prints the
// fields instead of raw bytes.
void PrintTo(const Event& e, std::ostream* os) {
  *os << "{" << e.tick << ", " << e.code << ", " << e.flags << "}";
}

// The key task as the session runs it: period 5 ms, passes every 10 ms.
class KeyTimingTest : public TimingTest {
 protected:
  void SetUp() override {
    TimingTest::SetUp();
    mTask.setDispatcher([this](uint32_t code, uint32_t flags) {
      mEvents.push_back({static_cast<uint32_t>(gNowUs / 1000), code, flags});
    });
    mTask.setElapse(5);
    // The first pass at 100000 then finds the 5 ms period long over. With the status set at
    // 100000, that pass would see no elapsed time and skip the task.
    setNow(99'000);  // started long before the first key
    mTask.setStatus(TIMINGTASK_STAUS_RUNING);
    mManager.add(&mTask);
  }
  void TearDown() override {
    mManager.del(&mTask);
    TimingTest::TearDown();
  }
  void passesUntil(uint32_t from, uint32_t to) {
    for (uint32_t t = from; t <= to; t += 10) passAt(t);
  }

  // A raw word with this bit is a press, and one without it is a release of the code in the low
  // bits.
  static constexpr uint32_t kPress = KeyTimingTask::kKeyPressed;
  KeyTimingTask mTask;
  std::vector<Event> mEvents;
};

// Each pass takes one word, so the release waits for the second pass. Its flags are the
// milliseconds since the press, 100010 - 100000 = 10.
TEST_F(KeyTimingTest, PressAndReleaseBetweenTwoPassesGiveTwoMessages) {
  mTask.push(kPress | 115);
  mTask.push(115);
  passesUntil(100'000, 100'100);
  EXPECT_EQ(mEvents, (std::vector<Event>{{100'000, 115, 1}, {100'010, 115, 10}}));
}

// For a press or repeat the flags are the held time with the lowest bit set: 0 gives 1, 300 gives
// 301. The release at 520 carries the plain even number.
TEST_F(KeyTimingTest, HeldKeyRepeatsAfter300AndThenEvery100) {
  mTask.push(kPress | 114);
  passesUntil(100'000, 100'510);
  mTask.push(114);
  passesUntil(100'520, 100'900);
  EXPECT_EQ(mEvents, (std::vector<Event>{{100'000, 114, 1},
                                         {100'300, 114, 301},
                                         {100'400, 114, 401},
                                         {100'500, 114, 501},
                                         {100'520, 114, 520}}));
}

TEST_F(KeyTimingTest, ReleaseOfAnotherKeyEndsTheRepeats) {
  mTask.push(kPress | 114);
  passesUntil(100'000, 100'050);
  // The event carries the released code 116, but its 60 ms count from the press of 114. The held
  // code is cleared too, so nothing repeats up to 101000.
  mTask.push(116);
  passesUntil(100'060, 101'000);
  EXPECT_EQ(mEvents, (std::vector<Event>{{100'000, 114, 1}, {100'060, 116, 60}}));
  EXPECT_EQ(mTask.mKeyCode, 0u);
}

TEST_F(KeyTimingTest, OneRawWordPerPassAndOnlyItsLowEightBits) {
  mTask.push(kPress | 0x100 | 160);  // bits above the code are ignored
  mTask.push(160);
  mTask.push(kPress | 161);
  passesUntil(100'000, 100'020);
  EXPECT_EQ(mEvents,
            (std::vector<Event>{{100'000, 160, 1}, {100'010, 160, 10}, {100'020, 161, 1}}));
}

TEST_F(KeyTimingTest, KeyCodeZeroIsNeverDispatched) {
  // The passes run beyond 300 ms so that a repeat of code zero would show up as well.
  mTask.push(kPress);
  mTask.push(0);
  passesUntil(100'000, 100'500);
  EXPECT_TRUE(mEvents.empty());
}

TEST_F(KeyTimingTest, RepeatsAreMeasuredOnThePassTick) {
  // Passes 10 ms apart starting 5 ms off the press: repeats come up to 10 ms late.
  mTask.push(kPress | 115);
  // The first step is 5 ms and the others 10, giving passes at 100295 and 100305. At 295 ms the
  // repeat is not due, so it comes at 305, where setting the lowest bit changes nothing.
  for (uint32_t t = 100'000; t <= 100'420; t += t == 100'000 ? 5 : 10) passAt(t);
  ASSERT_GE(mEvents.size(), 3u);
  EXPECT_EQ(mEvents[1], (Event{100'305, 115, 305}));
  EXPECT_EQ(mEvents[2], (Event{100'405, 115, 405}));
}

// Calls process directly, without a manager. The held key is tracked even when there is nobody to
// report it to.
TEST_F(KeyTimingTest, NoDispatcherIsHarmless) {
  KeyTimingTask bare;
  bare.push(kPress | 114);
  setNow(100'000);
  EXPECT_EQ(bare.process(100'000), 0);
  EXPECT_EQ(bare.mKeyCode, 114u);
}

}  // namespace
}  // namespace zelio
