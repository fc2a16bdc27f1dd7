/*
 * Checks a message queue filled by any thread and emptied by one consumer: order, merging of
 * repeated input, replacing of waiting values, blocking fetch and synchronous send. Most tests
 * post and fetch on one thread, so their results are exact; the later ones use real threads, with
 * short sleeps to show that a call is still waiting. A sender waits until the consumer has fetched
 * its message and comes back for another, or until clear drops it. Tests that install the fake
 * clock remove it again, because the time source outlives the test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <map>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "party/MessageQueue.h"
#include "party/Semaphore.h"
#include "party/Thread.h"
#include "party/Time.h"

namespace zelio {
namespace {

// Made-up addresses that serve only as identities to compare; dereferencing one would crash.
View* const kViewA = reinterpret_cast<View*>(0x1000);
View* const kViewB = reinterpret_cast<View*>(0x2000);

// The ids and first parameters left in the queue, oldest first.
std::vector<std::pair<uint32_t, uint32_t>> drain(MessageQueue& queue) {
  // Uses peek because it returns 0 on an empty queue, where get would block.
  std::vector<std::pair<uint32_t, uint32_t>> left;
  Message message;
  while (queue.peek(message, true)) left.emplace_back(message.mId, message.mParameter1);
  return left;
}

// Microseconds, while a message's mTime is in milliseconds.
uint64_t gNowUs = 0;
uint64_t fakeClock() { return gNowUs; }

TEST(MessageQueue, KeepsPostingOrderAndCopiesEveryField) {
  MessageQueue queue;
  gNowUs = 7'000'999;  // 7000 ms
  Time::setSource(fakeClock);
  queue.post(kViewA, VM_COMMAND, 1, 2);
  gNowUs = 8'000'000;
  queue.post(nullptr, VM_SYSDEVICECHANGE, 3, 4);
  Time::setSource(nullptr);
  // A ready-made Message keeps the time it was given instead of being stamped when posted.
  queue.post(Message(kViewB, VM_NOTIFY, 5, 6, 1234));
  EXPECT_EQ(queue.count(), 3);

  Message message;
  ASSERT_EQ(queue.get(message), 1);
  EXPECT_EQ(message.mView, kViewA);
  EXPECT_EQ(message.mId, VM_COMMAND);
  EXPECT_EQ(message.mParameter1, 1u);
  EXPECT_EQ(message.mParameter2, 2u);
  // 7,000,999 us is truncated to 7000 ms; rounding would give 7001.
  EXPECT_EQ(message.mTime, 7000u);
  ASSERT_EQ(queue.get(message), 1);
  EXPECT_EQ(message.mView, nullptr);
  EXPECT_EQ(message.mId, VM_SYSDEVICECHANGE);
  EXPECT_EQ(message.mTime, 8000u);
  ASSERT_EQ(queue.peek(message, false), 1);
  EXPECT_EQ(message.mView, kViewB);
  EXPECT_EQ(message.mParameter2, 6u);
  EXPECT_EQ(message.mTime, 1234u);
  EXPECT_EQ(queue.count(), 0);  // peek removes the head whatever `remove` says
}

TEST(MessageQueue, MessageCopyNeverOwnsTheSemaphore) {
  Message original(kViewA, VM_KEY, 1, 2, 3);
  original.mSemaphore = new Semaphore();
  original.mNeedDeleteSemaphore = true;  // original frees it
  // A copy shares the pointer but not the duty to delete it; with the flag copied too, the
  // semaphore would be deleted twice. original is declared first and so destroyed last, which
  // keeps the pointer valid for as long as the copies exist.
  Message copy(original);
  EXPECT_EQ(copy.mSemaphore, original.mSemaphore);
  EXPECT_FALSE(copy.mNeedDeleteSemaphore);
  Message assigned;
  assigned = original;
  EXPECT_EQ(assigned.mSemaphore, original.mSemaphore);
  EXPECT_FALSE(assigned.mNeedDeleteSemaphore);
  EXPECT_EQ(assigned.mTime, 3u);
}

// Both lists hold pairs of message id and first parameter, oldest first. The parameter is a label
// that shows which of several moves survived.
struct CoalesceCase {
  const char* name;
  std::vector<std::pair<uint32_t, uint32_t>> queued;
  std::vector<std::pair<uint32_t, uint32_t>> left;
};

class TouchMoveCoalescing : public ::testing::TestWithParam<CoalesceCase> {};

TEST_P(TouchMoveCoalescing, KeepsNewestMoveUpToDownOrUp) {
  MessageQueue queue;
  for (const auto& [id, parameter1] : GetParam().queued) queue.post(kViewA, id, parameter1, 0);
  queue.deleteMoreTouchMove();
  EXPECT_EQ(drain(queue), GetParam().left);
}

// In these rows a move goes when a newer one follows with no down or up in between. A timer in
// between does not protect it: in OtherMessagesStay move 1 is dropped, while the timer and the key
// keep their places. Move 1 before the up stays, because it belongs to a touch that has ended.
INSTANTIATE_TEST_SUITE_P(
    Cases, TouchMoveCoalescing,
    ::testing::Values(
        CoalesceCase{"DownThenMoves",
                     {{VM_TOUCHDOWN, 0}, {VM_TOUCHMOVE, 1}, {VM_TOUCHMOVE, 2}, {VM_TOUCHMOVE, 3}},
                     {{VM_TOUCHDOWN, 0}, {VM_TOUCHMOVE, 3}}},
        CoalesceCase{"MovesNeverCrossAnUp",
                     {{VM_TOUCHMOVE, 1}, {VM_TOUCHUP, 0}, {VM_TOUCHMOVE, 2}, {VM_TOUCHMOVE, 3}},
                     {{VM_TOUCHMOVE, 1}, {VM_TOUCHUP, 0}, {VM_TOUCHMOVE, 3}}},
        CoalesceCase{"OtherMessagesStay",
                     {{VM_TOUCHMOVE, 1}, {VM_TIMER, 9}, {VM_TOUCHMOVE, 2}, {VM_KEY, 8}},
                     {{VM_TIMER, 9}, {VM_TOUCHMOVE, 2}, {VM_KEY, 8}}},
        CoalesceCase{
            "NoMoves", {{VM_TOUCHDOWN, 0}, {VM_TOUCHUP, 0}}, {{VM_TOUCHDOWN, 0}, {VM_TOUCHUP, 0}}},
        CoalesceCase{"Empty", {}, {}}),
    [](const auto& info) { return info.param.name; });

TEST(MessageQueue, KeyCoalescingDropsOnlyRepeatsOfThatKey) {
  MessageQueue queue;
  queue.post(kViewA, VM_KEY, 5, 0);    // a press with bit 0 clear
  queue.post(kViewA, VM_KEY, 5, 1);    // the key task's press (exactly 1)
  queue.post(kViewA, VM_KEY, 5, 301);  // repeat
  queue.post(kViewA, VM_KEY, 7, 401);  // repeat of another key
  queue.post(kViewA, VM_KEY, 5, 401);  // repeat
  queue.post(kViewA, VM_TIMER, 5, 1);  // not a key
  // Drops key messages for key 5 whose second parameter has bit 0 set but is not exactly 1, so 301
  // and 401 go. Of the rest, 0 has the bit clear, 1 is the press itself, 7 is another key and the
  // timer is no key message.
  queue.deleteMoreKeyPressed(5);
  std::vector<std::pair<uint32_t, uint32_t>> left;
  Message message;
  while (queue.peek(message, true)) left.emplace_back(message.mParameter1, message.mParameter2);
  EXPECT_EQ(left, (std::vector<std::pair<uint32_t, uint32_t>>{{5, 0}, {5, 1}, {7, 401}, {5, 1}}));

  left.clear();
  queue.post(kViewA, VM_KEY, 5, 301);
  queue.post(kViewA, VM_KEY, 5, 520);  // the release (bit 0 clear) is never dropped
  queue.post(kViewA, VM_KEY, 5, 1);
  // The repeat 301 goes even though a release and a new press were queued after it.
  queue.deleteMoreKeyPressed(5);
  while (queue.peek(message, true)) left.emplace_back(message.mParameter1, message.mParameter2);
  EXPECT_EQ(left, (std::vector<std::pair<uint32_t, uint32_t>>{{5, 520}, {5, 1}}));
}

TEST(MessageQueue, IsExistInputIgnoresKeyMessages) {
  MessageQueue queue;
  EXPECT_EQ(queue.isExistInput(), 0);
  queue.post(kViewA, VM_KEY, 5, 1);
  queue.post(kViewA, VM_TIMER, 1, 0);
  EXPECT_EQ(queue.isExistInput(), 0);
  for (uint32_t id : {VM_KEYDOWN, VM_KEYUP, VM_TOUCHDOWN, VM_TOUCHUP, VM_TOUCHMOVE}) {
    queue.post(kViewB, id, 0, 0);
    EXPECT_EQ(queue.isExistInput(), 1) << id;
    Message message;
    // Removes the key and timer messages and then the input message itself, so the next id is
    // again the only input in the queue.
    while (queue.peek(message, true) && message.mId != id) {
    }
    // These stand ahead of the next input message, so isExistInput has to look past the head.
    queue.post(kViewA, VM_KEY, 5, 1);
    queue.post(kViewA, VM_TIMER, 1, 0);
  }
}

TEST(MessageQueue, IsExistMatchesTargetAndId) {
  MessageQueue queue;
  queue.post(kViewA, VM_TIMER, 1, 0);
  EXPECT_EQ(queue.isExist(kViewA, VM_TIMER), 1);
  EXPECT_EQ(queue.isExist(kViewB, VM_TIMER), 0);
  EXPECT_EQ(queue.isExist(kViewA, VM_COMMAND), 0);
  // A null view is compared like any other target and is not a wildcard.
  EXPECT_EQ(queue.isExist(nullptr, VM_TIMER), 0);
}

// A scan's progress: a value still queued is replaced in its place by the newest, and only
// for the same target, id and code; a value already fetched is posted anew.
TEST(MessageQueue, ReplaceOrPostKeepsOneWaitingValuePerTargetIdAndCode) {
  MessageQueue queue;
  gNowUs = 1'000'000;
  Time::setSource(fakeClock);
  queue.replaceOrPost(kViewA, VM_NOTIFY, 26, 1);
  queue.post(kViewB, VM_NOTIFY, 15, 0);
  queue.replaceOrPost(kViewA, VM_NOTIFY, 14, 0);  // another code
  queue.replaceOrPost(kViewB, VM_NOTIFY, 26, 7);  // another target
  gNowUs = 2'000'000;
  // 99 calls, each of which finds the waiting message for kViewA and code 26 and overwrites it, so
  // the queue does not grow.
  for (uint32_t percent = 2; percent <= 100; ++percent) queue.replaceOrPost(kViewA, VM_NOTIFY, 26, percent);
  Time::setSource(nullptr);
  // Codes 26 and 14 for kViewA, 15 and 26 for kViewB.
  EXPECT_EQ(queue.count(), 4);

  struct Seen {
    View* view;
    uint32_t code;
    uint32_t value;
    uint32_t time;
  };
  std::vector<Seen> seen;
  Message message;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(queue.get(message), 1);  // one count per queued message: get never blocks here
    seen.push_back({message.mView, message.mParameter1, message.mParameter2, message.mTime});
  }
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].view, kViewA);
  EXPECT_EQ(seen[0].code, 26u);
  EXPECT_EQ(seen[0].value, 100u) << "the newest value, in the first one's place";
  // Replacing renews the time as well: 2000 ms, not the 1000 ms of the first post.
  EXPECT_EQ(seen[0].time, 2000u);
  EXPECT_EQ(seen[1].code, 15u);
  EXPECT_EQ(seen[2].code, 14u);
  EXPECT_EQ(seen[3].view, kViewB);
  EXPECT_EQ(seen[3].value, 7u);
  EXPECT_EQ(queue.peek(message, true), 0);

  queue.replaceOrPost(kViewA, VM_NOTIFY, 26, 3);  // the earlier one was fetched
  ASSERT_EQ(queue.peek(message, true), 1);
  EXPECT_EQ(message.mParameter2, 3u);
}

TEST(MessageQueue, GetFirstAndAddTail) {
  MessageQueue queue;
  EXPECT_EQ(queue.getFirst(false), nullptr);
  // The queue takes over the allocated message and keeps it until it is removed.
  queue.addTail(new Message(kViewA, VM_NOTIFY, 1, 0));
  queue.post(kViewA, VM_NOTIFY, 2, 0);
  // With false the message stays in the queue, as the count shows, so this pointer must not be
  // deleted here.
  Message* head = queue.getFirst(false);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->mParameter1, 1u);
  EXPECT_EQ(queue.count(), 2);
  // With true the message leaves the queue and belongs to the caller, hence the unique_ptr. head
  // points to the same object and must not be used once taken has freed it.
  std::unique_ptr<Message> taken(queue.getFirst(true));
  EXPECT_EQ(taken->mParameter1, 1u);
  EXPECT_EQ(queue.count(), 1);
}

TEST(MessageQueue, PeekOnEmptyReturnsZero) {
  MessageQueue queue;
  Message message(kViewA, VM_KEY, 9, 9);
  EXPECT_EQ(queue.peek(message, true), 0);
  // An empty peek leaves the caller's message as it was.
  EXPECT_EQ(message.mParameter1, 9u);
  EXPECT_EQ(queue.count(), 0);
}

// peek does not take the count, so after several peeks the count runs ahead of the list;
// get must still block until something new is posted, then deliver exactly it.
TEST(MessageQueue, GetBlocksAfterPeeksUntilANewPost) {
  MessageQueue queue;
  for (uint32_t i = 0; i < 3; ++i) queue.post(kViewA, VM_NOTIFY, i, 0);
  Message message;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(queue.peek(message, true), 1);
  EXPECT_EQ(queue.peek(message, true), 0);

  std::atomic<bool> done{false};
  Message fetched;
  // The three posts left their counts behind, so get can wake up to an empty list; it then has to
  // wait again rather than return without a message.
  std::thread consumer([&] {
    queue.get(fetched);
    done = true;
  });
  // Gives a get that wrongly returned time to set done.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done.load());
  queue.post(kViewB, VM_NOTIFY, 77, 0);
  // fetched is a plain object written by the other thread; joining first makes it safe to read
  // without a lock.
  consumer.join();
  EXPECT_TRUE(done.load());
  EXPECT_EQ(fetched.mView, kViewB);
  EXPECT_EQ(fetched.mParameter1, 77u);
}

TEST(MessageQueue, SeveralProducersKeepTheirOwnOrder) {
  MessageQueue queue;
  constexpr uint32_t kProducers = 4;
  constexpr uint32_t kEach = 2000;
  std::vector<std::thread> producers;
  for (uint32_t p = 0; p < kProducers; ++p)
    producers.emplace_back([&queue, p] {
      // The first parameter names the producer and the second numbers its posts from 0.
      for (uint32_t i = 0; i < kEach; ++i) queue.post(nullptr, VM_NOTIFY, p, i);
    });
  // The number each producer's next message must carry, 0 for a producer not seen yet. Producers
  // may interleave freely; only the order within one is fixed.
  std::map<uint32_t, uint32_t> next;
  uint32_t received = 0;
  Message message;
  while (received < kProducers * kEach) {
    // Alternate the blocking and the polling fetch, as the main loop does.
    const bool got = (received % 2) ? queue.get(message) == 1 : queue.peek(message, true) == 1;
    // An empty peek leaves received unchanged, so the loop polls again until a producer posts.
    // Successful peeks leave counts behind, so get meets surplus counts here as well.
    if (!got) continue;
    ASSERT_LT(message.mParameter1, kProducers);
    ASSERT_EQ(message.mParameter2, next[message.mParameter1]) << "producer " << message.mParameter1;
    ++next[message.mParameter1];
    ++received;
  }
  for (auto& producer : producers) producer.join();
  // All 4 x 2000 = 8000 messages have been received, so nothing may be left over or delivered
  // twice.
  EXPECT_EQ(queue.peek(message, true), 0);
  for (uint32_t p = 0; p < kProducers; ++p) EXPECT_EQ(next[p], kEach);
}

TEST(MessageQueue, SendIsAnsweredOnTheConsumersNextFetch) {
  MessageQueue queue;
  // Set before the sender starts, because send compares the calling thread with this id to refuse
  // a call from the consumer itself.
  queue.mCustomerThreadId = Thread::getCurrentId();
  std::atomic<uint32_t> answer{0};
  std::atomic<bool> answered{false};
  std::thread sender([&] {
    answer = queue.send(kViewA, VM_COMMAND, 11, 0);
    answered = true;
  });
  Message message;
  ASSERT_EQ(queue.get(message), 1);
  EXPECT_EQ(message.mId, VM_COMMAND);
  EXPECT_EQ(message.mParameter1, 11u);
  // Stores the answer to the message fetched last; this alone does not wake the sender.
  queue.setResult(42);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(answered.load());  // answered only when the consumer fetches again
  // There is no new message to return, yet this fetch ends the handling of the previous one and
  // releases the sender with 42.
  EXPECT_EQ(queue.peek(message, true), 0);
  sender.join();
  EXPECT_EQ(answer.load(), 42u);
}

TEST(MessageQueue, SendSurvivesCoalescingAndClear) {
  MessageQueue queue;
  std::atomic<bool> answered{false};
  std::thread sender([&] {
    queue.send(kViewA, VM_TOUCHMOVE, 1, 0);
    answered = true;
  });
  while (queue.count() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The loop above has waited until the sent move is queued, so it is the oldest of the three.
  queue.post(kViewA, VM_TOUCHMOVE, 2, 0);
  queue.post(kViewA, VM_TOUCHMOVE, 3, 0);
  queue.deleteMoreTouchMove();  // the sent move stops the walk and is kept
  // Only move 2 is dropped: move 3 is newer, and move 1 has a sender waiting on it.
  EXPECT_EQ(queue.count(), 2);
  queue.clear();  // a dropped sent message releases its sender
  sender.join();
  EXPECT_TRUE(answered.load());
}

TEST(MessageQueue, SendOnTheConsumerThreadIsRefused) {
  test::LogCapture capture;
  MessageQueue queue;
  queue.mCustomerThreadId = Thread::getCurrentId();
  // Waiting here would block the very thread that has to fetch the message, so send logs the call,
  // queues nothing and returns 0 at once.
  EXPECT_EQ(queue.send(kViewA, VM_COMMAND, 1, 0), 0u);
  EXPECT_EQ(queue.count(), 0);
  EXPECT_TRUE(capture.contains("consumer thread"));
}

TEST(MessageQueue, GlobalQueueExists) {
  // This queue is shared by the whole program, so the test empties it again once it has looked.
  gMessageQueue.post(kViewA, VM_NOTIFY, 1, 2);
  EXPECT_EQ(gMessageQueue.isExist(kViewA, VM_NOTIFY), 1);
  gMessageQueue.clear();
  EXPECT_EQ(gMessageQueue.count(), 0);
}

}  // namespace
}  // namespace zelio
