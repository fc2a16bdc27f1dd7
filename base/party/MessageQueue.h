#pragma once

#include <pthread.h>

#include <cstdint>

#include "party/List.h"
#include "party/Message.h"
#include "party/Mutex.h"
#include "party/Object.h"
#include "party/Semaphore.h"

namespace zelio {

// The one queue between every producer thread and the consuming main thread. Producers
// on any thread post; exactly one consumer calls get or peek.
class MessageQueue : public Object {
 public:
  MessageQueue();
  ~MessageQueue() override;  // queued messages are dropped unprocessed
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  // Builds a message stamped with the current millisecond time and posts it; returns 0.
  int post(View* view, uint32_t id, uint32_t parameter1, uint32_t parameter2);
  // Appends a copy of `message` (time kept as given) and counts it; returns 0.
  int post(const Message& message);
  // For values where only the newest counts (a scan's progress): when a posted message with
  // this target, id and parameter1 is still queued, the newest of them takes parameter2 and
  // the current time and keeps its place; otherwise posts as above. Returns 0.
  int replaceOrPost(View* view, uint32_t id, uint32_t parameter1, uint32_t parameter2);

  // Synchronous send: queues the message with a reply semaphore and waits until the
  // consumer has handled it (answered on its next get/peek); returns the result stored
  // by setResult. Must not be called on the consumer thread.
  uint32_t send(View* view, uint32_t id, uint32_t parameter1, uint32_t parameter2);
  uint32_t send(Message& message);
  // Consumer side: the answer for the synchronous message fetched last.
  void setResult(uint32_t result);

  // Blocking fetch: copies view, id, parameters and time of the oldest message into
  // `message`; returns 1.
  int get(Message& message);
  // Non-blocking fetch: as get, returns 0 when the queue is empty. The head is always
  // removed, whatever `remove` says.
  int peek(Message& message, bool remove = true);

  // The head message or null. With `remove` it is unlinked and the caller owns it;
  // without, it stays queued and must not be used after the queue changes.
  Message* getFirst(bool remove);
  // Links a heap message (the queue owns it) at the tail without counting it.
  void addTail(Message* message);

  // Leaves only the newest touch-move between two touch-down/up events.
  void deleteMoreTouchMove();
  // Drops queued repeats of VM_KEY for `keyCode` (bit 0 of p2 set, a held time); the press
  // (p2 exactly 1) and the release (bit 0 clear) are always kept.
  void deleteMoreKeyPressed(uint32_t keyCode);
  // 1 when a key-down/up or touch message is queued (VM_KEY does not count).
  int isExistInput();
  // 1 when a message with exactly this target and id is queued.
  int isExist(View* view, uint32_t id);

  // Number of queued messages.
  int count();
  // Drops every queued message (tests, shutdown).
  void clear();

  pthread_t mCustomerThreadId = 0;  // the consuming (main) thread, set by the application

 private:
  void answerCurrent();
  Message* takeHead();
  void deliver(Message* fetched, Message& message);
  static void destroy(Message* message);

  List mMessageHead;
  Mutex mMutex;
  Semaphore mMessageCountSemphore;
  Message* mCurrentMsg = nullptr;
  uint32_t mCurrentResult = 0;
};

extern MessageQueue gMessageQueue;

}  // namespace zelio
