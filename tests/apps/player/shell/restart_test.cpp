// Power-off and the next start: the playing list, its current track and the position come
// back; a power-off in the middle of a scan leaves a library the next start can use.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Corpus.h"
#include "LogCapture.h"
#include "PlayerFixture.h"
#include "party/MessageQueue.h"
#include "party/Session.h"
#include "player/shell/Player.h"
#include "player/library/mediaprovider.h"
#include "player/screens/playingView.h"
#include "player/playback/playlist.h"

namespace zelio {
namespace {

class RestartTest : public test::PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    setNote("system_language_id", 0);
    insertCard(2);
  }
  void powerOffByMessage() {
    gMessageQueue.post(nullptr, VM_POWEROFF, 0, 0);
    ASSERT_TRUE(pumpUntilIdle(15000));
    ASSERT_EQ(powerRequests(), "-p\n");
  }
};

TEST_F(RestartTest, TheNextStartRestoresTheListTheTrackAndItsPosition) {
  // Six tracks in the library, three of them in the list: the list keeps its order.
  for (const char* name : {"1.wav", "2.wav", "3.wav", "4.wav", "5.wav", "6.wav"}) {
    ASSERT_TRUE(corpus::makeFormat(cardFolder(2) + "/album/" + name, "wav16", 20.0));
  }
  start();
  ASSERT_TRUE(pumpUntilIdle());
  scanCard(2);
  ArrayMediaInfo library;
  gmediaprovider.queryMusicArray("order by path desc limit 3", &library);
  gPlaylist->clearAllSong();
  gPlaylist->addArrayItem(library);  // 6, 5, 4
  gPlaylist->moveToPosition(1);
  gPlaylist->startPlay();
  // Seek once the output runs, and go on once it plays on from the new place.
  ASSERT_TRUE(pumpUntil([] { return gPlaylist->getCurrentPosition() > 300; }));
  gPlaylist->seekTo(7000);
  ASSERT_TRUE(pumpUntil([] { return gPlaylist->getCurrentPosition() >= 7300; }));
  const std::string md5 = gPlaylist->getItem(1)->md5;

  int saved = -1;  // the place the power-off stored (how far past 7300 depends on the pace)
  {
    test::LogCapture log;
    powerOffByMessage();
    for (const test::LogCapture::Line& line : log.lines()) {
      const size_t at = line.text.find("updateAddTime value=");
      if (at != std::string::npos) saved = std::atoi(line.text.c_str() + at + 20);
    }
  }
  restart();
  ASSERT_TRUE(pumpUntilIdle());
  ASSERT_EQ(gPlaylist->getCount(), 3);
  EXPECT_EQ(std::string(gPlaylist->getItem(0)->path), "/mnt/external_sd/album/6.wav");
  EXPECT_EQ(std::string(gPlaylist->getItem(2)->path), "/mnt/external_sd/album/4.wav");
  EXPECT_EQ(gPlaylist->mCurrent, 1);
  EXPECT_EQ(std::string(gPlaylist->getItem(1)->md5), md5);
  EXPECT_GE(saved, 7300);
  EXPECT_EQ(gPlaylist->getItem(1)->add_time, saved);
  EXPECT_EQ(gSession.mViewZAxis.findToppestFullView(), gPlayer.mPlayingView);
}

TEST_F(RestartTest, APowerOffDuringAScanStopsItAndTheNextStartHasAConsistentLibrary) {
  const int files = corpus::makeLibrary(cardFolder(2) + "/many", 400, 20);
  ASSERT_GT(files, 100);
  start();
  ASSERT_TRUE(pumpUntilIdle());
  gmediaprovider.externVolumeScanner("/mnt/external_sd");
  // Into its file loop (a stop asked before the loop starts is not kept by the scanner).
  ASSERT_TRUE(pumpUntil(
      [] { return gmediaprovider.mediaCanStop() && gmediaprovider.queryMusicNum() > 0; }));
  test::LogCapture log;
  powerOffByMessage();
  EXPECT_TRUE(log.contains("stopMediaScanner"));
  EXPECT_FALSE(gmediaprovider.mediaCanStop()) << "the scan ended before the shutdown";
  const int rows = gmediaprovider.queryMusicNum();
  EXPECT_LT(rows, files);

  restart();
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(gmediaprovider.queryMusicNum(), rows);
  // Every row is one whole record of a file that exists on the card.
  ArrayMediaInfo all;
  gmediaprovider.queryMusicArray("", &all);
  for (int i = 0; i < all.getCount(); ++i) {
    const mediainfo* row = all.getMediaInfo(i);
    ASSERT_NE(row->path, nullptr);
    ASSERT_NE(row->md5, nullptr);
    EXPECT_TRUE(std::string(row->path).starts_with("/mnt/external_sd/many/")) << row->path;
  }
  // A new scan of the card completes the library.
  scanCard(2);
  EXPECT_EQ(gmediaprovider.queryMusicNum(), files);
}

}  // namespace
}  // namespace zelio
