// The dialogs in the player under player-sim, headless, as a listener meets them: the volume
// keys over the now-playing screen, the line output, a card inserted and its question
// answered. Screenshots are checked against the resource images by pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "../../../../base/view/drawing/image_session.h"
#include "Corpus.h"
#include "../../../../sim/player/player_shots.h"
#include "SimulatorRun.h"
#include "player/statusbar.h"
#include "player/volumeView.h"

#ifndef PLAYER
#error "PLAYER must name the player"
#endif

namespace zelio {
namespace {


// How many opaque pixels of the resource image the screenshot shows at (left, top).
double shownShare(const test::ShotPixels& shot, int id, int left, int top) {
  const test::ResourceImage image = test::loadResourceImage(id);
  int opaque = 0;
  int matching = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // Translucent pixels blend with whatever lies behind them, so just the fully opaque ones can
      // be compared exactly.
      if ((image.at(x, y) >> 24) != 0xFF) continue;
      ++opaque;
      matching +=
          (test::pixelAt(shot, left + x, top + y) & 0xFFFFFF) == (image.at(x, y) & 0xFFFFFF);
    }
  }
  // The result is a share from 0 to 1. An image with no opaque pixel gives 0, which fails a check
  // for 1.0 but passes a check for less than 0.5.
  return opaque > 0 ? static_cast<double>(matching) / opaque : 0.0;
}

Rect whiteInk(const test::ShotPixels& shot) {
  // Starts inverted so the first white pixel sets all four sides; with no white pixel it stays
  // inverted. Right and bottom are exclusive, hence the + 1 below.
  Rect box(480, 800, -1, -1);
  for (int y = 0; y < 800; ++y) {
    for (int x = 0; x < 480; ++x) {
      if (test::pixelAt(shot, x, y) != 0xFFFFFF) continue;
      box.set(std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
              std::max(box.bottom, y + 1));
    }
  }
  return box;
}

class DialogsSimTest : public test::SimulatorRunTest {
 protected:
  // Opened once for the suite, before any test loads a resource image to compare with a
  // screenshot.
  static void SetUpTestSuite() { test::openImageSession(); }
  // A card folder holding `files` short tracks.
  std::string makeCard(int files) {
    const std::string card = mTemp.path() + "/card";
    for (int i = 0; i < files; ++i) {
      EXPECT_TRUE(corpus::makeFormat(card + "/album/" + std::to_string(i) + ".flac", "flac16"));
    }
    return card;
  }
  int run(const std::string& script) {
    // Each script is wrapped in the first-start steps and a final quit, so the player ends by
    // itself. The log is appended to mOutput, which the tests search afterwards.
    const int result = runProgram(std::string(test::kPlayerFirstStart) + script + "quit\n", {PLAYER});
    mOutput += test::readText(logPath());
    return result;
  }
};

TEST_F(DialogsSimTest, VolumeKeysShowTheDialThenLineoutAndHide) {
  // The 2600 ms wait outlasts the dial's 2 s display time, so the second screenshot shows the
  // screen without it.
  ASSERT_EQ(run(R"(key 115 80
expect-log "headstate=0,volume=[0-9]+" 5000
wait 500
screenshot volume
wait 2600
screenshot hidden
headset 2
wait 500
key 114 80
expect-log "headstate=2,volume=" 5000
wait 500
screenshot lineout
)"),
            0)
      << mOutput;
  const std::string before = "headstate=0,volume=";
  const size_t at = mOutput.find(before);
  ASSERT_NE(at, std::string::npos);
  // The logged number is the volume before the step, so the dial must show one more.
  const int volume = std::atoi(mOutput.c_str() + at + before.size()) + 1;  // up on the release
  const int level = VolumeView::volumeMaskResourceId(volumeIndex(volume));
  const test::ShotPixels shown = shot("volume");
  EXPECT_EQ(shownShare(shown, level, 52, 190), 1.0) << "level image of volume " << volume;
  EXPECT_LT(shownShare(shot("hidden"), level, 52, 190), 0.5) << "hidden after 2 s";
  const test::ShotPixels lineout = shot("lineout");
  EXPECT_LT(shownShare(lineout, 2292, 52, 190), 0.5) << "no dial on the line output";
  const Rect text = whiteInk(lineout);
  EXPECT_GT(text.width(), 200);
  EXPECT_LT(text.height(), 90);
  // Left plus right equals the screen width of 480 when the text is centred, so a difference of 8
  // allows 4 pixels of shift. The vertical check allows 6.
  EXPECT_LE(std::abs(text.left + text.right - 480), 8);
  EXPECT_LE(std::abs(text.top + text.bottom - 800), 12);
}

TEST_F(DialogsSimTest, CardQuestionYesScansNoOnlyCloses) {
  const std::string card = makeCard(2);
  // The left button at 134 answers yes and the right one at 342 answers no. Removing and inserting
  // the card again brings up the question a second time.
  ASSERT_EQ(run("card insert 2 " + card + R"(
expect-log "sdcard arrive" 5000
wait 800
screenshot question
tap 134 460
expect-log "path=/mnt/external_sd##############" 10000
expect-log "sendMsgEnd" 30000
wait 800
screenshot scanned
card remove 2
wait 800
card insert 2 )" +
                card + R"(
expect-log "sdcard arrive" 5000
wait 800
tap 342 460
wait 800
screenshot declined
)"),
            0)
      << mOutput;
  // The position works out to (166, 256), the same point the two checks below use for the closed
  // dialog.
  const double picture = shownShare(shot("question"), 2132, 32 + 208 - 74, 200 + 150 - 94);
  EXPECT_EQ(picture, 1.0) << "the card picture of the question";
  EXPECT_LT(shownShare(shot("scanned"), 2132, 166, 256), 0.5) << "closed after yes";
  EXPECT_LT(shownShare(shot("declined"), 2132, 166, 256), 0.5) << "closed after no";
  // One scan only: the one the yes started.
  size_t scans = 0;
  // The pattern includes the path prefix, so one log line counts once although its run of # signs
  // is longer than the four searched for.
  for (size_t at = mOutput.find("path=/mnt/external_sd####"); at != std::string::npos;
       at = mOutput.find("path=/mnt/external_sd####", at + 1)) {
    ++scans;
  }
  // Two would mean that answering no had started a scan as well.
  EXPECT_EQ(scans, 1u);
}

}  // namespace
}  // namespace zelio
