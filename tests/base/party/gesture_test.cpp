/*
 * Drives the two touch detectors with synthetic points and messages and checks what they report.
 * SimpleGestureDetector is called directly and packs its answer into one flag word: two signed
 * speed bytes, a moved bit and a vertical bit. GestureDetector is reached through Feeder, which
 * builds a Message and hands over the speed and shift variables that the detector fills in. Both
 * detectors remember earlier points, so a sequence begins with a touch down and the order of calls
 * matters.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "party/GestureDetector.h"

namespace zelio {
namespace {

// Packs x into the low and y into the high 16 bits: (50, 120) becomes 0x00780032. The casts
// through uint16_t keep a negative coordinate from spreading its sign bits over the other half.
uint32_t position(int x, int y) {
  return static_cast<uint16_t>(x) | (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
}

// The speed is a signed byte, so the low byte has to go through int8_t: 0x9C reads as -100, not
// 156.
int8_t speedX(uint32_t flag) { return static_cast<int8_t>(flag & 0xFF); }
int8_t speedY(uint32_t flag) { return static_cast<int8_t>((flag >> 8) & 0xFF); }

TEST(SimpleGestureDetector, SwipeFlagsMeasureTheLastTwoPoints) {
  SimpleGestureDetector detector;
  EXPECT_EQ(detector.getFlag(VM_TOUCHDOWN, Point(100, 100)), 0u);
  const uint32_t move = detector.getFlag(VM_TOUCHMOVE, Point(150, 100));
  EXPECT_EQ(speedX(move), 20);  // (50 - 32) * 100 / 90
  EXPECT_EQ(move & kTouchMovedFlag, kTouchMovedFlag);
  EXPECT_EQ(move & kTouchVerticalFlag, 0u);
  // The up replaces only the latest point: measured from the point before the move.
  const uint32_t up = detector.getFlag(VM_TOUCHUP, Point(210, 100));
  // Measured from the move at 150 instead, the travel would be 60 and the speed (60 - 32) * 100 /
  // 90 = 31, so 86 tells the two readings apart. Integer division drops the remainder of 86.67.
  EXPECT_EQ(speedX(up), 86);  // (110 - 32) * 100 / 90
  EXPECT_EQ(up & kTouchMovedFlag, kTouchMovedFlag);
  EXPECT_EQ(detector.getFlag(VM_KEY, Point(0, 0)), 0u);
}

// Travel up to 32 gives no speed, and beyond it the excess is scaled by 90 across and 88 down,
// with 100 as the limit in both directions. From y 200 to 100 that is (100 - 32) * 100 / 88 = 77,
// negative because the finger went up. For (100, 90) the speeds are 75 and 65, and both are
// reported although the vertical bit stays clear.
TEST(SimpleGestureDetector, SpeedTable) {
  struct Case {
    Point from, to;
    int x, y;
    bool vertical;
  } cases[] = {
      {{0, 0}, {32, 0}, 0, 0, false},  // at the threshold: no speed
      {{0, 0}, {33, 0}, 1, 0, false},     {{0, 0}, {122, 0}, 100, 0, false},  // full speed
      {{300, 0}, {0, 0}, -100, 0, false},  // leftward: the byte for -100
      {{0, 0}, {0, 120}, 0, 100, true},    // 88 past the threshold is full speed downward
      {{0, 200}, {0, 100}, 0, -77, true}, {{0, 0}, {100, 90}, 75, 65, false},  // horizontal wins
      {{0, 0}, {20, 30}, 0, 0, false},  // too short on both axes
  };
  for (const Case& c : cases) {
    // A new detector per row, so that neither points nor the moved bit carry over from the row
    // before.
    SimpleGestureDetector detector;
    detector.getFlag(VM_TOUCHDOWN, c.from);
    const uint32_t flag = detector.getFlag(VM_TOUCHMOVE, c.to);
    EXPECT_EQ(speedX(flag), c.x) << c.to.x << "," << c.to.y;
    EXPECT_EQ(speedY(flag), c.y) << c.to.x << "," << c.to.y;
    EXPECT_EQ((flag & kTouchVerticalFlag) != 0, c.vertical) << c.to.x << "," << c.to.y;
  }
  EXPECT_EQ(static_cast<uint8_t>(-100), 0x9C);
}

// A travel of 20 leaves the bit clear and one of 40 sets it. Returning to the starting point does
// not clear it again, but the next touch down does.
TEST(SimpleGestureDetector, MovedBitStaysOnceTheFingerWentAway) {
  SimpleGestureDetector detector;
  detector.getFlag(VM_TOUCHDOWN, Point(100, 100));
  EXPECT_EQ(detector.getFlag(VM_TOUCHMOVE, Point(120, 100)) & kTouchMovedFlag, 0u);
  EXPECT_NE(detector.getFlag(VM_TOUCHMOVE, Point(100, 140)) & kTouchMovedFlag, 0u);
  EXPECT_NE(detector.getFlag(VM_TOUCHMOVE, Point(100, 100)) & kTouchMovedFlag, 0u);  // back home
  detector.getFlag(VM_TOUCHDOWN, Point(0, 0));
  EXPECT_EQ(detector.getFlag(VM_TOUCHUP, Point(10, 10)) & kTouchMovedFlag, 0u);
}

// Feeds touch messages to a list's detector as the dispatch would.
struct Feeder {
  GestureDetector detector;
  int speed = -999;
  int shift = -999;

  int feed(uint32_t id, int x, int y, uint32_t time, int mode) {
    // -999 lies outside the speeds and shifts used here, so finding it after the call means that
    // onMsg did not write the variable.
    speed = shift = -999;
    return detector.onMsg(Message(nullptr, id, position(x, y), 0, time), &speed, &shift, mode);
  }
};

constexpr int kVertical = 0;
constexpr int kHorizontal = 1;

// A travel of 20 is still a tap and one of 30 is a drag. The first drag report carries the whole
// 30 since the touch down, not just the part beyond the threshold.
TEST(GestureDetector, ShortTravelIsATapLongerTravelDrags) {
  Feeder tap;
  EXPECT_EQ(tap.feed(VM_TOUCHDOWN, 50, 100, 1000, kVertical), 0);
  EXPECT_EQ(tap.feed(VM_TOUCHMOVE, 50, 120, 1100, kVertical), 0);
  EXPECT_EQ(tap.feed(VM_TOUCHUP, 50, 120, 1200, kVertical), 0);
  EXPECT_FALSE(tap.detector.isMove());
  EXPECT_NE(tap.detector.mStatus & GestureDetector::kStatusTapEnded, 0);

  Feeder drag;
  drag.feed(VM_TOUCHDOWN, 50, 100, 1000, kVertical);
  ASSERT_EQ(drag.feed(VM_TOUCHMOVE, 50, 130, 1100, kVertical), 1);
  EXPECT_EQ(drag.shift, 30);
  EXPECT_EQ(drag.speed, 0);
  EXPECT_TRUE(drag.detector.isMove());
  // Once moving, every shift is reported, from the last event.
  ASSERT_EQ(drag.feed(VM_TOUCHMOVE, 50, 128, 1200, kVertical), 1);
  EXPECT_EQ(drag.shift, -2);
  EXPECT_EQ(drag.feed(VM_TOUCHMOVE, 50, 128, 1300, kVertical), 0);  // no shift, no report
}

TEST(GestureDetector, QuickMovesFlingAlongTheChosenAxisOnly) {
  struct Case {
    int mode;
    int dx, dy;
    int result, speed;
  } cases[] = {
      {kVertical, 0, 80, 1, 54},  // (80 - 32) * 100 / 88
      {kVertical, 0, -80, 1, -54},
      {kHorizontal, 80, 0, 1, 53},    // (80 - 32) * 100 / 90
      {kHorizontal, 0, 80, 0, -999},  // vertical travel in horizontal mode: nothing
  };
  for (const Case& c : cases) {
    Feeder f;
    f.feed(VM_TOUCHDOWN, 200, 300, 1000, c.mode);
    // This move on the spot makes the next one carry the full travel of 80, as the speed is
    // measured from the point before the last move.
    f.feed(VM_TOUCHMOVE, 200, 300, 1040, c.mode);
    f.feed(VM_TOUCHMOVE, 200 + c.dx, 300 + c.dy, 1080, c.mode);
    // The release comes 30 ms after the last move, soon enough for a fling. SlowReleaseIsNoFling
    // makes the same vertical movement but waits 60 ms and gets nothing.
    EXPECT_EQ(f.feed(VM_TOUCHUP, 200 + c.dx, 300 + c.dy, 1110, c.mode), c.result);
    EXPECT_EQ(f.speed, c.speed) << c.dx << "," << c.dy;
    // A fling writes a shift of 0 along with its speed, while a rejected one leaves both variables
    // untouched.
    EXPECT_EQ(f.shift, c.result ? 0 : -999);
    EXPECT_EQ(f.detector.isMove(), c.result == 1);
  }
}

TEST(GestureDetector, SlowReleaseIsNoFling) {
  Feeder f;
  f.feed(VM_TOUCHDOWN, 0, 0, 1000, kVertical);
  f.feed(VM_TOUCHMOVE, 0, 0, 1040, kVertical);
  f.feed(VM_TOUCHMOVE, 0, 80, 1080, kVertical);
  EXPECT_EQ(f.feed(VM_TOUCHUP, 0, 80, 1140, kVertical), 0);  // 60 ms after the last move
  EXPECT_EQ(f.speed, -999);
}

TEST(GestureDetector, IgnoresOtherMessages) {
  Feeder f;
  EXPECT_EQ(f.feed(VM_KEY, 1, 1, 0, kVertical), 0);
  EXPECT_EQ(f.detector.onMsg(&f.speed, &f.shift, kVertical), 0);  // no message dispatched
}

}  // namespace
}  // namespace zelio
