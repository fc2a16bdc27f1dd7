#include <gtest/gtest.h>

#include "control_test_loop.h"
#include "view/StaticView.h"

namespace zelio {
namespace {

class StaticViewTest : public test::ControlLoopTest {
 protected:
  // A 200-pixel label whose title measures `textWidth` (the canvas measures the title; the
  // width is set here so the test does not depend on the faces installed).
  static void setMeasuredTitle(StaticView& view, int textWidth) {
    view.setTitle(L"A title for the label");
    view.mTitlePaintExtent.set(textWidth, 24);
  }
  void drag(StaticView& view, int fromX, int toX) {
    touch(&view, VM_TOUCHDOWN, fromX, 10);
    advanceMs(20);
    touch(&view, VM_TOUCHMOVE, toX, 10);
    advanceMs(20);
    touch(&view, VM_TOUCHUP, toX, 10);
    runLoop();
  }
};

TEST_F(StaticViewTest, LabelThatFitsIgnoresDrags) {
  const Rect rect(0, 300, 200, 330);
  StaticView view(nullptr, screen.get(), &rect, 0);
  setMeasuredTitle(view, 150);
  drag(view, 150, 20);
  EXPECT_EQ(view.getTitlePaintStartX(), 0);
  EXPECT_EQ(gSession.mViewZAxis.getCapture(), nullptr);
}

TEST_F(StaticViewTest, WideLabelDragsLeftAtMostByTheOverhangAndBackToZero) {
  const Rect rect(0, 300, 200, 330);
  StaticView view(nullptr, screen.get(), &rect, 0);
  setMeasuredTitle(view, 300);
  struct Step {
    int from, to, start;
  };
  const Step steps[] = {
      {150, 110, -40},               // left by 40
      {150, 0, -100},                // snaps at the overhang
      {100, 50, -100},               // already there
      {50, 80, -70},   {0, 190, 0},  // capped at the start
      {20, 60, 0},
  };
  for (const Step& s : steps) {
    drag(view, s.from, s.to);
    EXPECT_EQ(view.getTitlePaintStartX(), s.start) << s.from << " -> " << s.to;
  }
  EXPECT_EQ(gSession.mViewZAxis.getCapture(), nullptr);
}

TEST_F(StaticViewTest, NewTitleStartsFromTheLeftAndAbsentTextClearsIt) {
  const Rect rect(0, 300, 200, 330);
  StaticView view(nullptr, screen.get(), &rect, 0);
  setMeasuredTitle(view, 300);
  drag(view, 150, 100);
  ASSERT_EQ(view.getTitlePaintStartX(), -50);
  view.setTextString("Another title");
  EXPECT_EQ(view.getTitlePaintStartX(), 0);
  EXPECT_EQ(std::wstring(view.getTitle()), L"Another title");
  view.setTextString(nullptr);
  EXPECT_EQ(view.getTitle(), nullptr);
  EXPECT_EQ(view.mTitlePaintExtent.cx, 0);
  runLoop();  // draws without a title
}

}  // namespace
}  // namespace zelio
