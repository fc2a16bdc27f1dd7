// The now-playing screen in the whole player: a card inserted and scanned as a listener does
// it, then its tracks played by touch and keys through the real media engine (null sink,
// real time), checked on the presented frame and the engine's position.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "../../../../base/view/drawing/image_session.h"
#include "Corpus.h"
#include "PlayerFixture.h"
#include "party/KernelListener.h"
#include "player/shell/Player.h"
#include "player/widgets/TextView.h"
#include "player/screens/coverView.h"
#include "player/library/mediaprovider.h"
#include "player/screens/SDInsertView.h"
#include "player/screens/myMusiceFrameView.h"
#include "player/screens/settingsFrameView.h"
#include "player/screens/playingView.h"
#include "player/playback/playlist.h"
#include "party/Session.h"
#include "view/Button.h"
#include "view/StaticView.h"
#include "view/Trackbar.h"

namespace zelio {
namespace {

using Clock = std::chrono::steady_clock;

std::string narrow(const WCHAR* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out += static_cast<char>(*text);
  return out;
}

std::string shownText(const TextView* view) { return narrow(view->iText); }

// Centres of the transport buttons on the screen.
constexpr int kPlayX = 240, kPlayY = 748;
constexpr int kNextX = 391, kNextY = 744;
constexpr int kPrevX = 88, kPrevY = 744;
// The yes button of the card question (a 416 x 300 box at (32, 200)).
constexpr int kQuestionYesX = 32 + 100, kQuestionButtonY = 200 + 300 - 40;

class NowPlayingPlayerTest : public test::PlayerTest {
 protected:
  void SetUp() override {
    setenv("ZELIO_AUDIO_SINK", "null", 1);
    setenv("ZELIO_AUDIO_SPEED", "1", 1);
    PlayerTest::SetUp();
  }

  static PlayingView& screen() { return *gPlayer.mPlayingView; }
  static std::string title() { return narrow(screen().mMusicName->getTitle()); }
  static int position() { return gPlaylist->getCurrentPosition(); }

  // Card 2 with `files` (written by `make`), inserted after start-up, the question answered
  // yes, scanned; then the playing list holds the card's tracks by path.
  void startWithCard(const std::function<void(const std::string& card)>& make) {
    setNote("system_language_id", 0);
    start();
    ASSERT_TRUE(pumpUntilIdle());
    const std::string card = insertCard(2);
    make(card);
    deviceEvent(DBT_SDCARD_ARRIVAL, cardEventValue(2));
    ASSERT_TRUE(pumpUntil([] { return gPlayer.mSDInsertView != nullptr; }));
    ASSERT_TRUE(pumpUntilIdle());
    tap(kQuestionYesX, kQuestionButtonY);
    ASSERT_TRUE(pumpUntilIdle());
    gmediaprovider.waitForScanners();
    ASSERT_TRUE(pumpUntilIdle());
    ArrayMediaInfo tracks;
    gmediaprovider.queryMusicArray(" order by path, cuestart", &tracks);
    ASSERT_GT(tracks.getCount(), 0);
    gPlaylist->clearAllSong();
    gPlaylist->addArrayItem(tracks);
    gPlaylist->moveToPosition(0);
    gPlayer.showPlayingView();
    ASSERT_TRUE(pumpUntilIdle());
  }
  static void album(const std::string& card) {
    ASSERT_TRUE(corpus::makeDirs(card + "/album"));
    const char* titles[] = {"First", "Second", "Third"};
    for (int i = 0; i < 3; ++i) {
      const std::string path = card + "/album/0" + std::to_string(i + 1) + ".flac";
      ASSERT_TRUE(corpus::makeFormat(path, "flac24", 12.0,
                                     {{"title", titles[i]}, {"artist", "Artist"}, {"album", "Album"}}));
    }
  }
  bool waitPlaying() {
    return pumpUntil([] { return gPlaylist->isPlaying() == 1 && position() > 0; }, 10000);
  }
};

TEST_F(NowPlayingPlayerTest, ButtonsAndKeysPlayPauseSkipAndRestart) {
  ASSERT_NO_FATAL_FAILURE(startWithCard(album));
  EXPECT_EQ(title(), "First");
  tap(kPlayX, kPlayY);
  ASSERT_TRUE(waitPlaying());
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(shownText(screen().mAudioInfo), "24bit / 96.0khz");
  EXPECT_EQ(narrow(screen().mArtistNameStatic->getTitle()), "Artist");
  EXPECT_EQ(shownText(screen().mDurtionText), "00:12");
  const test::Match pause = test::matchInFrame(test::loadResourceImage(2105), 190, 698);
  EXPECT_EQ(pause.matching, pause.opaque);

  // The seek bar and the elapsed time follow the engine.
  ASSERT_TRUE(pumpUntil([] { return position() > 2100; }, 5000));
  pumpFor(600);
  EXPECT_GE(screen().mPlayingTrackbar->getPosition(), 2);
  EXPECT_NE(shownText(screen().mTimeText), "00:00");

  tap(kNextX, kNextY);
  ASSERT_TRUE(pumpUntil([] { return title() == "Second"; }));
  key(162);
  ASSERT_TRUE(pumpUntil([] { return title() == "Third"; }));
  ASSERT_TRUE(waitPlaying());
  key(160);  // early in the track: the previous one
  ASSERT_TRUE(pumpUntil([] { return title() == "Second"; }));
  ASSERT_TRUE(waitPlaying());

  // Six seconds in, previous starts the track again.
  ASSERT_TRUE(pumpUntil([] { return position() > 6000; }, 10000));
  tap(kPrevX, kPrevY);
  ASSERT_TRUE(pumpUntil([] { return position() < 3000; }));
  EXPECT_EQ(title(), "Second");
  EXPECT_EQ(gPlaylist->mCurrent, 1);

  key(161);
  ASSERT_TRUE(pumpUntil([] { return gPlaylist->isPlaying() == 0; }));
  ASSERT_TRUE(pumpUntilIdle());
  const test::Match play = test::matchInFrame(test::loadResourceImage(2097), 190, 698);
  EXPECT_EQ(play.matching, play.opaque);
  tap(kPlayX, kPlayY);
  ASSERT_TRUE(waitPlaying());
  EXPECT_EQ(gPlaylist->mCurrent, 1);
}

TEST_F(NowPlayingPlayerTest, HoldingNextOnScreenFastForwardsWithoutSkipping) {
  ASSERT_NO_FATAL_FAILURE(startWithCard(album));
  tap(kPlayX, kPlayY);
  ASSERT_TRUE(waitPlaying());
  const auto pressed = Clock::now();
  const int before = position();
  touch(kNextX, kNextY, true);
  pumpFor(1300);
  touch(kNextX, kNextY, false);
  ASSERT_TRUE(pumpUntilIdle());
  const int elapsed = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed).count());
  EXPECT_EQ(title(), "First");
  EXPECT_EQ(gPlaylist->mCurrent, 0);
  // At least one 3 s step beyond the time that passed.
  EXPECT_GE(position() - before, elapsed + 2500) << before << " " << position();
  EXPECT_FALSE(screen().mShowTimeText->isShown());
}

TEST_F(NowPlayingPlayerTest, HeadphonesPulledWhilePlayingPause) {
  ASSERT_NO_FATAL_FAILURE(startWithCard(album));
  writeFile("/sys/class/switch/h2w/state", "1\n");
  deviceEvent(DBT_CHANGE_HEADSET, 1);
  tap(kPlayX, kPlayY);
  ASSERT_TRUE(waitPlaying());
  writeFile("/sys/class/switch/h2w/state", "0\n");
  deviceEvent(DBT_CHANGE_HEADSET, 0);
  ASSERT_TRUE(pumpUntil([] { return gPlaylist->isPlaying() == 0; }));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(gPlaylist->inPause, 1);
  EXPECT_EQ(screen().mPlayButton->mNormalImageId, 2097);
}

// Sideways strokes on the cover open the settings menu (to the left) and the library menu
// (to the right, also a short fast flick); a tap opens the overlay.
TEST_F(NowPlayingPlayerTest, SwipesOnTheCoverOpenTheMenus) {
  ASSERT_NO_FATAL_FAILURE(startWithCard(album));
  struct Case {
    const char* what;
    int fromX, toX, steps;
    bool settings;  // else the library menu
  };
  const Case cases[] = {
      {"100 px to the left", 300, 200, 5, true},
      {"fast short flick to the right", 200, 240, 1, false},
      {"100 px to the right", 150, 250, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drag(c.fromX, 300, c.toX, 300, c.steps);
    ASSERT_TRUE(pumpUntilIdle());
    View* menu = c.settings ? static_cast<View*>(gPlayer.mSettingsFrameView)
                            : static_cast<View*>(gPlayer.mMyMusiceFrameView);
    ASSERT_NE(menu, nullptr);
    View* top = gSession.mViewZAxis.findToppestFullView();
    EXPECT_TRUE(top == menu || gSession.mViewZAxis.isSelfOrSub(top, menu)) << top;
    EXPECT_EQ(screen().mCoverclick, 0);
    gPlayer.showPlayingView();
    ASSERT_TRUE(pumpUntilIdle());
  }
  tap(240, 300);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(screen().mCoverclick, 1);
  EXPECT_TRUE(screen().mPlaylistAddButton->isShown());
  EXPECT_EQ(gSession.mViewZAxis.findToppestFullView(), gPlayer.mPlayingView);
}

// A CUE track has no end-of-stream: the screen's timer moves on once its end mark passed.
TEST_F(NowPlayingPlayerTest, CueTrackAdvancesAtItsEndMark) {
  ASSERT_NO_FATAL_FAILURE(startWithCard([](const std::string& card) {
    ASSERT_TRUE(corpus::makeDirs(card + "/live"));
    ASSERT_TRUE(corpus::makeFormat(card + "/live/live.flac", "flac16", 12.0));
    ASSERT_TRUE(corpus::writeFile(
        card + "/live/live.cue",
        "TITLE \"Live\"\r\n  TRACK 01 AUDIO\r\n    TITLE \"Opening\"\r\n    INDEX 01 00:00:00\r\n"
        "  TRACK 02 AUDIO\r\n    TITLE \"Closing\"\r\n    INDEX 01 00:04:00\r\n"));
  }));
  ASSERT_EQ(gPlaylist->getCount(), 2);
  const mediainfo& first = *gPlaylist->getItem(0);
  ASSERT_EQ(first.isCue, 1);
  const int endMark = first.cueStart + first.duration;
  EXPECT_EQ(title(), "Opening");
  tap(kPlayX, kPlayY);
  ASSERT_TRUE(waitPlaying());
  ASSERT_TRUE(pumpUntil([&] { return position() > endMark; }, 10000));
  const auto passed = Clock::now();
  ASSERT_TRUE(pumpUntil([] { return gPlaylist->mCurrent == 1; }, 2000));
  const auto late =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - passed).count();
  EXPECT_LE(late, 1000);  // one 500 ms tick, and the loop of a loaded machine
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(title(), "Closing");
  EXPECT_EQ(shownText(screen().mMusicCount), "2/2");
}

// The cover of a track with a picture in its tags, and of one whose folder picture is gone.
TEST_F(NowPlayingPlayerTest, CoversOfTheScannedTracks) {
  ASSERT_NO_FATAL_FAILURE(startWithCard([](const std::string& card) {
    ASSERT_TRUE(corpus::makeDirs(card + "/a"));
    ASSERT_TRUE(corpus::makePicture(card + "/a/.art.png", 64, 64, "lime"));
    ASSERT_TRUE(corpus::makeMp3WithCover(card + "/a/1.mp3", card + "/a/.art.png"));
    ASSERT_TRUE(corpus::makeDirs(card + "/b"));
    ASSERT_TRUE(corpus::makePicture(card + "/b/cover.jpg", 64, 64, "blue"));
    ASSERT_TRUE(corpus::makeFormat(card + "/b/2.mp3", "mp3"));
  }));
  ASSERT_EQ(gPlaylist->getCount(), 2);
  const uint32_t green = pixel(240, 300) & 0xFFFFFF;
  EXPECT_LT(green & 0xFF0000, 0x200000u) << std::hex << green;
  EXPECT_GT(green & 0x00FF00, 0x00D000u) << std::hex << green;

  // The second track's folder picture went away after the scan.
  ASSERT_EQ(std::remove((cardFolder(2) + "/b/cover.jpg").c_str()), 0);
  gPlaylist->moveToPosition(1);
  screen().onActivate();
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(screen().mCoverView->mMSkBitmap, nullptr);
  const test::Match cover = test::matchInFrame(test::loadResourceImage(2310), 0, 0);
  EXPECT_GT(cover.matching, cover.opaque * 9 / 10);
}

}  // namespace
}  // namespace zelio
