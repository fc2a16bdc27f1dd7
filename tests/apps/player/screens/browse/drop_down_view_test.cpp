#include <gtest/gtest.h>

#include <memory>

#include "../../../../base/view/control_test_loop.h"
#include "../../../../base/view/drawing/image_session.h"
#include "player/shell/Player.h"
#include "player/screens/dropDownView.h"
#include "player/playback/playlist.h"

namespace zelio {
namespace {

class DropDownViewTest : public test::ControlLoopTest {
 protected:
  void SetUp() override {
    ControlLoopTest::SetUp();
    test::openImageSession();
    makeDir("/data");
    makeDir("/sys/class/codec");
    list = std::make_unique<Playlist>();
    gPlaylist = list.get();
    const Rect screenRect(0, 0, 480, 800);
    panel = std::make_unique<DropDownView>(L"DropDown", nullptr, &screenRect, VS_MODAL);
    panel->onCreate();
    party->mDropDown = panel.get();
  }
  void TearDown() override {
    party->mDropDown = nullptr;
    panel.reset();
    gPlaylist = nullptr;
    list.reset();
    ControlLoopTest::TearDown();
  }
  void drag(int downX, int downY, int upX, int upY) {
    touch(panel.get(), VM_TOUCHDOWN, downX, downY);
    advanceMs(100);
    touch(panel.get(), VM_TOUCHUP, upX, upY);
    runLoop();
  }
  void tapAt(int x, int y) { drag(x, y, x, y); }
  // Pixels of the given colour inside a rectangle of the presented frame.
  static int countColour(const Rect& area, uint32_t colour) {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) n += (pixel(x, y) & 0xffffff) == colour ? 1 : 0;
    }
    return n;
  }

  std::unique_ptr<Playlist> list;
  std::unique_ptr<DropDownView> panel;
};

TEST_F(DropDownViewTest, TapsChangeTheChoiceTheyStandFor) {
  tapAt(400, 40);  // gapless on
  EXPECT_EQ(list->getGaplessTime(), 5000);
  tapAt(200, 40);
  EXPECT_EQ(list->getGaplessTime(), 0);

  tapAt(200, 200);  // digital filter: string 125 switches it on, 126 off
  EXPECT_EQ(gPlayer.mDeviceManager.getDigitalFilter(), 1);
  tapAt(400, 200);
  EXPECT_EQ(gPlayer.mDeviceManager.getDigitalFilter(), 0);

  tapAt(200, 280);  // gain: string 141 on, 140 off
  EXPECT_EQ(gPlayer.mDeviceManager.getGainFilter(), 1);
  tapAt(400, 280);
  EXPECT_EQ(gPlayer.mDeviceManager.getGainFilter(), 0);

  tapAt(300, 360);  // the third mode button
  EXPECT_EQ(list->getPlayMode(), MODE_PLAY_RANDOM);
  EXPECT_EQ(gDropDownItemState[15], 1);
  EXPECT_EQ(gDropDownItemState[13], 0);
  tapAt(420, 360);
  EXPECT_EQ(list->getPlayMode(), MDOE_PLAY_REPEAT);

  tapAt(400, 120);  // USB: charge only
  EXPECT_EQ(gPlayer.mDeviceManager.getUSBComputerConnectionMode(), USB_COMPUTER_CONNECTION_AS_CHARGE);
  tapAt(180, 120);
  EXPECT_EQ(gPlayer.mDeviceManager.getUSBComputerConnectionMode(),
            USB_COMPUTER_CONNECTION_AS_STORAGE);
}

TEST_F(DropDownViewTest, EdgesIconCellsAndTouchesThatMoveToAnotherItemDoNothing) {
  list->setGaplessTime(5000);
  struct Case {
    int downX, downY, upX, upY;
  };
  const Case cases[] = {
      {311, 40, 311, 40},  // the border between gapless off and on
      {143, 40, 143, 40},  // the left edge of gapless off
      {200, 0, 200, 0},    // the top edge of the first row
      {200, 80, 200, 80},  // the border between the first two rows
      {60, 40, 60, 40},    // the gapless icon cell
      {200, 40, 400, 40},  // started on "off", released on "on"
      {200, 40, 200, 60},  // ...and on the way released inside "off" again would count
  };
  for (size_t i = 0; i + 1 < std::size(cases); ++i) {
    const Case& c = cases[i];
    drag(c.downX, c.downY, c.upX, c.upY);
    EXPECT_EQ(list->getGaplessTime(), 5000) << c.downX << "," << c.downY;
  }
  const Case& moved = cases[std::size(cases) - 1];
  drag(moved.downX, moved.downY, moved.upX, moved.upY);
  EXPECT_EQ(list->getGaplessTime(), 0);
}

TEST_F(DropDownViewTest, AnUpwardSwipeOfMoreThan80PixelsClosesThePanel) {
  list->setGaplessTime(5000);
  drag(200, 140, 200, 60);  // 80 px up: stays; started and ended on different items
  EXPECT_EQ(gSession.mViewZAxis.getToppestItem(), panel.get());
  drag(200, 121, 200, 40);  // 81 px up, ending on "gapless off": closes without a click
  EXPECT_NE(gSession.mViewZAxis.getToppestItem(), panel.get());
  EXPECT_EQ(gSession.mViewZAxis.getBottommestItem(), panel.get());
  EXPECT_EQ(list->getGaplessTime(), 5000);
}

TEST_F(DropDownViewTest, DrawsThePanelOverTheTranslucentScreenBelow) {
  list->setGaplessTime(0);
  runLoop();
  EXPECT_EQ(pixel(133, 40), 0xff858585u);   // between the icon cell and the texts
  EXPECT_EQ(pixel(5, 5), 0xff636363u);      // icon cell
  EXPECT_EQ(pixel(240, 400), 0xff636363u);  // the handle strip
  const uint32_t below = pixel(240, 600);   // black at alpha 200 over the blue screen
  EXPECT_EQ(below & 0xffff00u, 0u);
  EXPECT_NEAR(static_cast<int>(below & 0xff), 55, 2);
  // The choice in force is written in black, the others in white.
  const Rect off(143, 0, 311, 80), on(312, 0, 480, 80);
  EXPECT_GT(countColour(off, 0x000000), 20);
  EXPECT_EQ(countColour(off, 0xffffff), 0);
  EXPECT_GT(countColour(on, 0xffffff), 20);
}

}  // namespace
}  // namespace zelio
