/*
 * Taps a 480 pixel wide title bar and reads the notifications that reach the recording screen. A
 * press arms the button under it, the release reports that button if it ends close enough, and
 * mTouchFunction must be 0 again afterwards. The other tests check the state after construction
 * and the pixels drawn.
 */
#include <gtest/gtest.h>

#include "../../../base/view/control_test_loop.h"
#include "player/widgets/titleView.h"

namespace zelio {
namespace {

class TitleViewTest : public test::ControlLoopTest {};

TEST_F(TitleViewTest, EveryBarHasTheBackAndMenuButtons) {
  const Rect rect(0, 0, 480, 72);
  for (uint32_t style : {0u, 1u, 2u}) {
    TitleView bar(nullptr, screen.get(), &rect, style);
    // Style 0 brings no bits of its own, so a nonzero result there shows that the bar adds them.
    EXPECT_NE(bar.mStyle & TitleView::kStyleBackAndMenu, 0u);
    EXPECT_EQ(bar.mTitleResourceId, 0);
    EXPECT_EQ(bar.mMenuImageResId, 0);
    EXPECT_EQ(bar.mTouchFunction, 0);
  }
}

TEST_F(TitleViewTest, ReleasesOnTheArmedButtonReportBackOrMenu) {
  struct Case {
    int down, up;
    std::vector<uint32_t> codes;
  };
  // Releases are accepted over a wider area than presses: 95 no longer arms the back button, yet a
  // press at 80 may end at 149.
  const Case cases[] = {
      {80, 100, {TitleView::kNotifyBack}},
      {95, 100, {}},  // between the buttons: nothing armed
      {0, 149, {TitleView::kNotifyBack}},
      {80, 150, {}},
      {400, 340, {TitleView::kNotifyMenu}},
      {391, 479, {TitleView::kNotifyMenu}},
      {400, 330, {}},
      {400, 50, {}},  // started on the menu, ended on the back button
      {50, 400, {}},
  };
  const Rect rect(0, 0, 480, 72);
  TitleView bar(nullptr, screen.get(), &rect, 0);
  bar.onCreate();
  for (const Case& c : cases) {
    // One bar serves all cases, so old notes are dropped here and a button left armed would spoil
    // the next case.
    screen->notes.clear();
    tap(&bar, c.down, c.up, 30);
    runLoop();
    EXPECT_EQ(codes(), c.codes) << c.down << " -> " << c.up;
    for (const auto& note : screen->notes) EXPECT_EQ(note.view, &bar);
    EXPECT_EQ(bar.mTouchFunction, 0);
  }
}

TEST_F(TitleViewTest, BackOnlyStyleNeverReportsTheMenu) {
  const Rect rect(0, 0, 480, 72);
  TitleView bar(nullptr, screen.get(), &rect, TitleView::kStyleBackButton);
  // 400 arms the menu in the default style; the tap at 20 then shows that the bar still answers.
  tap(&bar, 400, 400, 30);
  tap(&bar, 20, 20, 30);
  runLoop();
  EXPECT_EQ(codes(), (std::vector<uint32_t>{TitleView::kNotifyBack}));
}

TEST_F(TitleViewTest, DrawsAnOpaqueBlackBarWithoutResources) {
  const Rect rect(0, 100, 480, 172);
  TitleView bar(nullptr, screen.get(), &rect, 0);
  bar.onCreate();
  EXPECT_EQ(bar.setTitle(3000), 0);
  EXPECT_EQ(bar.setMenuImageResId(0, 0), 0);
  runLoop();
  EXPECT_EQ(pixel(240, 136), 0xFF000000u);
  // Row 99 lies just above the bar and must keep the screen's own colour.
  EXPECT_EQ(pixel(240, 99), test::kRecordingScreenColor);
}

}  // namespace
}  // namespace zelio
