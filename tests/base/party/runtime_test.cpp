/*
 * Tests the basic pieces for locking, counting, threads, time, linked records and device paths,
 * each in its own cases. The clock source and the device root are process-wide settings, so the
 * cases that replace them must put them back at their end, or later cases in the same process
 * would run with the replacements. Cases that start threads join them before reading the final
 * results and before the locals those threads use go away.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "party/DeviceRoot.h"
#include "party/List.h"
#include "party/Mutex.h"
#include "party/Semaphore.h"
#include "party/Thread.h"
#include "party/Time.h"

namespace zelio {
namespace {

TEST(Mutex, KeepsConcurrentIncrementsWhole) {
  Mutex mutex;
  long counter = 0;
  auto work = [&] {
    for (int i = 0; i < 20000; ++i) {
      // The increment is a read, an add and a write; without the lock two threads could read the
      // same value and the total would fall short of 3 * 20000.
      AutoLock lock(mutex);
      ++counter;
    }
  };
  std::thread a(work), b(work), c(work);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(counter, 60000);
}

TEST(Semaphore, CountsPostsAndWaits) {
  Semaphore semaphore(nullptr, 2);
  EXPECT_EQ(semaphore.getValue(), 2);
  EXPECT_EQ(semaphore.wait(), 0);
  EXPECT_EQ(semaphore.trywait(), 0);
  EXPECT_NE(semaphore.trywait(), 0);  // count is 0 now
  // At count 0 the timed wait gives up with -1; after the post the same call takes the count and
  // answers 0.
  EXPECT_EQ(semaphore.timedWait(10), -1);
  semaphore.post();
  EXPECT_EQ(semaphore.timedWait(10), 0);
}

TEST(Semaphore, WaitBlocksUntilAnotherThreadPosts) {
  Semaphore semaphore;
  std::atomic<bool> passed{false};
  std::thread waiter([&] {
    semaphore.wait();
    passed = true;
  });
  // Gives the waiter time to reach its wait. If it is late, passed is still false, so a slow
  // machine can't fail a working semaphore.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(passed.load());
  semaphore.post();
  waiter.join();
  EXPECT_TRUE(passed.load());
}

TEST(Semaphore, NamedFormReportsTheMissingPlatformCallAndStillCounts) {
  test::LogCapture capture;
  Semaphore semaphore(L"named", 1);
  EXPECT_TRUE(capture.contains("android bionic not implemented 2 'sem_open'"));
  EXPECT_EQ(semaphore.trywait(), 0);
}

unsigned int recordParameter(void* parameter) {
  auto* seen = static_cast<std::atomic<int>*>(parameter);
  *seen = 42;
  return 7;
}

TEST(Thread, RunsTheRoutineWithItsParameter) {
  std::atomic<int> seen{0};
  Thread thread;
  EXPECT_EQ(thread.getId(), static_cast<pthread_t>(-1));
  const pthread_t id = thread.create(recordParameter, &seen);
  EXPECT_EQ(id, thread.getId());
  EXPECT_NE(id, static_cast<pthread_t>(-1));
  // The 0 is the status of the join itself, not the 7 the routine returns.
  EXPECT_EQ(thread.join(), 0);
  EXPECT_EQ(seen.load(), 42);
  EXPECT_STREQ(Thread::getCurrentName(), "linux thread");
  EXPECT_TRUE(pthread_equal(Thread::getCurrentId(), pthread_self()));
}

TEST(Thread, SleepCoversSecondsAndMilliseconds) {
  const auto start = std::chrono::steady_clock::now();
  Thread::sleep(1500);
  const auto slept = std::chrono::steady_clock::now() - start;
  // The lower bound fails if either part is dropped, the whole second or the remaining 500 ms.
  EXPECT_GE(slept, std::chrono::milliseconds(1500));
  // Not 1500 whole seconds (a bound far above any delay of a busy machine).
  EXPECT_LT(slept, std::chrono::seconds(300));
}

uint64_t gNowUs = 0;
uint64_t fakeClock() { return gNowUs; }

TEST(Time, SourceReplacesTheClockAndMillisecondsWrapAt32Bits) {
  const uint64_t real = Time::getMicrosecond();
  EXPECT_GT(real, uint64_t{1'600'000'000} * 1'000'000);  // wall clock, microseconds
  Time::setSource(fakeClock);
  // Divided by 1000 this is 2^32 + 5 ms, with 999 microseconds cut off; the low 32 bits leave 5.
  gNowUs = (uint64_t{1} << 32) * 1000 + 5'999;
  EXPECT_EQ(Time::getMicrosecond(), gNowUs);
  EXPECT_EQ(Time::getMillisecond(), 5u);
  Time::setSource(nullptr);
  EXPECT_GE(Time::getMicrosecond(), real);
}

// The link is not the first member, so listEntry has to subtract a real offset to get back to the
// Item.
struct Item {
  int value;
  ListHead link;
};

std::vector<int> values(List& list) {
  std::vector<int> out;
  // The links form a ring through the list's own head, which lies in no Item and so must end the
  // walk before listEntry sees it.
  for (ListHead* l = list.head.next; l != &list.head; l = l->next)
    out.push_back(listEntry<Item, &Item::link>(l)->value);
  return out;
}

TEST(List, LinksRecordsAtBothEndsAndFindsTheirRecords) {
  Item a{1, {}}, b{2, {}}, c{3, {}};
  List list;
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.first(), nullptr);
  list.addTail(&b.link);
  list.addHead(&a.link);
  list.addTail(&c.link);
  EXPECT_EQ(values(list), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(list.count, 3);
  list.remove(&b.link);
  EXPECT_FALSE(b.link.linked());
  EXPECT_EQ(values(list), (std::vector<int>{1, 3}));
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ((listEntry<Item, &Item::link>(list.last())), &c);
  EXPECT_EQ(list.count, 2);
}

TEST(DeviceRoot, PrefixesAbsoluteDevicePathsOnly) {
  const std::string previous = deviceRoot();
  setDeviceRoot("/tmp/image//");
  EXPECT_EQ(deviceRoot(), "/tmp/image");
  EXPECT_EQ(rootPath("/data/zelio.db"), "/tmp/image/data/zelio.db");
  EXPECT_EQ(rootPath("relative/x"), "relative/x");
  EXPECT_EQ(rootPath(""), "");
  EXPECT_EQ(devicePathOf("/tmp/image/mnt/firstsd/a.mp3"), "/mnt/firstsd/a.mp3");
  EXPECT_EQ(devicePathOf("/tmp/image"), "/");
  // Sharing the leading characters is not enough: the root must be followed by a slash or end the
  // path.
  EXPECT_EQ(devicePathOf("/tmp/imagex/a"), "/tmp/imagex/a");  // not below the root
  EXPECT_EQ(devicePathOf("/elsewhere"), "/elsewhere");
  setDeviceRoot("");
  EXPECT_EQ(rootPath("/data/zelio.db"), "/data/zelio.db");
  setDeviceRoot(previous);
}

}  // namespace
}  // namespace zelio
