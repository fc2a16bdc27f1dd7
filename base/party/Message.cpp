/*
 * Copies a message's contents while leaving ownership of the semaphore behind, so that a copy's
 * destructor does not delete it.
 */
#include "party/Message.h"

#include "party/Semaphore.h"

namespace zelio {

Message::Message(const Message& other)
    : mView(other.mView),
      mId(other.mId),
      mParameter1(other.mParameter1),
      mParameter2(other.mParameter2),
      mTime(other.mTime),
      mSemaphore(other.mSemaphore) {}

// mResult and the list link are left as they are, so assigning to a queued message keeps its
// place.
Message& Message::operator=(const Message& other) {
  if (this == &other) return *this;
  if (mNeedDeleteSemaphore) delete mSemaphore;
  mView = other.mView;
  mId = other.mId;
  mParameter1 = other.mParameter1;
  mParameter2 = other.mParameter2;
  mTime = other.mTime;
  mSemaphore = other.mSemaphore;
  mNeedDeleteSemaphore = false;
  return *this;
}

Message::~Message() {
  if (mNeedDeleteSemaphore) delete mSemaphore;
}

}  // namespace zelio
