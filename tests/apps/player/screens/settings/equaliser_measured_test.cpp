// The equaliser measured through the product: a tone series on the card plays through the
// playing list into the engine's capture sink, once as it is and once after a preset was
// picked on the equaliser screen with taps; per tone, the level the second time against the
// first is the response of the ten peaking filters the engine claims for the preset's
// levels, less the headroom it takes, within 0.5 dB.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "AudioMeasure.h"
#include "PlayerFixture.h"
#include "party/Session.h"
#include "player/shell/Player.h"
#include "player/device/SettingProvider.h"
#include "player/screens/eqView.h"
#include "player/playback/playlist.h"
#include "player/screens/settingsFrameView.h"

namespace zelio {
namespace {

constexpr int kRate = 44100;
constexpr double kToneSeconds = 0.12;

class EqualiserMeasuredTest : public test::PlayerTest {
 protected:
  // Plays the library's only track from its start to its end (the list stops after it).
  // The list's writer thread then rests: a resume position it saved while the track
  // played, and its reset at the end, are in the library before the next pass reads it.
  void playToTheEnd() {
    ASSERT_EQ(loadLibrary(0), 1);
    ASSERT_TRUE(pumpUntil([] { return gPlaylist->isPlaying() == 0; }, 30000));
    gPlaylist->waitForSaves();
  }
  static EqView* equaliser() {
    SettingsFrameView* settings = gPlayer.mSettingsFrameView;
    return settings != nullptr ? settings->mEqView : nullptr;
  }
};

TEST_F(EqualiserMeasuredTest, APresetPickedOnTheScreenShapesThePlayedTones) {
  std::vector<double> tones;
  for (double hz = 25; hz < 20000; hz *= std::exp2(1.0 / 3)) tones.push_back(hz);
  const std::string capture = root() + "/capture.wav";
  const test::SinkEnvironment sink("capture:" + capture, "unpaced");
  setNote("system_language_id", 0);
  insertCard(2);
  test::writeTones(cardFolder(2) + "/sweep.wav", tones, 0.25, kToneSeconds);
  startOnNowPlaying();
  scanCard(2);

  // The image starts with the line output muted; the list lifts that only once the output
  // runs, and the engine reads the codec's mute files every 100 ms: an unpaced pass can be
  // over within its first, muted read. Lifted here, as a track before would have left it.
  gPlayer.mDeviceManager.mute(MUTE_DISBALE, -1);

  // As it is: the equaliser is off on a fresh device.
  playToTheEnd();

  // The settings menu (a swipe left on the cover), its equaliser tile, on, Rock.
  drag(380, 240, 60, 240);
  ASSERT_TRUE(pumpUntilIdle());
  tap(352, 138);
  ASSERT_TRUE(pumpUntilIdle());
  EqView* eq = equaliser();
  ASSERT_NE(eq, nullptr);
  ASSERT_EQ(gSession.mViewZAxis.findToppestFullView(), eq);
  ASSERT_EQ(eq->mEqOpen, 0);
  tap(95, 750);
  ASSERT_TRUE(pumpUntilIdle());
  tap(268, 179);
  ASSERT_TRUE(pumpUntilIdle());
  ASSERT_EQ(eq->mEqOpen, 1);
  ASSERT_EQ(eq->mCurrentMode, EQ_ROCK);
  int levels[kEqBandCount] = {};
  gSettingProvider.EqQuery(EQ_ROCK, levels);

  // The same tones again: the capture file goes on with them.
  playToTheEnd();
  const test::Pcm pcm = test::readCapture(capture);
  const auto per = static_cast<int64_t>(kToneSeconds * kRate);
  const int64_t series = per * static_cast<int64_t>(tones.size());
  ASSERT_EQ(pcm.rate, kRate);
  ASSERT_EQ(pcm.frames(), 2 * series);

  const double headroom = test::maxBoostDb(levels, kRate);
  double worst = 0, worstHz = 0;
  for (size_t i = 0; i < tones.size(); ++i) {
    // The middle of each tone, away from the filters' settling at its start.
    const int64_t from = static_cast<int64_t>(i) * per + per / 4;
    const double measured = test::dbfs(test::toneLevel(pcm, series + from, per / 2, tones[i])) -
                            test::dbfs(test::toneLevel(pcm, from, per / 2, tones[i]));
    const double expected = test::rbjResponseDb(levels, kRate, tones[i]) - headroom;
    if (std::fabs(measured - expected) > std::fabs(worst)) {
      worst = measured - expected;
      worstHz = tones[i];
    }
  }
  std::printf("Rock through the screens: headroom %.2f dB, worst deviation %+.3f dB at %.0f Hz "
              "over %zu tones\n",
              headroom, worst, worstHz, tones.size());
  EXPECT_LT(std::fabs(worst), 0.5) << "at " << worstHz << " Hz";
  // The preset is no flat one: the measurement would have seen a missing equaliser.
  EXPECT_GT(headroom, 2.0);
}

}  // namespace
}  // namespace zelio
