/*
 * Checks how a trackbar turns touch positions into values, how long its filled part is, and which
 * notes it sends. A touch places the thumb's centre, so the usable length is the track minus one
 * thumb: 200 - 20 = 180 pixels in the bar from makeBar. A tap reports code 3 alone, while a drag
 * adds code 4 at its release.
 */
#include "view/Trackbar.h"

#include <gtest/gtest.h>

#include <memory>

#include "control_test_loop.h"

namespace zelio {
namespace {

// A horizontal bar whose track is 200 pixels wide (margins 30 left, 20 right) with a
// 20-pixel thumb, range 0 to 100.
class TrackbarTest : public test::ControlLoopTest {
 protected:
  Trackbar& makeBar(uint32_t style = 0, int minimum = 0, int maximum = 100) {
    const Rect rect(0, 400, 250, 440);
    bar = std::make_unique<Trackbar>(7, nullptr, screen.get(), &rect, style);
    bar->onCreate();
    CTRL_TRACKBAR_LAYOUT layout;
    layout.m_sizeThumb.set(20, 20);
    layout.m_rcMarginTrack.set(30, 0, 20, 0);
    bar->setLayout(layout);
    bar->setRange(minimum, maximum);
    return *bar;
  }
  void TearDown() override {
    bar.reset();
    ControlLoopTest::TearDown();
  }
  std::unique_ptr<Trackbar> bar;
};

constexpr int kTrackLeft = 30;

TEST_F(TrackbarTest, TouchedPositionGivesTheValue) {
  struct Case {
    int x, value;
  };
  // x = 40 is the first thumb centre, hence 0, and x = 130 lies 90 of 180 pixels further, hence
  // 50. One pixel past the start is 100 / 180 = 0.56, which rounds to 1. Positions beyond the
  // usable length give the nearer end of the range.
  const Case cases[] = {{kTrackLeft + 10, 0},    {kTrackLeft + 100, 50}, {kTrackLeft + 200, 100},
                        {kTrackLeft + 260, 100}, {kTrackLeft - 30, 0},   {kTrackLeft + 11, 1}};
  Trackbar& view = makeBar();
  for (const Case& c : cases) EXPECT_EQ(view.valueFromPoint(c.x, 20), c.value) << c.x;
}

TEST_F(TrackbarTest, TapJumpsToTheValueWithCode3AndNoCode4) {
  Trackbar& view = makeBar();
  tap(&view, kTrackLeft + 100, kTrackLeft + 100);
  runLoop();
  EXPECT_EQ(view.getPosition(), 50);
  ASSERT_EQ(screen->notes.size(), 1u);
  EXPECT_EQ(screen->notes[0].code, 3u);
  EXPECT_EQ(screen->notes[0].value, 0u);
  EXPECT_EQ(screen->notes[0].view, &view);
}

TEST_F(TrackbarTest, DragReportsEachNewValueThenCode4) {
  Trackbar& view = makeBar();
  touch(&view, VM_TOUCHDOWN, kTrackLeft + 10, 20);  // at the current value: no report
  advanceMs(20);
  touch(&view, VM_TOUCHMOVE, kTrackLeft + 10, 25);  // same x: not a move yet
  advanceMs(20);
  touch(&view, VM_TOUCHMOVE, kTrackLeft + 100, 20);
  advanceMs(20);
  // x = 220 lies 180 pixels past the first thumb centre, the far end of the usable length, so the
  // value is 100.
  touch(&view, VM_TOUCHMOVE, kTrackLeft + 190, 20);
  advanceMs(20);
  touch(&view, VM_TOUCHUP, kTrackLeft + 190, 20);
  runLoop();
  EXPECT_EQ(view.getPosition(), 100);
  ASSERT_EQ(screen->notes.size(), 3u);
  EXPECT_EQ(screen->notes[0].code, 3u);
  EXPECT_EQ(screen->notes[0].value, 50u);
  EXPECT_EQ(screen->notes[1].code, 3u);
  EXPECT_EQ(screen->notes[1].value, 100u);
  EXPECT_EQ(screen->notes[2].code, 4u);
  EXPECT_EQ(screen->notes[2].value, 0u);
  EXPECT_EQ(view.mOperating, 0);
}

TEST_F(TrackbarTest, DisabledBarIgnoresTouches) {
  Trackbar& view = makeBar();
  view.setEnable(0);
  tap(&view, kTrackLeft + 100, kTrackLeft + 150);
  runLoop();
  EXPECT_EQ(view.getPosition(), 0);
  EXPECT_TRUE(screen->notes.empty());
}

TEST_F(TrackbarTest, MinimumAboveMaximumAlwaysGivesTheMinimum) {
  Trackbar& view = makeBar(0, 100, 0);
  for (int x : {0, kTrackLeft + 100, 400}) EXPECT_EQ(view.valueFromPoint(x, 20), 100);
  Rect track(kTrackLeft, 0, kTrackLeft + 200, 40);
  // setPosition does not pull 50 or 150 to the minimum of 100, as the two different lengths show;
  // the tap below does set 100.
  view.setPosition(50);
  EXPECT_EQ(view.doneLength(track), 0);  // at or below the minimum
  view.setPosition(150);
  EXPECT_EQ(view.doneLength(track), 180);  // the whole usable length
  tap(&view, kTrackLeft + 100, kTrackLeft + 100);
  runLoop();
  EXPECT_EQ(view.getPosition(), 100);
}

TEST_F(TrackbarTest, VerticalBarWithMinimumAtTheBottom) {
  const Rect rect(400, 100, 440, 340);  // track 240 high, thumb 20: usable 220
  Trackbar view(3, nullptr, screen.get(), &rect,
                Trackbar::kStyleVertical | Trackbar::kStyleMinimumAtBottom);
  CTRL_TRACKBAR_LAYOUT layout;
  layout.m_sizeThumb.set(20, 20);
  view.setLayout(layout);
  view.setRange(0, 220);
  // y = 230 is half a thumb above the bottom, hence 0. Range and usable length are both 220, so
  // each pixel is one value and y = 120 gives 230 - 120 = 110.
  EXPECT_EQ(view.valueFromPoint(20, 230), 0);  // near the bottom
  EXPECT_EQ(view.valueFromPoint(20, 10), 220);
  EXPECT_EQ(view.valueFromPoint(20, 120), 110);
}

}  // namespace
}  // namespace zelio
