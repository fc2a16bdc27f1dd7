// The volume overlay, the card question and the scan progress shown by the real player:
// the start-up on a copy of the image, keys, touches and device events as the input and
// hotplug threads deliver them, the presented frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "../../../../base/view/drawing/image_session.h"
#include "Corpus.h"
#include "LogCapture.h"
#include "PlayerFixture.h"
#include "party/KernelListener.h"
#include "party/MessageQueue.h"
#include "party/Session.h"
#include "player/screens/MediaScannerView.h"
#include "player/shell/Player.h"
#include "player/screens/SDInsertView.h"
#include "player/widgets/TextView.h"
#include "player/library/mediaprovider.h"
#include "player/screens/playingView.h"
#include "player/screens/statusbar.h"
#include "player/screens/volumeView.h"
#include "view/Trackbar.h"

namespace zelio {
namespace {

constexpr uint32_t kVolumeDown = 114;
constexpr uint32_t kVolumeUp = 115;
constexpr int kYesX = 32 + 100;
constexpr int kNoX = 32 + 208 + 100;
constexpr int kButtonY = 200 + 300 - 40;

View* displayed() { return gSession.mViewZAxis.getDisplayingView(); }
int volume() { return gPlayer.mDeviceManager.getVolume(); }

// The bounding box of the white pixels of the presented frame.
Rect whiteInk(const std::vector<uint32_t>& frame) {
  Rect box(480, 800, -1, -1);
  for (int y = 0; y < 800; ++y) {
    for (int x = 0; x < 480; ++x) {
      if ((frame[y * 480 + x] & 0xFFFFFF) != 0xFFFFFF) continue;
      box.set(std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
              std::max(box.bottom, y + 1));
    }
  }
  return box;
}

class PlayerDialogsTest : public test::PlayerTest {
 protected:
  // A card in slot 2 holding `files` short tracks, announced as the hotplug thread does.
  void insertExternalCard(int files) {
    insertCard(2);
    for (int i = 0; i < files; ++i) {
      ASSERT_TRUE(
          corpus::makeFormat(cardFolder(2) + "/album/" + std::to_string(i) + ".flac", "flac16"));
    }
    deviceEvent(DBT_SDCARD_ARRIVAL, cardEventValue(2));
    ASSERT_TRUE(pumpUntil(
        [] { return gPlayer.mSDInsertView != nullptr && displayed() == gPlayer.mSDInsertView; }));
  }
  static int rows(const char* card) {
    ArrayMediaInfo array;
    // Appended rather than operator+: GCC 12 at -O2 warns falsely (-Warray-bounds) there.
    std::string pattern = card;
    pattern += "/%";
    return gmediaprovider.queryMusicArray("where path like ?", &array, {pattern});
  }
  // Handles the answer, waits for a scan it started, then handles the scanner's messages.
  void finishScan() {
    ASSERT_TRUE(pumpUntilIdle());
    gmediaprovider.waitForScanners();
    ASSERT_TRUE(pumpUntilIdle());
  }
  // A short press: the press reaches the focused screen, which may hand the focus to the
  // overlay before the release comes.
  void shortPress(uint32_t code) {
    keyEvent(code, 1);
    ASSERT_TRUE(pumpUntilIdle());
    keyEvent(code, 80);
    ASSERT_TRUE(pumpUntilIdle());
  }
};

TEST_F(PlayerDialogsTest, VolumeKeyShowsTheDialAndHidesTwoSecondsAfterTheLastKey) {
  ASSERT_NO_FATAL_FAILURE(startOnNowPlaying());
  View* const playing = displayed();
  const int before = volume();
  ASSERT_NO_FATAL_FAILURE(shortPress(kVolumeUp));
  ASSERT_NE(gPlayer.mVolumeView, nullptr);
  EXPECT_EQ(displayed(), gPlayer.mVolumeView);
  EXPECT_EQ(volume(), before + 1);
  const test::ResourceImage level =
      test::loadResourceImage(VolumeView::volumeMaskResourceId(volumeIndex(volume())));
  const test::Match match = test::matchInFrame(level, 52, 190);
  EXPECT_GT(match.opaque, 0);
  EXPECT_EQ(match.matching, match.opaque);
  pumpFor(1200);
  ASSERT_NO_FATAL_FAILURE(shortPress(kVolumeDown));  // restarts the overlay's 2 s
  EXPECT_EQ(volume(), before);
  pumpFor(1500);
  EXPECT_EQ(displayed(), gPlayer.mVolumeView) << "hidden before 2 s after the last key";
  ASSERT_TRUE(pumpUntil([playing] { return displayed() == playing; }, 1500));
  // Shown again on the next key, with the overlay reused.
  VolumeView* const overlay = gPlayer.mVolumeView;
  ASSERT_NO_FATAL_FAILURE(shortPress(kVolumeDown));
  EXPECT_EQ(gPlayer.mVolumeView, overlay);
  EXPECT_EQ(displayed(), overlay);
}

TEST_F(PlayerDialogsTest, HeldVolumeUpStepsOneThenPausesThenTwo) {
  ASSERT_NO_FATAL_FAILURE(startOnNowPlaying());
  ASSERT_NO_FATAL_FAILURE(shortPress(kVolumeUp));  // open the overlay
  const int before = volume();
  // Repeats from 300 ms every 100 ms: +1, nothing, then +2 each (and on the release).
  test::LogCapture log;
  holdKey(kVolumeUp, 650);
  EXPECT_TRUE(log.contains("onkeyup  ======keyupOperation 2"));
  EXPECT_GE(volume(), before + 1 + 2 + 2);
}

TEST_F(PlayerDialogsTest, LineOutShowsLineoutAndKeepsTheVolume) {
  ASSERT_NO_FATAL_FAILURE(startOnNowPlaying());
  writeFile("/sys/class/switch/h2w/state", "2");
  deviceEvent(DBT_CHANGE_HEADSET, 0);
  ASSERT_TRUE(pumpUntilIdle());
  const int before = volume();
  ASSERT_NO_FATAL_FAILURE(shortPress(kVolumeUp));
  ASSERT_NO_FATAL_FAILURE(shortPress(kVolumeUp));
  ASSERT_NE(gPlayer.mVolumeView, nullptr);
  EXPECT_EQ(displayed(), gPlayer.mVolumeView);
  EXPECT_EQ(volume(), before);
  const Rect text = whiteInk(frame());
  EXPECT_GT(text.width(), 200);
  EXPECT_LT(text.height(), 90);
  EXPECT_LE(std::abs(text.left + text.right - 480), 8);
  EXPECT_LE(std::abs(text.top + text.bottom - 800), 12);
}

TEST_F(PlayerDialogsTest, CardQuestionYesScansTheCardAndCloses) {
  ASSERT_NO_FATAL_FAILURE(startOnNowPlaying());
  ASSERT_NO_FATAL_FAILURE(insertExternalCard(2));
  EXPECT_EQ(gPlayer.mSDInsertView->getSDType(), 2);
  EXPECT_EQ(gPlayer.mSDInsertView->mTitleId, 135);
  tap(kYesX, kButtonY);
  ASSERT_NO_FATAL_FAILURE(finishScan());
  EXPECT_EQ(rows("/mnt/external_sd"), 2);
  EXPECT_FALSE(gPlayer.mSDinsertViewShow);
  EXPECT_EQ(displayed(), gPlayer.mPlayingView);
}

TEST_F(PlayerDialogsTest, CardQuestionNoOnlyCloses) {
  ASSERT_NO_FATAL_FAILURE(startOnNowPlaying());
  ASSERT_NO_FATAL_FAILURE(insertExternalCard(1));
  tap(kNoX, kButtonY);
  ASSERT_NO_FATAL_FAILURE(finishScan());
  EXPECT_EQ(rows("/mnt/external_sd"), 0);
  EXPECT_FALSE(gPlayer.mSDinsertViewShow);
  EXPECT_EQ(displayed(), gPlayer.mPlayingView);
}

TEST_F(PlayerDialogsTest, ProgressDisplayCapsAtOneHundredAndItsBackButtonStops) {
  ASSERT_NO_FATAL_FAILURE(startOnNowPlaying());
  gPlayer.showMediaScannerView();
  ASSERT_TRUE(pumpUntilIdle());
  MediaScannerView* const progress = gPlayer.mMediaScannerView;
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(displayed(), progress);
  mediaprovider::postProgress(150);  // as the scanner posts it
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(progress->mPlayingTrackbar->getPosition(), 100);
  EXPECT_EQ(std::wstring(progress->mScannerProgress->iText), L"100%");
  test::LogCapture log;
  tap(40, 36);  // the title bar's back button
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(log.contains("stopMediaScanner"));
  EXPECT_TRUE(log.contains("onInactivate"));
  EXPECT_EQ(std::wstring(progress->mScannerProgress->iText), L"0%");
  EXPECT_EQ(displayed(), gPlayer.mPlayingView);
  EXPECT_EQ(gPlayer.mMediaScannerView, progress) << "kept for the next scan";
}

// The scan a yes starts shows the progress over the now-playing screen until its end. The
// scanner is held on its second file (it looks its progress target up on its own thread)
// so that the display can be looked at while the scan runs.
TEST_F(PlayerDialogsTest, ScanOfTheCardShowsItsProgressUntilTheEnd) {
  ASSERT_NO_FATAL_FAILURE(startOnNowPlaying());
  ASSERT_NO_FATAL_FAILURE(insertExternalCard(3));
  std::atomic<int> lookups{0};
  std::atomic<bool> looked{false};
  // The first progress waits for the dialog (made when the now-playing screen handles the
  // scan's start: on a busy machine the first file may be read before), the second until
  // the test has looked at the first.
  mediaprovider::setNotifyTargets([]() -> View* { return gPlayer.mPlayingView; },
                                  [&]() -> View* {
                                    const int lookup = ++lookups;
                                    const auto until = std::chrono::steady_clock::now() +
                                                       std::chrono::seconds(120);
                                    auto waiting = [&](const auto& done) {
                                      while (!done() && std::chrono::steady_clock::now() < until) {
                                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                      }
                                    };
                                    if (lookup == 1) {
                                      waiting([] { return gPlayer.mMediaScannerView != nullptr; });
                                    } else if (lookup == 2) {
                                      waiting([&] { return looked.load(); });
                                    }
                                    return gPlayer.mMediaScannerView;
                                  });
  test::LogCapture log;
  tap(kYesX, kButtonY);
  ASSERT_TRUE(pumpUntil(
      [] {
        return gPlayer.mMediaScannerView != nullptr && displayed() == gPlayer.mMediaScannerView &&
               gPlayer.mMediaScannerView->mPlayingTrackbar->getPosition() > 0;
      },
      120000));
  MediaScannerView* const progress = gPlayer.mMediaScannerView;
  EXPECT_EQ(std::wstring(progress->mScannerProgress->iText), L"33%");
  EXPECT_EQ(pixel(240, 150) & 0xFFFFFF, 0u) << "the black progress screen";
  looked = true;
  ASSERT_NO_FATAL_FAILURE(finishScan());
  EXPECT_TRUE(log.contains("dismissView"));
  EXPECT_EQ(displayed(), gPlayer.mPlayingView);
  EXPECT_EQ(std::wstring(progress->mScannerProgress->iText), L"0%") << "reset for the next";
  EXPECT_EQ(rows("/mnt/external_sd"), 3);
}

}  // namespace
}  // namespace zelio
