#pragma once

// Helpers of the player-sim tests of the player: the player run in player-sim on a fresh
// copy of the device image, and checks of its screenshots against the resource images of
// the image's resource file.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "../../base/view/drawing/image_session.h"
#include "AudioMeasure.h"
#include "SimulatorRun.h"

namespace zelio::test {

// The script lines of a first start on a fresh image: the language list, once it is shown,
// answered with its first row (language 0), which leaves the now-playing screen.
constexpr const char* kPlayerFirstStart = R"(expect-log "main#####################" 30000
settle 500
tap 240 127
expect-log "index=0"
settle
)";

// The now-playing screen: the status bar above the 480-pixel cover, and the default cover.
constexpr int kStatusBarHeight = 42;
constexpr int kCoverSize = 480;
constexpr int kDefaultCover = 2310;

// How many of a resource image's opaque pixels a screenshot shows unchanged at (left, top),
// counting rows of the screen from `fromY` to `toY` only.
struct ShotMatch {
  int opaque = 0;
  int matching = 0;
  double share() const { return opaque == 0 ? 0 : static_cast<double>(matching) / opaque; }
};

inline ShotMatch matchImage(const ShotPixels& shot, int id, int left, int top, int fromY = 0,
                            int toY = kScreenHeight) {
  const ResourceImage image = loadResourceImage(id);
  ShotMatch match;
  for (int y = 0; y < image.height; ++y) {
    const int screenY = top + y;
    if (screenY < fromY || screenY >= toY || screenY >= kScreenHeight) continue;
    for (int x = 0; x < image.width && left + x < kScreenWidth; ++x) {
      const uint32_t pixel = image.at(x, y);
      if ((pixel >> 24) != 0xFF) continue;
      ++match.opaque;
      match.matching += pixelAt(shot, left + x, screenY) == (pixel & 0xFFFFFF) ? 1 : 0;
    }
  }
  return match;
}

// Pixels that differ between two screenshots in the rectangle [left, right) x [top, bottom).
inline int countChanged(const ShotPixels& a, const ShotPixels& b, int left, int top, int right,
                        int bottom) {
  int changed = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) changed += pixelAt(a, x, y) != pixelAt(b, x, y);
  }
  return changed;
}

// Pixels whose green clearly dominates (the drawn cover of the demo card's first album is
// a green Mandelbrot picture) in [left, right) x [top, bottom).
inline int countGreen(const ShotPixels& shot, int left, int top, int right, int bottom) {
  int green = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const uint32_t p = pixelAt(shot, x, y);
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      green += g > 80 && g > r + 40 && g > b + 40;
    }
  }
  return green;
}

// The player in player-sim: the resource file of the image is opened in this process for
// the pixel checks.
class PlayerSimTest : public SimulatorRunTest {
 protected:
  static void SetUpTestSuite() { openImageSession(); }

  // Runs `script` headless with the player; mOutput holds player-sim's output and the
  // player's log.
  int runPlayer(const std::string& script) {
    const int result = runProgram(script, {PLAYER});
    mOutput += readText(logPath());
    return result;
  }
  // Rows of a database of the device root as "a|b|..." lines, by the sqlite3 command line.
  std::string query(const std::string& database, const std::string& sql) {
    const std::string out = mTemp.path() + "/query.txt";
    runCommand({"/usr/bin/sqlite3", "-separator", "|", mRoot + database, sql}, out);
    return readText(out);
  }
  // How often the player's log holds `text`.
  int logCount(const std::string& text) const {
    const std::string log = readText(logPath());
    int count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }
};

// A player-sim test whose scripts lie in one folder with the make-cards.sh that makes their
// cards: SetUp makes the cards below the fresh root; runScript runs FOLDER/NAME.sim.
class PlayerSimScriptTest : public PlayerSimTest {
 protected:
  explicit PlayerSimScriptTest(std::string folder) : mFolder(std::move(folder)) {}
  void SetUp() override {
    PlayerSimTest::SetUp();
    const std::string out = mTemp.path() + "/cards.txt";
    ASSERT_EQ(runCommand({"/bin/bash", mFolder + "/make-cards.sh", mRoot}, out), 0)
        << readText(out);
  }
  int runScript(const std::string& name) {
    const std::string script = readText(mFolder + "/" + name + ".sim");
    EXPECT_FALSE(script.empty()) << name;
    return runPlayer(script);
  }
  // The same with the engine's output at real-time speed written to `capture` too.
  int runScriptCapturing(const std::string& name, const std::string& capture) {
    const SinkEnvironment sink("capture:" + capture, "1");
    return runScript(name);
  }

 private:
  std::string mFolder;
};

}  // namespace zelio::test
