// Browsing through the application shell: the pull-down panel, the library and settings
// menus and their lists, on a fresh copy of the device image with a recording engine.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "../../PlaybackFakes.h"
#include "PlayerFixture.h"
#include "party/Session.h"
#include "player/screens/LibraryPlay.h"
#include "player/shell/Player.h"
#include "player/screens/dropDownView.h"
#include "player/screens/mediaView.h"
#include "player/screens/myMusiceFrameView.h"
#include "player/screens/optionView.h"
#include "player/screens/playingView.h"
#include "player/playback/playlist.h"
#include "player/screens/settingsFrameView.h"
#include "player/screens/usbView.h"
#include "view/Trackbar.h"

namespace zelio {
namespace {

// The fake engine is declared before the swap that holds its address, so the swap is destroyed
// first even if a test ends early.
class BrowseShellTest : public test::PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // The swap comes before start(), so that playback set up while the application starts already
    // meets the fake engine.
    swap = std::make_unique<test::PlayerSwap>(&engine);
    setNote("system_language_id", 0);
    start();
    ASSERT_TRUE(pumpUntilIdle());
  }
  void TearDown() override {
    // The application goes down while the fake engine is still swapped in; resetting the swap
    // first would leave it running on another engine.
    PlayerTest::TearDown();
    swap.reset();
  }
  // top() gives the uppermost view, the pull-down panel included, while topScreen() looks for the
  // uppermost full view. A test of the panel needs the first, a test of the screen the second.
  static View* top() { return gSession.mViewZAxis.getToppestView(); }
  static View* topScreen() { return gSession.mViewZAxis.findToppestFullView(); }
  void addTracks(int count) {
    ::mkdir(hostPath("/mnt/firstsd/t").c_str(), 0755);
    // Numbering from 100 keeps the names equally long, so text order and numeric order agree. The
    // rows go straight into the library without a scan, which is why the file content does not
    // matter.
    for (int i = 0; i < count; ++i) {
      const std::string path = "/mnt/firstsd/t/" + std::to_string(100 + i) + ".flac";
      writeFile(path, "not really audio");
      mediainfo info = test::track(-1, path);
      gmediaprovider.insert("music", &info);
      freeMediaInfo(info);
    }
  }

  test::FakePlayer engine;
  std::unique_ptr<test::PlayerSwap> swap;
};

TEST_F(BrowseShellTest, ThePanelComesDownFromTheTopEdgeAndGoesUpAt81Pixels) {
  drag(240, 30, 240, 90);
  ASSERT_TRUE(pumpUntilIdle());
  ASSERT_NE(gPlayer.mDropDownView, nullptr);
  EXPECT_EQ(top(), gPlayer.mDropDownView);
  drag(240, 300, 240, 220);  // 80 pixels up: stays
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(top(), gPlayer.mDropDownView);
  // From 300 to 219 is 81 pixels, one more than the stroke above that left the panel open.
  drag(240, 300, 240, 219);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_NE(top(), gPlayer.mDropDownView);
  EXPECT_EQ(topScreen(), gPlayer.mPlayingView);
}

TEST_F(BrowseShellTest, RandomChosenOnThePanelShowsOnTheNowPlayingScreen) {
  drag(240, 30, 240, 90);
  ASSERT_TRUE(pumpUntilIdle());
  tap(300, 360);
  ASSERT_TRUE(pumpUntilIdle());
  // The playlist holds the mode and the now-playing screen keeps its own copy, so one tap has to
  // reach both.
  EXPECT_EQ(gPlaylist->getPlayMode(), MODE_PLAY_RANDOM);
  EXPECT_EQ(gPlayer.mPlayingView->mPlayMode, MODE_PLAY_RANDOM);
}

TEST_F(BrowseShellTest, UsbModeTwoOnThePanelStopsPlaybackAndOpensTheUsbScreen) {
  addTracks(2);
  ArrayMediaInfo tracks;
  gmediaprovider.queryMusicArray(" order by _id", &tracks);
  playTracks(tracks, *tracks.getMediaInfo(0));
  // Without this check the later 0 would also be met if playback had never begun.
  ASSERT_EQ(gPlaylist->isPlaying(), 1);
  drag(240, 30, 240, 90);
  ASSERT_TRUE(pumpUntilIdle());
  tap(310, 120);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(gPlayer.mDeviceManager.getUSBComputerConnectionMode(), USB_COMPUTER_CONNECTION_AS_AUDIO);
  EXPECT_EQ(gPlaylist->isPlaying(), 0);
  EXPECT_EQ(topScreen(), gPlayer.mUSBView);
}

TEST_F(BrowseShellTest, TheLibraryMenuOpensAllTracksAndATapPlaysThem) {
  // 31 is the smallest count at which the fast-move bar appears; with 30 it stays hidden.
  addTracks(31);
  gPlayer.showMyMusiceFrameView();
  ASSERT_TRUE(pumpUntilIdle());
  ASSERT_EQ(topScreen(), gPlayer.mMyMusiceFrameView);
  // The tile's corner is at 19, 254 and its sides are 217 long, so adding 108 lands in its middle.
  tap(19 + 108, 254 + 108);  // all music
  ASSERT_TRUE(pumpUntilIdle());
  MediaView* browser = gPlayer.mMyMusiceFrameView->mMeidaView;
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->mMode, MEDIA_MUSIC_ALL_MUSIC);
  EXPECT_EQ(browser->mListView->getItemCount(), 31);
  EXPECT_TRUE(browser->mFastMoveTrackbar->isShown());
  // Below the 72-pixel title bar each row takes 110 pixels. The second row runs from 182 to 292,
  // and 72 + 110 + 55 = 237 is its middle.
  tap(240, 72 + 110 + 55);  // the second row
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(gPlaylist->getCount(), 31);
  // The index counts from 0, so the second row is 1.
  EXPECT_EQ(gPlaylist->mCurrent, 1);
  EXPECT_EQ(topScreen(), gPlayer.mPlayingView);

  gPlayer.showMyMusiceFrameView();  // back to the library: the browser is shown again
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(topScreen(), browser);
  tap(30, 36);  // back: the browser closes, the menu comes back
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(gPlayer.mMyMusiceFrameView->mMeidaView, nullptr);
  EXPECT_EQ(topScreen(), gPlayer.mMyMusiceFrameView);
  tap(40, 40);  // the back corner returns to the now-playing screen
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(topScreen(), gPlayer.mPlayingView);
}

TEST_F(BrowseShellTest, TheSettingsMenuChangesASettingThroughItsList) {
  gPlayer.showSettingsFrameView();
  ASSERT_TRUE(pumpUntilIdle());
  ASSERT_EQ(topScreen(), gPlayer.mSettingsFrameView);
  tap(169 + 71, 254 + 108);  // gapless
  ASSERT_TRUE(pumpUntilIdle());
  OptionView* options = gPlayer.mSettingsFrameView->mOptionView;
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->mHead, &gaplessHead);
  // Row 0 is an empty row and "off" is row 1, so "on" is row 2, whose middle is at 72 + 220 + 55 =
  // 347.
  tap(240, 72 + 2 * 110 + 55);  // "on"
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(gPlaylist->getGaplessTime(), 5000);
  tap(30, 36);  // back at the top level closes the list
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(gPlayer.mSettingsFrameView->mOptionView, nullptr);
  EXPECT_EQ(topScreen(), gPlayer.mSettingsFrameView);
}

}  // namespace
}  // namespace zelio
