#include "party/MessageQueue.h"

#include "party/Log.h"
#include "party/Thread.h"
#include "party/Time.h"

namespace zelio {

// Ready before ordinary globals are constructed, in case one posts from its constructor.
__attribute__((init_priority(102))) MessageQueue gMessageQueue;

namespace {

Message* messageOf(ListHead* link) { return listEntry<Message, &Message::mList>(link); }

bool isTouchEdge(uint32_t id) { return id == VM_TOUCHDOWN || id == VM_TOUCHUP; }

bool isInput(uint32_t id) {
  return id == VM_KEYDOWN || id == VM_KEYUP || id == VM_TOUCHDOWN || id == VM_TOUCHUP ||
         id == VM_TOUCHMOVE;
}

// A held key's repeat: bit 0 set and a held time. The press also has bit 0 set but
// carries exactly 1; it is kept like the release so that no press is ever lost.
bool isKeyRepeat(uint32_t flags) { return (flags & kKeyHeldFlag) != 0 && flags != kKeyHeldFlag; }

}  // namespace

MessageQueue::MessageQueue() : mMessageCountSemphore(nullptr, 0) {}

MessageQueue::~MessageQueue() { clear(); }

// A synchronous sender owns its message; everything else in the list is a heap copy.
void MessageQueue::destroy(Message* message) {
  if (message->mSemaphore) {
    message->mSemaphore->post();  // never leave a sender waiting on a dropped message
    return;
  }
  delete message;
}

int MessageQueue::post(View* view, uint32_t id, uint32_t parameter1, uint32_t parameter2) {
  return post(Message(view, id, parameter1, parameter2, Time::getMillisecond()));
}

int MessageQueue::post(const Message& message) {
  auto* copy = new Message(message);  // owned by the queue until fetched
  copy->mSemaphore = nullptr;         // a posted message is never answered
  {
    AutoLock lock(mMutex);
    mMessageHead.addTail(&copy->mList);
  }
  mMessageCountSemphore.post();
  return 0;
}

int MessageQueue::replaceOrPost(View* view, uint32_t id, uint32_t parameter1,
                                uint32_t parameter2) {
  const uint32_t now = Time::getMillisecond();
  {
    AutoLock lock(mMutex);
    for (ListHead* link = mMessageHead.head.prev; link != &mMessageHead.head; link = link->prev) {
      Message* message = messageOf(link);
      if (message->mView != view || message->mId != id || message->mParameter1 != parameter1 ||
          message->mSemaphore != nullptr) {
        continue;
      }
      message->mParameter2 = parameter2;
      message->mTime = now;
      return 0;  // still counted once
    }
  }
  return post(Message(view, id, parameter1, parameter2, now));
}

uint32_t MessageQueue::send(View* view, uint32_t id, uint32_t parameter1, uint32_t parameter2) {
  Message message(view, id, parameter1, parameter2, Time::getMillisecond());
  return send(message);
}

uint32_t MessageQueue::send(Message& message) {
  if (mCustomerThreadId != 0 && pthread_equal(mCustomerThreadId, Thread::getCurrentId())) {
    ZLOGE("send on the consumer thread would never be answered (id %u)", message.mId);
    return 0;
  }
  Semaphore reply(nullptr, 0);
  if (message.mNeedDeleteSemaphore) delete message.mSemaphore;
  message.mSemaphore = &reply;
  message.mNeedDeleteSemaphore = false;
  message.mResult = 0;
  {
    AutoLock lock(mMutex);
    mMessageHead.addTail(&message.mList);
  }
  mMessageCountSemphore.post();
  reply.wait();
  message.mSemaphore = nullptr;
  return message.mResult;
}

void MessageQueue::setResult(uint32_t result) { mCurrentResult = result; }

void MessageQueue::answerCurrent() {
  if (mCurrentMsg == nullptr) return;
  Message* answered = mCurrentMsg;
  mCurrentMsg = nullptr;
  answered->mResult = mCurrentResult;
  mCurrentResult = 0;
  answered->mSemaphore->post();  // the sender may destroy the message from here on
}

Message* MessageQueue::takeHead() {
  AutoLock lock(mMutex);
  ListHead* link = mMessageHead.first();
  if (link == nullptr) return nullptr;
  mMessageHead.remove(link);
  return messageOf(link);
}

void MessageQueue::deliver(Message* fetched, Message& message) {
  message.mView = fetched->mView;
  message.mId = fetched->mId;
  message.mParameter1 = fetched->mParameter1;
  message.mParameter2 = fetched->mParameter2;
  message.mTime = fetched->mTime;
  if (fetched->mSemaphore) {
    mCurrentMsg = fetched;
    mCurrentResult = 0;
  } else {
    delete fetched;
  }
}

int MessageQueue::get(Message& message) {
  Message* fetched = nullptr;
  // peek does not take the count, so the count may run ahead of the list: waking up to
  // an empty list just means waiting again.
  while (fetched == nullptr) {
    answerCurrent();
    mMessageCountSemphore.wait();
    fetched = takeHead();
  }
  deliver(fetched, message);
  return 1;
}

int MessageQueue::peek(Message& message, bool /*remove*/) {
  answerCurrent();
  Message* fetched = takeHead();
  if (fetched == nullptr) return 0;
  deliver(fetched, message);
  return 1;
}

Message* MessageQueue::getFirst(bool remove) {
  AutoLock lock(mMutex);
  ListHead* link = mMessageHead.first();
  if (link == nullptr) return nullptr;
  if (remove) mMessageHead.remove(link);
  return messageOf(link);
}

void MessageQueue::addTail(Message* message) {
  AutoLock lock(mMutex);
  mMessageHead.addTail(&message->mList);
}

void MessageQueue::deleteMoreTouchMove() {
  AutoLock lock(mMutex);
  bool keptNewest = false;
  ListHead* link = mMessageHead.head.prev;
  while (link != &mMessageHead.head) {
    Message* message = messageOf(link);
    link = link->prev;
    if (isTouchEdge(message->mId)) break;
    if (message->mId != VM_TOUCHMOVE) continue;
    if (message->mSemaphore) break;
    if (!keptNewest) {
      keptNewest = true;
      continue;
    }
    mMessageHead.remove(&message->mList);
    delete message;
  }
}

void MessageQueue::deleteMoreKeyPressed(uint32_t keyCode) {
  AutoLock lock(mMutex);
  ListHead* link = mMessageHead.head.prev;
  while (link != &mMessageHead.head) {
    Message* message = messageOf(link);
    link = link->prev;
    if (message->mId != VM_KEY || message->mParameter1 != keyCode ||
        !isKeyRepeat(message->mParameter2))
      continue;
    if (message->mSemaphore) break;
    mMessageHead.remove(&message->mList);
    delete message;
  }
}

int MessageQueue::isExistInput() {
  AutoLock lock(mMutex);
  for (ListHead* link = mMessageHead.head.next; link != &mMessageHead.head; link = link->next)
    if (isInput(messageOf(link)->mId)) return 1;
  return 0;
}

int MessageQueue::isExist(View* view, uint32_t id) {
  AutoLock lock(mMutex);
  for (ListHead* link = mMessageHead.head.next; link != &mMessageHead.head; link = link->next) {
    const Message* message = messageOf(link);
    if (message->mView == view && message->mId == id) return 1;
  }
  return 0;
}

int MessageQueue::count() {
  AutoLock lock(mMutex);
  return mMessageHead.count;
}

void MessageQueue::clear() {
  AutoLock lock(mMutex);
  while (ListHead* link = mMessageHead.first()) {
    mMessageHead.remove(link);
    destroy(messageOf(link));
  }
}

}  // namespace zelio
