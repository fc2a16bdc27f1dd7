/*
 * Drives the equaliser and balance screens without a real engine: commands and slider
 * notifications go straight to the views, and the outcome is read from their fields, the settings
 * store, the notes, the recorded engine calls and the drawn pixels. The fixture swaps in a fake
 * engine and points gPlaylist at a list over a fake host before a view is opened. Setting row 6
 * holds whether the equaliser is on, row 5 the chosen preset.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../../../../base/view/control_test_loop.h"
#include "../../../../base/view/drawing/image_session.h"
#include "../../PlaybackFakes.h"
#include "player/shell/Player.h"
#include "player/device/SettingProvider.h"
#include "player/screens/balanceView.h"
#include "player/screens/coverView.h"
#include "player/screens/eqView.h"
#include "player/playback/playlist.h"
#include "view/Button.h"
#include "view/Trackbar.h"

namespace zelio {
namespace {

class SoundScreensTest : public test::ControlLoopTest {
 protected:
  void SetUp() override {
    ControlLoopTest::SetUp();
    test::openImageSession();
    makeDir("/data");
    makeDir("/sys/class/codec");
    gSettingProvider.initialize();
    swap = std::make_unique<test::PlayerSwap>(&engine);
    list = std::make_unique<Playlist>(&host);
    gPlaylist = list.get();
    makeDir("/data/zelio");
    party->mNote.initialize();
    engine.calls.clear();  // what making the playing list asked
  }
  // The global pointer is cleared before its list goes, and the list goes while the fake engine is
  // still swapped in; another order would leave one of them pointing at something destroyed.
  void TearDown() override {
    gPlaylist = nullptr;
    list.reset();
    swap.reset();
    gSettingProvider.uninitialize();
    ControlLoopTest::TearDown();
  }
  std::unique_ptr<EqView> openEq() {
    const Rect screenRect(0, 0, 480, 800);
    auto eq = std::make_unique<EqView>(L"EQ", nullptr, &screenRect, VS_FULLSCREEN);
    eq->onCreate();
    return eq;
  }
  // The sliders run upside down, so a level is stored as its negative: level 5 is position -5. The
  // position must be set before the notification that reports it.
  static void moveBand(EqView& eq, int band, int level) {
    eq.mTrackbar[band]->setPosition(-level);
    eq.onNotify(eq.mTrackbar[band], Trackbar::kNotifyChanging, 0);
  }
  // Starts at -1, so a row the query leaves unfilled cannot pass for an off switch or preset 0.
  static int setting(int row) {
    int value = -1;
    gSettingProvider.query(row, value);
    return value;
  }

  test::FakePlayer engine;
  test::FakeHost host;
  std::unique_ptr<test::PlayerSwap> swap;
  std::unique_ptr<Playlist> list;
};

TEST_F(SoundScreensTest, WithTheEqualiserOffPresetsResetAndSlidersDoNothing) {
  gSettingProvider.update(6, 0);
  auto eq = openEq();
  ASSERT_EQ(eq->mEqOpen, 0);
  const int before = eq->mCurrentMode;
  eq->onCommand(EQ_ROCK, 0, nullptr);
  eq->onCommand(FUN_RESET, 0, nullptr);
  EXPECT_EQ(eq->mCurrentMode, before);
  for (Trackbar* slider : eq->mTrackbar) EXPECT_EQ(slider->mEnable, 0);
  EXPECT_TRUE(eq->mCoverView->isShown());
  EXPECT_TRUE(engine.calls.empty());

  // FUN_OFF toggles: from off it switches on here, while in the line-out test below the same
  // command switches off.
  eq->onCommand(FUN_OFF, 0, nullptr);  // on again
  EXPECT_EQ(eq->mEqOpen, 1);
  EXPECT_EQ(setting(6), 1);
  for (Trackbar* slider : eq->mTrackbar) EXPECT_EQ(slider->mEnable, 1);
  EXPECT_FALSE(eq->mCoverView->isShown());
  EXPECT_TRUE(engine.called("eq on"));
  runLoop();
}

TEST_F(SoundScreensTest, ABandMovedOnAPresetIsKeptAndResetBringsBackTheFactoryLevel) {
  gSettingProvider.update(6, 1);
  {
    // The first screen is destroyed before the second opens, so the level 5 found there can only
    // come from the store.
    auto eq = openEq();
    eq->onCommand(EQ_CLASSIC, 0, nullptr);
    ASSERT_EQ(eq->mCurrentMode, EQ_CLASSIC);
    EXPECT_EQ(eq->mCurrentValue[0], EqValue[EQ_CLASSIC][0]);
    moveBand(*eq, 0, 5);
    EXPECT_TRUE(engine.called("band 0=5"));
    eq->onCommand(EQ_POP, 0, nullptr);
  }
  auto eq = openEq();
  EXPECT_EQ(eq->mCurrentMode, EQ_POP);
  eq->onCommand(EQ_CLASSIC, 0, nullptr);
  EXPECT_EQ(eq->mCurrentValue[0], 5);
  EXPECT_EQ(eq->mTrackbar[0]->getPosition(), -5);  // the top of a slider is +12
  eq->onCommand(FUN_RESET, 0, nullptr);
  EXPECT_EQ(eq->mCurrentValue[0], 3);
  // The edit went to the stored copy; the factory table itself still holds 3.
  EXPECT_EQ(EqValue[EQ_CLASSIC][0], 3);
}

TEST_F(SoundScreensTest, WithLineOutEveryChangeIsStoredButTheEngineHearsNothing) {
  gSettingProvider.update(6, 1);
  host.headset = 2;
  auto eq = openEq();
  eq->onCommand(EQ_DANCE, 0, nullptr);
  moveBand(*eq, 9, -7);
  eq->onCommand(FUN_OFF, 0, nullptr);
  EXPECT_EQ(setting(5), EQ_DANCE);
  EXPECT_EQ(setting(6), 0);
  int stored[kEqBandCount] = {};
  gSettingProvider.EqQuery(EQ_DANCE, stored);
  EXPECT_EQ(stored[9], -7);
  // The message is evaluated only when the check fails, and then there is a first call to show.
  EXPECT_TRUE(engine.calls.empty()) << engine.calls.front();
}

TEST_F(SoundScreensTest, BalanceValueColoursAndThumbImages) {
  struct Case {
    int position;
    uint32_t colour;
    int thumb;
  };
  const Case cases[] = {{-10, 0xFFAA00, 1976}, {10, 0x0000FF, 1986}, {0, 0xFFFFFF, 1975}};
  const Rect screenRect(0, 0, 480, 800);
  for (const Case& c : cases) {
    // Set before onCreate, which has to bring the slider to the stored balance.
    gPlayer.mDeviceManager.setLRBalance(c.position);
    BalanceView balance(L"Balance", nullptr, &screenRect, VS_FULLSCREEN);
    balance.onCreate();
    EXPECT_EQ(balance.mTrackbar->getPosition(), c.position);
    runLoop();
    int coloured = 0;
    for (int y = 178; y < 286; ++y) {
      for (int x = 0; x < 480; ++x) coloured += (pixel(x, y) & 0xffffff) == c.colour ? 1 : 0;
    }
    EXPECT_GT(coloured, 100) << c.position;
    EXPECT_EQ(balanceThumbImage(c.position), c.thumb);
  }
  EXPECT_EQ(balanceThumbImage(-1), 1977);
  EXPECT_EQ(balanceThumbImage(-2), 1977);
  EXPECT_EQ(balanceThumbImage(1), 1985);
}

TEST_F(SoundScreensTest, MovingTheBalanceStoresIt) {
  const Rect screenRect(0, 0, 480, 800);
  BalanceView balance(L"Balance", nullptr, &screenRect, VS_FULLSCREEN);
  balance.mTrackbar->setPosition(-4);
  balance.onNotify(balance.mTrackbar, Trackbar::kNotifyChanging, 0);
  EXPECT_EQ(gPlayer.mDeviceManager.getLRBalance(), -4);
  // Starts at 0, so the -4 must come from the note.
  int note = 0;
  ASSERT_NE(party->getNoteVariable("system_lr_balance", note), 0);
  EXPECT_EQ(note, -4);
}

}  // namespace
}  // namespace zelio
