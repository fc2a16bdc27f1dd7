#pragma once

#include "party/Session.h"

namespace zelio::test {

// Ends every thread a started session runs (touch, key, timer, hotplug). They read the
// device root, so a case that started them calls this before the root goes away.
inline void endSessionThreads(Session& session) {
  session.mTouchThread.join();
  session.mKeyThread.join();
  session.stopTimerThread();
  session.kernelListener.stop();
}

}  // namespace zelio::test
