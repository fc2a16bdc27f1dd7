// The title bar drawn with the device image's resource file and fonts, composed by the real
// loop: the title text centred in the bar, the back image at the left end, the menu image at
// the right end, and the pressed looks while a button is touched.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "../../../../base/view/control_test_loop.h"
#include "../../../../base/view/drawing/image_session.h"
#include "SurfaceEngine.h"
#include "party/Message.h"
#include "player/widgets/titleView.h"

namespace zelio {
namespace {

constexpr int kBack = 2058;
constexpr int kBackPressed = 2059;
constexpr int kMenuTouched = 2035;  // the menu's "normal" id, shown while it is touched
constexpr int kMenuShown = 2034;    // the menu's "press" id, shown otherwise
constexpr int kTitleText = 4;
constexpr int kBarHeight = 72;
constexpr int kMenuLeft = 480 - 58;

void expectImageAt(int id, int left, int top, const char* what) {
  const test::ResourceImage image = test::loadResourceImage(id);
  const test::Match match = test::matchInFrame(image, left, top);
  EXPECT_GT(match.opaque, 0) << what;
  EXPECT_EQ(match.matching, match.opaque) << what << ": image " << id;
}

class TitleViewDrawingTest : public test::ControlLoopTest {
 protected:
  static void SetUpTestSuite() { test::openImageSession(); }
  void SetUp() override {
    ControlLoopTest::SetUp();
    ASSERT_TRUE(gSessionLocal.mResource.isOpen()) << "no session on the device image";
    const Rect rect(0, 0, 480, kBarHeight);
    bar = std::make_unique<TitleView>(nullptr, screen.get(), &rect, 0);
    bar->onCreate();
    bar->setTitle(kTitleText);
    bar->setMenuImageResId(kMenuTouched, kMenuShown);
  }
  void TearDown() override {
    bar.reset();
    ControlLoopTest::TearDown();
  }
  void press(int x) { touch(bar.get(), VM_TOUCHDOWN, x, 30); }
  void release(int x) {
    advanceMs(100);
    touch(bar.get(), VM_TOUCHUP, x, 30);
  }

  std::unique_ptr<TitleView> bar;
};

TEST_F(TitleViewDrawingTest, TitleIsCentredBetweenTheBackAndMenuImages) {
  runLoop();
  expectImageAt(kBack, 0, 0, "back");
  expectImageAt(kMenuShown, kMenuLeft, 0, "menu");
  // The title in white on the bar's black, centred both ways, clear of the buttons.
  int ink = 0;
  int white = 0;
  Rect box(480, kBarHeight, -1, -1);
  for (int y = 0; y < kBarHeight; ++y) {
    for (int x = 58; x < kMenuLeft; ++x) {
      const uint32_t shown = pixel(x, y) & 0xFFFFFF;
      if (shown == 0) continue;
      ++ink;
      white += shown == 0xFFFFFF ? 1 : 0;
      box.set(std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
              std::max(box.bottom, y + 1));
    }
  }
  EXPECT_GT(ink, 150);
  EXPECT_GT(white, 20);
  EXPECT_LE(std::abs(box.left + box.right - 480), 6) << box.left << ".." << box.right;
  EXPECT_LE(std::abs(box.top + box.bottom - kBarHeight), 8) << box.top << ".." << box.bottom;
}

struct PressCase {
  int downX;
  int backImage;  // shown while pressed
  int menuImage;
  uint32_t code;  // reported on the release, 0 none
};

class TitleViewPressTest : public TitleViewDrawingTest,
                           public ::testing::WithParamInterface<PressCase> {};

// While a button is touched it shows its pressed image and the other keeps its own; after
// the release both are back and the parent heard of the button.
TEST_P(TitleViewPressTest, TouchedButtonShowsItsPressedImage) {
  const PressCase& c = GetParam();
  ASSERT_GT(test::opaqueDifferences(test::loadResourceImage(kBack),
                                    test::loadResourceImage(kBackPressed)),
            0);
  ASSERT_GT(test::opaqueDifferences(test::loadResourceImage(kMenuTouched),
                                    test::loadResourceImage(kMenuShown)),
            0);
  runLoop();
  press(c.downX);
  runLoop();
  expectImageAt(c.backImage, 0, 0, "back while touched");
  expectImageAt(c.menuImage, kMenuLeft, 0, "menu while touched");
  release(c.downX);
  runLoop();
  expectImageAt(kBack, 0, 0, "back after the release");
  expectImageAt(kMenuShown, kMenuLeft, 0, "menu after the release");
  std::vector<uint32_t> expected;
  if (c.code != 0) expected.push_back(c.code);
  EXPECT_EQ(codes(), expected);
}

INSTANTIATE_TEST_SUITE_P(Buttons, TitleViewPressTest,
                         ::testing::Values(PressCase{40, kBackPressed, kMenuShown, 1},
                                           PressCase{440, kBack, kMenuTouched, 2},
                                           PressCase{240, kBack, kMenuShown, 0}));

}  // namespace
}  // namespace zelio
