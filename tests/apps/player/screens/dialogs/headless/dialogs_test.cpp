// The dialogs in the player under player-sim, headless, as a listener meets them: the volume
// keys over the now-playing screen, the line output, a card inserted and its question
// answered. Screenshots are checked against the resource images by pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "../../../../../base/view/drawing/image_session.h"
#include "Corpus.h"
#include "../../../../../sim/player/player_shots.h"
#include "SimulatorRun.h"
#include "player/screens/statusbar.h"
#include "player/screens/volumeView.h"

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
      if ((image.at(x, y) >> 24) != 0xFF) continue;
      ++opaque;
      matching +=
          (test::pixelAt(shot, left + x, top + y) & 0xFFFFFF) == (image.at(x, y) & 0xFFFFFF);
    }
  }
  return opaque > 0 ? static_cast<double>(matching) / opaque : 0.0;
}

Rect whiteInk(const test::ShotPixels& shot, int top = 0, int bottom = 800) {
  Rect box(480, 800, -1, -1);
  for (int y = top; y < bottom; ++y) {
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
  static void SetUpTestSuite() { test::openImageSession(); }
  // A card folder holding `files` short tracks.
  std::string makeCard(int files, const std::string& name = "card") {
    const std::string card = mTemp.path() + "/" + name;
    const std::string first = card + "/album/0.flac";
    EXPECT_TRUE(corpus::makeFormat(first, "flac16"));
    for (int i = 1; i < files; ++i) {  // links: a large card costs no disk
      std::filesystem::create_hard_link(first, card + "/album/" + std::to_string(i) + ".flac");
    }
    return card;
  }
  // The log's lines holding `text`.
  std::string linesWith(const std::string& text) const {
    std::istringstream in(mOutput);
    std::string out;
    for (std::string line; std::getline(in, line);) {
      if (line.find(text) != std::string::npos) out += line + "\n";
    }
    return out;
  }
  // How often the log holds `text`.
  size_t count(const std::string& text) const {
    size_t n = 0;
    for (size_t at = mOutput.find(text); at != std::string::npos; at = mOutput.find(text, at + 1)) {
      ++n;
    }
    return n;
  }
  int run(const std::string& script) {
    const int result = runProgram(std::string(test::kPlayerFirstStart) + script + "quit\n", {PLAYER});
    mOutput += test::readText(logPath());
    return result;
  }
};

TEST_F(DialogsSimTest, VolumeKeysShowTheDialThenLineoutAndHide) {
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
  EXPECT_LE(std::abs(text.left + text.right - 480), 8);
  EXPECT_LE(std::abs(text.top + text.bottom - 800), 12);
}

TEST_F(DialogsSimTest, CardQuestionYesScansNoOnlyCloses) {
  const std::string card = makeCard(2);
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
  const double picture = shownShare(shot("question"), 2132, 32 + 208 - 74, 200 + 150 - 94);
  EXPECT_EQ(picture, 1.0) << "the card picture of the question";
  EXPECT_LT(shownShare(shot("scanned"), 2132, 166, 256), 0.5) << "closed after yes";
  EXPECT_LT(shownShare(shot("declined"), 2132, 166, 256), 0.5) << "closed after no";
  // One scan only: the one the yes started.
  EXPECT_EQ(count("path=/mnt/external_sd####"), 1u);
}

// Pixels that are not black in rows top..bottom.
int lit(const test::ShotPixels& shot, int top, int bottom) {
  int n = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < 480; ++x) n += test::pixelAt(shot, x, y) != 0 ? 1 : 0;
  }
  return n;
}

// The progress shows over the now-playing screen while the scan runs and goes at its end;
// its back button stops a second scan (4,000 files leave time for a screenshot and a tap:
// the dialog goes as soon as the scan ends, and 300 files took 0.14 s).
TEST_F(DialogsSimTest, ProgressDuringTheScanAndStoppingIt) {
  // Emulated, the screen draws each progress step many times slower than the scanner makes
  // them, so the tap waits behind the queued steps until the scan has ended.
  if (!test::emulatorCommand().empty()) GTEST_SKIP() << "the tap races the scan under an emulator";
  const std::string first = makeCard(4000, "first");
  const std::string second = makeCard(4000, "second");
  ASSERT_EQ(run("card insert 2 " + first + R"(
expect-log "sdcard arrive" 5000
wait 800
tap 134 460
expect-log "progress = [1-9][0-9]? " 30000
screenshot scanning
expect-log "sendMsgEnd" 60000
wait 800
screenshot ended
card remove 2
wait 800
card insert 2 )" +
                second + R"(
expect-log "sdcard arrive" 5000
wait 800
tap 134 460
expect-log "progress = [1-9][0-9]? " 30000
tap 40 36
expect-log "stopMediaScanner" 5000
expect-log "onInactivate" 5000
expect-log "sendMsgEnd" 30000
wait 800
screenshot stopped
)"),
            0)
      << mOutput;
  // While scanning: the black progress screen with the percentage centred under the title
  // bar and the scanning line near the bottom.
  const test::ShotPixels scanning = shot("scanning");
  EXPECT_EQ(lit(scanning, 80, 260), 0);
  const Rect percent = whiteInk(scanning, 266, 321);
  EXPECT_GT(percent.width(), 30);
  EXPECT_LE(std::abs(percent.left + percent.right - 480), 8);
  EXPECT_GT(whiteInk(scanning, 652, 692).width(), 100);
  // After the end, and after the stop, the now-playing screen again.
  for (const char* name : {"ended", "stopped"}) {
    EXPECT_GT(lit(shot(name), 80, 260), 1000) << name;
  }
  EXPECT_EQ(count("info : dismissView"), 2u) << "both scans' ends dismiss the progress\n"
                                             << linesWith("dismissView");
}

}  // namespace
}  // namespace zelio
