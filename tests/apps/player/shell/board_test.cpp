// The player on a board that is not the device: the kernel files of the battery, the
// codec, the headset switch and the backlight are absent. Each access logs the missing
// file and the player goes on: the first screen shows, the keys work, settings persist.

#include <gtest/gtest.h>

#include <filesystem>

#include "LogCapture.h"
#include "PlayerFixture.h"
#include "party/Session.h"
#include "player/screens/playingView.h"
#include "player/shell/Player.h"

namespace zelio {
namespace {

class BoardTest : public test::PlayerTest {};

TEST_F(BoardTest, MissingBatteryCodecSwitchAndBacklightFilesAreLoggedAndThePlayerGoesOn) {
  for (const char* folder : {"/sys/class/power_supply", "/sys/class/codec", "/sys/class/switch",
                             "/sys/devices/backlight.15"}) {
    std::filesystem::remove_all(hostPath(folder));
  }
  setNote("system_language_id", 0);
  test::LogCapture log;
  start();
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(gSession.mViewZAxis.findToppestFullView(), gPlayer.mPlayingView);
  for (const char* path : {"/sys/class/codec/cs4398_volume", "/sys/class/codec/codec_mute",
                           "/sys/class/switch/h2w/state", "/sys/class/codec/codec_spif",
                           "/sys/devices/backlight.15/backlight/rk28_bl/brightness",
                           "/sys/class/power_supply/rk-bat/capacity"}) {
    EXPECT_TRUE(log.contains(path)) << path;
  }
  // The status bar is drawn (its volume figure and battery), the rest of the screen too.
  int lit = 0;
  for (int x = 0; x < 480; ++x) lit += (pixel(x, 20) & 0xFFFFFF) != (pixel(0, 20) & 0xFFFFFF);
  EXPECT_GT(lit, 20);

  const int volume = gPlayer.mDeviceManager.getVolume();
  for (int press = 0; press < 2; ++press) {  // the first shows the volume dial
    key(115);                                // volume up
    ASSERT_TRUE(pumpUntilIdle());
  }
  ASSERT_NE(gPlayer.mVolumeView, nullptr);
  EXPECT_GT(gPlayer.mDeviceManager.getVolume(), volume);
  EXPECT_EQ(note("system_volume"), gPlayer.mDeviceManager.getVolume());
}

}  // namespace
}  // namespace zelio
