#pragma once

#include <cstdint>

#include "party/Message.h"
#include "party/Object.h"
#include "util/Point.h"

namespace zelio {

// Bits of the touch flag word (parameter 2 of VM_TOUCHMOVE and VM_TOUCHUP).
constexpr uint32_t kTouchSpeedXMask = 0x000000FFu;    // signed byte, percent, + to the right
constexpr uint32_t kTouchSpeedYMask = 0x0000FF00u;    // signed byte, percent, + downward
constexpr uint32_t kTouchMovedFlag = 0x10000000u;     // been > 32 px away from the down point
constexpr uint32_t kTouchVerticalFlag = 0x20000000u;  // vertical speed exceeds horizontal

// Distance two points must exceed before it counts as movement, and the distances above
// it that give full speed horizontally and vertically.
constexpr int kGestureMoveThreshold = 32;
constexpr int kGestureFullSpeedX = 90;
constexpr int kGestureFullSpeedY = 88;

// Speed in percent of a full flick for a distance between two points along one axis:
// 0 up to the threshold, then min(|d| - 32, full) * 100 / full, signed like d.
int gestureSpeed(int distance, int fullSpeed);

// Computes the flag word of every touch message the touch thread posts, from the latest
// point, the one before it and the touch-down point (screen coordinates). Touch thread only.
class SimpleGestureDetector : public Object {
 public:
  // VM_TOUCHDOWN resets and returns 0; VM_TOUCHMOVE and VM_TOUCHUP update the points and
  // return the new flag word; other ids return 0.
  uint32_t getFlag(uint32_t id, const Point& point);

  Point mDownPt;
  Point mPrevPt[2];  // [0] the latest point, [1] the one before it
  uint32_t mPreFlag = 0;

 private:
  uint32_t getMoveAndSpeedFlag();
};

// One touch message as the list gestures see it.
class TouchEvent : public Object {
 public:
  enum : int { kMove = 1, kDown = 2, kUp = 4 };

  int mPoints = 0;
  Point mPoint[3];  // [0] the touch position
  int mFlags = 0;   // kDown, kMove or kUp
  uint32_t mTime = 0;
  uint32_t mExtraInfo = 0;
};

// Tap, drag and fling along one axis, for a list view or a menu frame. Runs on the main
// thread inside the owner's touch handlers.
class GestureDetector : public Object {
 public:
  enum : int { kStatusMoving = 0x1, kStatusTapEnded = 0x4 };
  enum : int { kModeHorizontal = 0x1 };  // bit 0 of mode; otherwise vertical

  // Reads the message the application is dispatching now (nothing when there is none).
  // Returns 1 and writes speed and shift when it reports them, else 0.
  int onMsg(int* speed, int* shift, int mode);
  // The same for a given touch message.
  int onMsg(const Message& message, int* speed, int* shift, int mode);
  bool isMove() const { return (mStatus & kStatusMoving) != 0; }

  int mStatus = 0;
  TouchEvent mTouchEvent[2];  // [0] the last event, [1] the one before it
  TouchEvent mTouchDownEvent;
  uint32_t mTwoPointsTime = 0;  // reserved

 private:
  int process(const TouchEvent& event, int* speed, int* shift, int mode);
};

}  // namespace zelio
