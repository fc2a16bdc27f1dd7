// The tour played by this build's player-sim and player on another CPU (a cross build's
// tests, under the emulator) beside the build machine's own (ZELIO_HOST_BUILD), on the same
// device image: the screenshots are the same bytes wherever the project draws the pixels.
// Two things are not the project's:
// - covers: FFmpeg's decoders and scaler draw those pictures with per-CPU SIMD arithmetic;
//   there a few pixels may differ by a few levels;
// - glyphs on 32-bit ARM: FreeType's coverage of a hinted face differs by a level or two at
//   a few edges when `long` is 32 bits (the arial face at 48 and 72 points).
// Timing is not compared: the scan's live progress (04) and the play time and seek bar of
// the shots that show a position the track reached while playing: taken while it plays, or
// after it was paused (34, 35) or stopped (38, 41: the resume position saved on the first
// tick of the now-playing timer after 25's start) at a moment a slow screen moves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "player_shots.h"

namespace zelio::test {
namespace {

namespace fs = std::filesystem;

struct Area {
  int left, top, right, bottom;
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Where the screens draw decoded pictures, by shot: the now-playing cover, the list
// thumbnails, the album grid's cells, the track information's cover.
constexpr Area kNowPlayingCover{0, 0, 480, 522};
constexpr Area kListThumbnails{0, 72, 110, 800};
constexpr Area kGridCells{0, 72, 480, 800};
constexpr Area kInfoCover{20, 90, 180, 250};
// The play time texts and the seek bar of the now-playing screen.
constexpr Area kPlayTime{0, 600, 480, 700};

// Bounds in the cover areas: at most this many levels in any channel, in at most this
// share of the area's pixels (measured: 2 levels in 75 pixels, armhf and arm64 alike).
constexpr int kCoverLevels = 4;
constexpr double kCoverShare = 0.01;
// Glyph edges on a CPU whose `long` is 32 bits: at most this many levels in this many pixels.
constexpr int kGlyphLevels = 2;
constexpr int kGlyphPixels = 256;

struct ShotRule {
  std::vector<Area> covers;
  bool playing = false;  // the play time shows a position a track reached while playing
};

ShotRule ruleFor(const std::string& shot) {
  const int step = std::atoi(shot.c_str());
  ShotRule rule;
  if (step == 12 || step == 18) rule.covers = {kListThumbnails};
  if (step == 13) rule.covers = {kGridCells};
  if (step == 17) rule.covers = {kInfoCover};
  for (int s : {8, 9, 10, 11, 15, 23, 25, 35, 38, 41}) {
    if (step == s) rule.covers = {kNowPlayingCover};
  }
  rule.playing = (step >= 8 && step <= 10) || step == 15 || step == 23 || step == 25 ||
                 (step >= 34 && step <= 35) || step == 38 || step == 41;
  return rule;
}

// The shots whose content depends on when they were taken, with the reason; null for the
// others.
const char* timingShot(int step) {
  return step == 4 ? "the scan's progress when the shot fell" : nullptr;
}

int level(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift : {0, 8, 16}) {
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                   static_cast<int>((b >> shift) & 0xFF)));
  }
  return most;
}

struct Difference {
  std::string verdict;  // "same", or what differs beyond the bounds
  std::string line;     // the report line
};

Difference compareShot(const std::string& name, const ShotPixels& host, const ShotPixels& target) {
  const ShotRule rule = ruleFor(name);
  const bool longIs32 = sizeof(long) == 4;
  int outside = 0, outsideMost = 0, playTime = 0, cover = 0, coverMost = 0;
  long coverPixels = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const int d = level(pixelAt(host, x, y), pixelAt(target, x, y));
      const bool inCover = std::any_of(rule.covers.begin(), rule.covers.end(),
                                       [&](const Area& area) { return area.contains(x, y); });
      if (inCover) {
        ++coverPixels;
        cover += d > 0;
        coverMost = std::max(coverMost, d);
      } else if (d > 0 && rule.playing && kPlayTime.contains(x, y)) {
        ++playTime;
      } else if (d > 0) {
        ++outside;
        outsideMost = std::max(outsideMost, d);
      }
    }
  }
  char line[240];
  std::snprintf(line, sizeof line,
                "%s: %d pixels differ outside the covers (at most %d levels), %d in the covers "
                "(at most %d levels), %d in the play time",
                name.c_str(), outside, outsideMost, cover, coverMost, playTime);
  std::string verdict = "same";
  const bool glyphs = longIs32 && outsideMost <= kGlyphLevels && outside <= kGlyphPixels;
  if (outside > 0 && !glyphs) verdict = "differs outside the covers";
  if (coverMost > kCoverLevels || cover > kCoverShare * static_cast<double>(coverPixels)) {
    verdict = "covers beyond the bound";
  }
  return {verdict, line};
}

class TourCpuTest : public SimulatorRunTest {
 protected:
  static void SetUpTestSuite() { openImageSession(); }
};

// The build machine's player-sim and player, given to a cross build's tests.
#if defined(HOST_PLAYER_SIM) && defined(HOST_PLAYER)
constexpr const char* kHostPlayerSim = HOST_PLAYER_SIM;
constexpr const char* kHostPlayer = HOST_PLAYER;
#else
constexpr const char* kHostPlayerSim = nullptr;
constexpr const char* kHostPlayer = nullptr;
#endif

// One tour on a fresh copy of the image with the given player-sim and player.
int runTour(const std::string& folder, const std::string& sim, const std::string& player) {
  const char* image = std::getenv("ZELIO_TEST_IMAGE");
  if (image == nullptr) return -1;
  if (runCommand({"/bin/cp", "-a", image, folder + "/root"}, folder + "/cp.txt") != 0) return -1;
  fs::create_directories(folder + "/shots");
  return runCommand({sim, "--root", folder + "/root", "--script",
                     ZELIO_SOURCE_DIR "/sim/tour/tour.sim", "--shots", folder + "/shots", "--log",
                     folder + "/player.log", "--headless", "--exec", player},
                    folder + "/output.txt");
}

TEST_F(TourCpuTest, TheTargetsTourShowsTheBuildMachinesScreens) {
  if (kHostPlayerSim == nullptr) {
    GTEST_SKIP() << "a cross build's test: it needs the build machine's player (ZELIO_HOST_BUILD)";
  }
  const std::string host = mTemp.path() + "/host";
  const std::string target = mTemp.path() + "/target";
  fs::create_directories(host);
  fs::create_directories(target);
  int hostStatus = -1;
  std::thread hostRun([&] { hostStatus = runTour(host, kHostPlayerSim, kHostPlayer); });
  const int targetStatus = runTour(target, PLAYER_SIM, PLAYER);
  hostRun.join();
  ASSERT_EQ(hostStatus, 0) << readText(host + "/output.txt");
  ASSERT_EQ(targetStatus, 0) << readText(target + "/output.txt");

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(host + "/shots")) {
    if (entry.path().extension() == ".png") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  ASSERT_GE(names.size(), 41u);
  std::ofstream report("tour-cpu.txt");
  int same = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    if (const char* why = timingShot(std::atoi(name.c_str()))) {
      report << name << ": not compared (" << why << ")\n";
      continue;
    }
    int w = 0, h = 0;
    const ShotPixels a = readPng(host + "/shots/" + name + ".png", w, h);
    const ShotPixels b = readPng(target + "/shots/" + name + ".png", w, h);
    ASSERT_EQ(a.size(), static_cast<size_t>(kScreenWidth) * kScreenHeight);
    ASSERT_EQ(b.size(), a.size()) << "the target's shot is missing or of another size";
    if (a == b) {
      ++same;
      report << name << ": the same bytes\n";
      continue;
    }
    const Difference d = compareShot(name, a, b);
    report << d.line << "\n";
    std::printf("tour-cpu: %s\n", d.line.c_str());
    EXPECT_EQ(d.verdict, "same") << d.line;
  }
  report << same << " of " << names.size() << " shots the same bytes\n";
  std::printf("tour-cpu: %d of %zu shots the same bytes\n", same, names.size());
}


}  // namespace
}  // namespace zelio::test
