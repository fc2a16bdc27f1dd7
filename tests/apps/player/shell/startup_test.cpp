// The start-up sequence on a fresh copy of the device image: the first start asks for the
// language, a stored language goes straight to the now-playing screen, garbage notes fall
// back to the defaults.

#include <gtest/gtest.h>

#include "player/screens/LanguageSelectedView.h"
#include "../../../base/view/drawing/image_session.h"
#include "LogCapture.h"
#include "player/shell/Player.h"
#include "PlayerFixture.h"
#include "party/Session.h"
#include "player/screens/playingView.h"
#include "player/playback/playlist.h"
#include "view/ListView.h"

namespace zelio {
namespace {

// Runs the start-up against notes prepared beforehand and checks which screen ends on top, which
// language and wallpaper are in use, and what was written back to the notes. Notes must be set
// before start(), which reads them. A missing language note leads to the language list, while a
// stored one, even an invalid one, leads to the now-playing screen. restart() repeats the start-up
// with the notes the previous run left.
class StartupTest : public test::PlayerTest {
 protected:
  static View* topScreen() { return gSession.mViewZAxis.findToppestFullView(); }
};

TEST_F(StartupTest, FirstStartShowsTheLanguageListAndAPickGoesToNowPlaying) {
  start();
  ASSERT_TRUE(pumpUntilIdle());
  ASSERT_NE(gPlayer.mLanguageSelectedView, nullptr);
  EXPECT_EQ(topScreen(), gPlayer.mLanguageSelectedView);
  // Language 0 is already in use while the list is showing, before anything has been picked.
  EXPECT_EQ(gPlayer.getLangId(), 0);
  EXPECT_EQ(gPlayer.WallPaperID, WALLPAPER_DEFAULT);
  EXPECT_EQ(note("system_wallper_id"), WALLPAPER_DEFAULT);
  EXPECT_EQ(gSession.mViewZAxis.getFocus(), gPlayer.mLanguageSelectedView);
  ASSERT_NE(gPlaylist, nullptr);
  EXPECT_EQ(gPlayer.mLanguageSelectedView->mListView->getItemCount(), 14);

  // Row 2 (Traditional Chinese) lies at 72 + 2 * 110 .. 72 + 3 * 110.
  tap(240, 72 + 2 * 110 + 55);
  // The second operand rules out a false match: if no full view were on top and mPlayingView were
  // still null, the two null pointers would compare equal. The tap above lands at y = 347, the
  // middle of the row from 292 to 402.
  ASSERT_TRUE(pumpUntil([] { return topScreen() == gPlayer.mPlayingView && topScreen(); }));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(gPlayer.getLangId(), 2);
  EXPECT_EQ(note("system_language_id"), 2);
  EXPECT_EQ(gSession.mViewZAxis.getFocus(), gPlayer.mPlayingView);
  // Nothing to play yet: the default cover below the status bar, string 92 as the title.
  const test::ResourceImage cover = test::loadResourceImage(2310);
  ASSERT_GT(cover.width, 0);
  const test::Match shown = test::matchInFrame(cover, 0, 0);
  // Over 80 percent of the cover's opaque pixels must match rather than all of them, because the
  // status bar is drawn over part of it. With 1000 opaque pixels, 801 would pass.
  EXPECT_GT(shown.matching, shown.opaque * 8 / 10);
  // Counts pixels of exactly 0xC0C0C0 in the title's band; blended glyph edges have other values
  // and do not count, so the threshold of 30 is low.
  int title = 0;
  for (int y = 495; y < 545; ++y) {
    for (int x = 8; x < 478; ++x) title += (pixel(x, y) & 0xFFFFFF) == 0xC0C0C0 ? 1 : 0;
  }
  EXPECT_GT(title, 30);
}

TEST_F(StartupTest, PoweredOffAtTheLanguageListWithoutAChoiceAsksAgain) {
  start();
  ASSERT_TRUE(pumpUntilIdle());
  ASSERT_EQ(topScreen(), gPlayer.mLanguageSelectedView);
  // -1 is what the note reads when no language is stored, which keeps it distinct from a chosen
  // language 0.
  EXPECT_EQ(note("system_language_id"), -1);  // language 0 is used, not stored
  restart();
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(topScreen(), gPlayer.mLanguageSelectedView);
  EXPECT_EQ(gPlayer.getLangId(), 0);
  EXPECT_EQ(note("system_language_id"), -1);
}

TEST_F(StartupTest, TheBackButtonOfTheLanguageListChoosesLanguageZero) {
  start();
  ASSERT_TRUE(pumpUntilIdle());
  // The tap falls in the 72-pixel title bar above the list. Going back counts as a choice and
  // stores 0, whereas powering off at the list stores nothing.
  tap(30, 36);
  ASSERT_TRUE(pumpUntil([] { return topScreen() == gPlayer.mPlayingView && topScreen(); }));
  EXPECT_EQ(note("system_language_id"), 0);
}

TEST_F(StartupTest, AStoredLanguageGoesStraightToNowPlaying) {
  setNote("system_language_id", 5);
  setNote("system_wallper_id", WALLPAPER_GRAPHITE);
  start();
  ASSERT_TRUE(pumpUntilIdle());
  // The list was not left behind under the now-playing screen: the pointer itself is null.
  EXPECT_EQ(gPlayer.mLanguageSelectedView, nullptr);
  EXPECT_EQ(topScreen(), gPlayer.mPlayingView);
  EXPECT_EQ(gPlayer.getLangId(), 5);
  EXPECT_EQ(gPlayer.WallPaperID, WALLPAPER_GRAPHITE);
}

TEST_F(StartupTest, GarbageNotesFallBackToLanguageZeroAndTheDefaultWallpaper) {
  setNote("system_language_id", 99);
  setNote("system_wallper_id", -5);
  // The capture has to exist before start(), since both fallback messages are logged during the
  // start-up.
  test::LogCapture log;
  start();
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(topScreen(), gPlayer.mPlayingView);
  EXPECT_EQ(gPlayer.getLangId(), 0);
  // The replacement is written back as well, so the bad value is gone from the notes for the next
  // start.
  EXPECT_EQ(note("system_language_id"), 0);
  EXPECT_EQ(gPlayer.WallPaperID, WALLPAPER_DEFAULT);
  EXPECT_EQ(note("system_wallper_id"), WALLPAPER_DEFAULT);
  EXPECT_TRUE(log.contains("language id 99 is no interface language, using 0"));
  EXPECT_TRUE(log.contains("wallpaper id -5 is no wallpaper, using 2314"));
}

TEST_F(StartupTest, TheStartUpSequenceRunsInOrder) {
  test::LogCapture log;
  start();
  ASSERT_TRUE(pumpUntilIdle());
  std::vector<std::string> order;
  for (const auto& line : log.lines()) {
    for (const char* step : {"main#####################", "hifiEmpty 12", "MUSIC_TABLE_CREATE",
                             "cursorInit"}) {
      // Lines matching no step are skipped, and a step logged twice is added twice. The comparison
      // below therefore demands that the four steps appear once each as well as in this order.
      if (line.text.find(step) != std::string::npos) order.emplace_back(step);
    }
  }
  const std::vector<std::string> expected{"main#####################", "hifiEmpty 12",
                                          "MUSIC_TABLE_CREATE", "cursorInit"};
  EXPECT_EQ(order, expected);
  EXPECT_NE(readFile("/sys/power/wake_lock").find("zelio"), std::string::npos);
}

}  // namespace
}  // namespace zelio
