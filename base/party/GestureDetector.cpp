/*
 * Turns touch points into speeds, drags, flings and taps. SimpleGestureDetector packs speed and
 * movement bits into one flag word, while GestureDetector reports a shift or a fling speed along
 * one axis; both scale distances with gestureSpeed. Each keeps the touch-down point and the two
 * latest ones, so a gesture's messages must arrive in order, starting with the touch-down.
 */
#include "party/GestureDetector.h"

#include <algorithm>
#include <cstdlib>

#include "party/Party.h"

namespace zelio {

namespace {

constexpr uint32_t kFlingIntervalMs = 60;  // events closer than this in time make a fling
constexpr uint32_t kTapWindowMs = 500;     // an up this soon after the last event ends a tap
constexpr int kDragThreshold = 23;         // a first shift above this starts a drag

int axis(const Point& point, bool horizontal) { return horizontal ? point.x : point.y; }

}  // namespace

int gestureSpeed(int distance, int fullSpeed) {
  const int magnitude = std::abs(distance);
  if (magnitude <= kGestureMoveThreshold) return 0;
  // A distance of -77 with full speed 90 gives 45 * 100 / 90 = 50, returned as -50. The result
  // stays within -100 to 100, so it fits a signed byte.
  const int speed = std::min(magnitude - kGestureMoveThreshold, fullSpeed) * 100 / fullSpeed;
  return distance < 0 ? -speed : speed;
}

uint32_t SimpleGestureDetector::getFlag(uint32_t id, const Point& point) {
  switch (id) {
    case VM_TOUCHDOWN:
      mDownPt = point;
      mPrevPt[0] = point;
      mPrevPt[1] = point;
      mPreFlag = 0;
      return 0;
    case VM_TOUCHMOVE:
      mPrevPt[1] = mPrevPt[0];
      mPrevPt[0] = point;
      break;
    case VM_TOUCHUP:
      // The point before the last move is kept, so an up at the spot of that move still reports
      // the move's speed.
      mPrevPt[0] = point;
      break;
    default:
      return 0;
  }
  mPreFlag = getMoveAndSpeedFlag();
  return mPreFlag;
}

uint32_t SimpleGestureDetector::getMoveAndSpeedFlag() {
  const int dx = mPrevPt[0].x - mPrevPt[1].x;
  const int dy = mPrevPt[0].y - mPrevPt[1].y;
  const int speedX = gestureSpeed(dx, kGestureFullSpeedX);
  const int speedY = gestureSpeed(dy, kGestureFullSpeedY);
  // Narrowing to 8 bits first keeps a negative speed's sign bits out of the other fields: -50
  // becomes 0xCE.
  uint32_t flag =
      static_cast<uint8_t>(speedX) | (static_cast<uint32_t>(static_cast<uint8_t>(speedY)) << 8);
  const bool away = std::abs(mPrevPt[0].x - mDownPt.x) > kGestureMoveThreshold ||
                    std::abs(mPrevPt[0].y - mDownPt.y) > kGestureMoveThreshold;
  // Once set, the moved bit lasts until the next touch-down, even if the finger comes back.
  if (away || (mPreFlag & kTouchMovedFlag)) flag |= kTouchMovedFlag;
  if (std::abs(dy) > kGestureMoveThreshold && std::abs(speedY) > std::abs(speedX)) {
    flag |= kTouchVerticalFlag;
  }
  return flag;
}

int GestureDetector::onMsg(int* speed, int* shift, int mode) {
  Party* party = Party::application();
  if (!party) return 0;
  return onMsg(party->mProcessingMsg, speed, shift, mode);
}

int GestureDetector::onMsg(const Message& message, int* speed, int* shift, int mode) {
  TouchEvent event;
  switch (message.mId) {
    case VM_TOUCHDOWN:
      event.mFlags = TouchEvent::kDown;
      break;
    case VM_TOUCHMOVE:
      event.mFlags = TouchEvent::kMove;
      break;
    case VM_TOUCHUP:
      event.mFlags = TouchEvent::kUp;
      break;
    default:
      return 0;
  }
  event.mPoints = 1;
  // x is in the low half and y in the high half. The signed cast keeps negative positions: 0xFFF6
  // is -10.
  event.mPoint[0].set(static_cast<int16_t>(message.mParameter1 & 0xFFFF),
                      static_cast<int16_t>(message.mParameter1 >> 16));
  event.mTime = message.mTime;
  const int result = process(event, speed, shift, mode);
  // The history shifts only after process has run, because process expects mTouchEvent[0] to be
  // the event before the current one.
  mTouchEvent[1] = mTouchEvent[0];
  mTouchEvent[0] = event;
  return result;
}

int GestureDetector::process(const TouchEvent& event, int* speed, int* shift, int mode) {
  const bool horizontal = (mode & kModeHorizontal) != 0;
  if (event.mFlags == TouchEvent::kDown) {
    mTouchDownEvent = event;
    mStatus = 0;
    return 0;
  }
  const TouchEvent& last = mTouchEvent[0];
  const TouchEvent& before = mTouchEvent[1];
  if (event.mFlags == TouchEvent::kUp) {
    // Both gaps must be short, so a finger that rests before lifting makes no fling. The unsigned
    // difference stays right when the clock wraps.
    if (event.mTime - last.mTime < kFlingIntervalMs &&
        last.mTime - before.mTime < kFlingIntervalMs) {
      const int dx = last.mPoint[0].x - before.mPoint[0].x;
      const int dy = last.mPoint[0].y - before.mPoint[0].y;
      int fling = 0;
      // A fling mainly along the other axis leaves fling at 0 and falls through to the tap and
      // drag checks.
      if (std::abs(dx) > std::abs(dy)) {
        if (horizontal) fling = gestureSpeed(dx, kGestureFullSpeedX);
      } else if (!horizontal) {
        fling = gestureSpeed(dy, kGestureFullSpeedY);
      }
      if (fling != 0) {
        mStatus |= kStatusMoving;
        if (speed) *speed = fling;
        if (shift) *shift = 0;
        return 1;
      }
    }
    if (!isMove() && event.mTime - last.mTime < kTapWindowMs) mStatus |= kStatusTapEnded;
  }
  // The first shift is measured from the touch-down point, so nothing is lost to the threshold.
  // After a down at 100, a move to 110 reports nothing, 125 reports 25, and 130 reports 5.
  const TouchEvent& from = isMove() ? last : mTouchDownEvent;
  const int delta = axis(event.mPoint[0], horizontal) - axis(from.mPoint[0], horizontal);
  if (delta == 0) return 0;
  if (!isMove() && std::abs(delta) <= kDragThreshold) return 0;  // still a tap
  // An up that itself crosses the drag threshold ends a drag, so the tap bit set just above is
  // cleared again.
  mStatus = (mStatus | kStatusMoving) & ~kStatusTapEnded;
  if (speed) *speed = 0;
  if (shift) *shift = delta;
  return 1;
}

}  // namespace zelio
