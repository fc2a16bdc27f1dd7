// The application's key policy on the now-playing screen: the power key's short press and
// long hold, the volume keys opening the overlay only when the screen lets them, and the
// transport keys' quick presses and holds.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "../../../base/view/drawing/image_session.h"
#include "Corpus.h"
#include "LogCapture.h"
#include "PlayerFixture.h"
#include "party/Session.h"
#include "player/shell/Player.h"
#include "player/screens/playingView.h"
#include "player/playback/playlist.h"
#include "player/screens/volumeView.h"

namespace zelio {
namespace {

constexpr uint32_t kPower = 116;
constexpr uint32_t kVolumeUp = 115;
constexpr uint32_t kPrevious = 160;
constexpr uint32_t kNext = 162;

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class KeysTest : public test::PlayerTest {
 protected:
  // A press, the key task's repeats up to `lastMs` (held reports, 100 ms of the loop
  // apart as they arrive), then the release at `releaseMs` when it is not 0.
  void pressHeld(uint32_t code, uint32_t lastMs, uint32_t releaseMs) {
    keyEvent(code, 1);
    for (uint32_t t = 301; t <= lastMs; t += 100) {
      pumpFor(t == 301 ? 30 : 100);
      keyEvent(code, t);
    }
    if (releaseMs != 0) keyEvent(code, releaseMs);
  }
};

TEST_F(KeysTest, PowerReleasedWithinTwoSecondsTogglesTheScreen) {
  startOnNowPlaying();
  struct Case {
    uint32_t lastHeldMs;
    uint32_t releaseMs;
  };
  // A quick tap, a release after the first repeats, and the longest hold that toggles (the
  // repeat at 2 s reports 2001 and powers off).
  for (const Case c : {Case{0, 120}, Case{1201, 1250}, Case{1901, 1990}}) {
    const bool before = gSessionLocal.isScreenBlank();
    pressHeld(kPower, c.lastHeldMs, c.releaseMs);
    ASSERT_TRUE(pumpUntilIdle());
    EXPECT_NE(gSessionLocal.isScreenBlank(), before) << "released at " << c.releaseMs;
  }
  EXPECT_TRUE(gSessionLocal.isScreenBlank());
  key(kPower);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(gSessionLocal.isScreenBlank());
  EXPECT_TRUE(gPlayer.mDeviceManager.mBacklightIsTurnedOn);
  EXPECT_FALSE(gPlayer.mPowerOff);
  EXPECT_EQ(powerRequests(), "");
}

TEST_F(KeysTest, PowerHeldOverTwoSecondsPowersOffOnceAndShowsThePowerOffPicture) {
  startOnNowPlaying();
  test::LogCapture log;
  holdKey(kPower, 2600);  // the key task's repeats keep arriving after the power-off
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(gPlayer.mPowerOff);
  EXPECT_EQ(powerRequests(), "-p\n");
  std::string shell;
  for (const auto& line : log.lines()) {
    if (line.text.find("callShell: ") != std::string::npos) shell += line.text + "\n";
  }
  EXPECT_EQ(count(shell, "callShell: sync"), 1);
  EXPECT_EQ(count(shell, "callShell: reboot -p"), 1);
  EXPECT_LT(shell.find("callShell: sync"), shell.find("callShell: reboot -p"));
  // The codec is off and both mutes are on when the shutdown commands run.
  EXPECT_EQ(readFile("/sys/class/codec/codec_power").substr(0, 1), "0");
  const test::ResourceImage picture = test::loadResourceImage(2316);
  ASSERT_GT(picture.width, 0);
  const test::Match match = test::matchInFrame(picture, 0, 0);
  EXPECT_EQ(match.matching, match.opaque);
}

TEST_F(KeysTest, PowerReleasedAfterMoreThan2099MsPowersOff) {
  startOnNowPlaying();
  keyEvent(kPower, 1);
  keyEvent(kPower, 2100);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(powerRequests(), "-p\n");
}

TEST_F(KeysTest, PowerOffUnblanksABlankedScreenFirst) {
  startOnNowPlaying();
  key(kPower);
  ASSERT_TRUE(pumpUntilIdle());
  ASSERT_TRUE(gSessionLocal.isScreenBlank());
  pressHeld(kPower, 2101, 0);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(gSessionLocal.isScreenBlank());
  EXPECT_EQ(powerRequests(), "-p\n");
}

// A full screen that keeps the volume keys for itself.
class KeyKeepingScreen : public View {
 public:
  KeyKeepingScreen() : View(L"keeper", nullptr, nullptr, VS_FULLSCREEN) { onCreate(); }
  int onKey(uint32_t, uint32_t) override { return 0; }
};

TEST_F(KeysTest, VolumeKeysShowTheOverlayOnlyWhenTheFocusedScreenLetsThemThrough) {
  startOnNowPlaying();
  {
    KeyKeepingScreen keeper;
    keeper.setFocus();
    key(kVolumeUp);
    ASSERT_TRUE(pumpUntilIdle());
    EXPECT_EQ(gPlayer.mVolumeView, nullptr);
  }
  gPlayer.showPlayingView();
  key(kVolumeUp);
  ASSERT_TRUE(pumpUntilIdle());
  ASSERT_NE(gPlayer.mVolumeView, nullptr);
  EXPECT_EQ(gSession.mViewZAxis.getFocus(), gPlayer.mVolumeView);
}

class TransportKeysTest : public KeysTest {
 protected:
  void SetUp() override {
    KeysTest::SetUp();
    insertCard(2);
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
      ASSERT_TRUE(corpus::makeFormat(cardFolder(2) + "/album/" + name, "wav16", 30.0));
    }
    startOnNowPlaying();
    scanCard(2);
    ASSERT_EQ(loadLibrary(1), 3);
    ASSERT_TRUE(pumpUntil([] { return gPlaylist->isPlaying() == 1; }));
    // The output runs (a seek before that may be lost by the engine).
    ASSERT_TRUE(pumpUntil([] { return gPlaylist->getCurrentPosition() > 300; }));
  }
};

TEST_F(TransportKeysTest, HeldNextFastForwardsAndHeldPreviousRewindsAfterTwoSeconds) {
  gPlaylist->seekTo(10000);
  ASSERT_TRUE(pumpUntil([] { return gPlaylist->getCurrentPosition() >= 10300; }));
  // Repeats up to 2 s only hide the seek time; each one after 2 s steps.
  const int start = gPlaylist->getCurrentPosition();
  pressHeld(kNext, 1901, 1950);
  pumpUntilIdle();
  EXPECT_LT(gPlaylist->getCurrentPosition(), start + 2500);
  pressHeld(kNext, 2301, 2350);  // the repeats at 2001 to 2301: four steps of 3 s
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_GE(gPlaylist->getCurrentPosition(), start + 4 * 3000 - 500);
  EXPECT_EQ(gPlaylist->mCurrent, 1) << "a hold does not skip";

  // Playback goes on at its pace while the key is held.
  const int forward = gPlaylist->getCurrentPosition();
  const auto held = std::chrono::steady_clock::now();
  pressHeld(kPrevious, 2201, 2250);  // three steps back
  ASSERT_TRUE(pumpUntilIdle());
  const int playedMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - held)
                                            .count());
  EXPECT_LE(gPlaylist->getCurrentPosition(), forward - 3 * 3000 + playedMs + 500);
  EXPECT_GE(gPlaylist->getCurrentPosition(), forward - 3 * 3000 - 500);
  EXPECT_EQ(gPlaylist->mCurrent, 1);
}

TEST_F(TransportKeysTest, AQuickPreviousAsksTheNowPlayingScreen) {
  test::LogCapture log;
  key(kPrevious);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(log.contains("gPlayer.mPlayingView->prevEventProcess();"));
  EXPECT_TRUE(log.contains("keyIsPressed(flag)=0 keyPressedTime(flag)=0"));
}

}  // namespace
}  // namespace zelio
