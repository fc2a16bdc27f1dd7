// The shell in the player under player-sim, headless, as a listener meets it: the first
// start's language list, the power key's short press and long hold, and the pull-down drag
// from the top strip. Screenshots are checked by pixels against the resource file.

#include <gtest/gtest.h>

#include <string>

#include "../../../../base/view/drawing/image_session.h"
#include "SimulatorRun.h"

#ifndef PLAYER
#error "PLAYER must name the player"
#endif

namespace zelio {
namespace {

// Started, and the first screen presented (the compositor counts the frames it presents).
constexpr const char* kStarted = R"(expect-log "main#####################" 30000
expect-file /dev/graphics/fb0.state "frame [1-9]" 30000
wait 500
)";

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Pixels of the rectangle that are exactly `colour`.
int countColour(const test::ShotPixels& shot, const Rect& area, uint32_t colour) {
  int n = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) n += test::pixelAt(shot, x, y) == colour;
  }
  return n;
}

// The share of the resource image's opaque pixels the screenshot shows at (left, top).
double shownShare(const test::ShotPixels& shot, int id, int left, int top) {
  const test::ResourceImage image = test::loadResourceImage(id);
  int opaque = 0;
  int matching = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if ((image.at(x, y) >> 24) != 0xFF) continue;
      ++opaque;
      matching +=
          (test::pixelAt(shot, left + x, top + y) & 0xFFFFFF) == (image.at(x, y) & 0xFFFFFF);
    }
  }
  return opaque > 0 ? static_cast<double>(matching) / opaque : 0.0;
}

class ShellSimTest : public test::SimulatorRunTest {
 protected:
  static void SetUpTestSuite() { test::openImageSession(); }
  int run(const std::string& script) {
    const int result = runProgram(std::string(kStarted) + script, {PLAYER});
    mLog = test::readText(logPath());
    mOutput += mLog;
    return result;
  }
  std::string mLog;
};

TEST_F(ShellSimTest, FirstStartAsksForTheLanguageAndThePickLeadsToNowPlaying) {
  ASSERT_EQ(run(R"(screenshot languages
tap 240 237
wait 1500
screenshot playing
quit
)"),
            0)
      << mOutput;
  const test::ShotPixels languages = shot("languages");
  // The title bar's back image and white title text over black; the rows below.
  EXPECT_GT(shownShare(languages, 2058, 0, 0), 0.95);
  EXPECT_GT(countColour(languages, Rect(150, 10, 330, 62), 0xFFFFFF), 50);
  for (int row = 0; row < 6; ++row) {
    const int top = 72 + row * 110;
    EXPECT_GT(countColour(languages, Rect(0, top + 20, 240, top + 90), 0xFFFFFF), 30) << row;
  }
  EXPECT_TRUE(mLog.find("index=1") != std::string::npos) << mLog;
  const test::ShotPixels playing = shot("playing");
  EXPECT_NE(playing, languages);
  EXPECT_LT(countColour(playing, Rect(0, 72 + 110, 240, 72 + 220), 0x0F0F0F), 2000)
      << "the list's rows are gone";
}

TEST_F(ShellSimTest, PowerShortPressBlanksAndUnblanksAndAHoldPowersOffOnce) {
  ASSERT_EQ(run(R"(tap 40 36
wait 800
key 116 100
expect-file /dev/graphics/fb0.state "blank 1" 3000
key 116 100
expect-file /dev/graphics/fb0.state "blank 0" 3000
key 116 2300
expect-log "callShell: reboot -p" 10000
expect-poweroff 5000
)"),
            0)
      << mOutput;
  EXPECT_EQ(count(mLog, "callShell: reboot -p"), 1);
  EXPECT_EQ(count(mLog, "savePlayintList-----------count="), 1);
  EXPECT_EQ(test::readText(mRoot + "/sim/power"), "poweroff");
}

TEST_F(ShellSimTest, OnlyTheDragFromTheTopStripReachesTheShell) {
  ASSERT_EQ(run(R"(tap 40 36
wait 800
swipe 240 60 240 120 300
wait 500
swipe 240 30 240 90 300
expect-log "defaultMessageProcess=25############" 3000
wait 500
quit
)"),
            0)
      << mOutput;
  // The moves of the first drag went to the now-playing screen, not to the shell.
  const size_t second = mLog.find("defaultMessageProcess=23############");
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(mLog.find("defaultMessageProcess=25############"),
            mLog.find("defaultMessageProcess=25############", second));
}

}  // namespace
}  // namespace zelio
