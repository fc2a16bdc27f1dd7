// The status bar of the now-playing screen in the player under player-sim, headless: the
// battery icon filling up while the battery charges, and an empty battery powering the
// device off once. Screenshots are checked against the resource images by pixels.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../../../../base/view/drawing/image_session.h"
#include "../../../../../sim/player/player_shots.h"
#include "SimulatorRun.h"

#ifndef PLAYER
#error "PLAYER must name the player"
#endif

namespace zelio {
namespace {


constexpr int kIconX = 432;
constexpr int kIconY = 11;
constexpr int kMarkX = 447;
constexpr int kMarkY = 15;
// Battery icons by capacity / 10.
constexpr int kIcons[] = {2298, 2299, 2301, 2302, 2303, 2304, 2305, 2306, 2307, 2308, 2300};

// The share of the icon's opaque pixels, outside the charging mark, that the shot shows.
double iconShare(const test::ShotPixels& shot, int id) {
  const test::ResourceImage icon = test::loadResourceImage(id);
  const test::ResourceImage mark = test::loadResourceImage(2309);
  const Rect covered(kMarkX, kMarkY, kMarkX + mark.width, kMarkY + mark.height);
  int opaque = 0;
  int matching = 0;
  for (int y = 0; y < icon.height; ++y) {
    for (int x = 0; x < icon.width; ++x) {
      if ((icon.at(x, y) >> 24) != 0xFF || covered.ptIn(kIconX + x, kIconY + y)) continue;
      ++opaque;
      matching += test::pixelAt(shot, kIconX + x, kIconY + y) == (icon.at(x, y) & 0xFFFFFF);
    }
  }
  return opaque > 0 ? static_cast<double>(matching) / opaque : 0.0;
}

// The battery icon a shot shows (the id that matches entirely), 0 for none.
int shownIcon(const test::ShotPixels& shot) {
  int best = 0;
  for (int id : kIcons) {
    if (iconShare(shot, id) == 1.0) best = id;
  }
  return best;
}

class StatusbarSimTest : public test::SimulatorRunTest {
 protected:
  static void SetUpTestSuite() { test::openImageSession(); }
  int run(const std::string& script) {
    const int result = runProgram(std::string(test::kPlayerFirstStart) + script, {PLAYER});
    mOutput += test::readText(logPath());
    return result;
  }
  int count(const std::string& text) const {
    int n = 0;
    for (size_t at = mOutput.find(text); at != std::string::npos; at = mOutput.find(text, at + 1))
      ++n;
    return n;
  }
};

// Charging from 35 %: the icons of 40, 50, ... 100 % one a second, then again from 30 %.
TEST_F(StatusbarSimTest, ChargingIconFillsUpAndStartsAgain) {
  std::string script = R"(battery 35 charging
expect-log "mBatteryStatus = 1 mRealCapctity=35" 15000
wait 300
)";
  constexpr int kShots = 22;
  for (int i = 0; i < kShots; ++i) {
    script += "screenshot c" + std::to_string(i) + "\nwait 400\n";
  }
  ASSERT_EQ(run(script + "quit\n"), 0) << mOutput;
  std::vector<int> seen;
  for (int i = 0; i < kShots; ++i) {
    const int icon = shownIcon(shot("c" + std::to_string(i)));
    ASSERT_NE(icon, 0) << "shot " << i;
    if (seen.empty() || seen.back() != icon) seen.push_back(icon);
  }
  // The icons rise step by step up to the full one, then start again from 30 %. (A shot
  // taken late may miss a step or two: the order is what counts.)
  const std::vector<int> cycle{2302, 2303, 2304, 2305, 2306, 2307, 2308, 2300};
  auto indexOf = [&](int icon) {
    for (size_t i = 0; i < cycle.size(); ++i)
      if (cycle[i] == icon) return static_cast<int>(i);
    return -1;
  };
  ASSERT_GE(seen.size(), 5u);
  bool full = false;
  bool restarted = false;
  for (size_t i = 0; i < seen.size(); ++i) {
    const int at = indexOf(seen[i]);
    ASSERT_GE(at, 0) << seen[i];
    full |= seen[i] == 2300;
    if (i == 0) continue;
    const int before = indexOf(seen[i - 1]);
    const int step = (at - before + 8) % 8;
    EXPECT_GE(step, 1) << "shot " << i;
    EXPECT_LE(step, 3) << "shot " << i;
    restarted |= at < before;
  }
  EXPECT_TRUE(full) << "the full icon at 100 %";
  EXPECT_TRUE(restarted) << "again from the capacity read";
}

// An empty battery powers the device off, once, whatever the status bar sees afterwards.
TEST_F(StatusbarSimTest, EmptyBatteryPowersOffOnce) {
  ASSERT_EQ(run(R"(battery 5 discharging
expect-log "mRealCapctity=5" 15000
wait 1500
battery 0 discharging
expect-log "battery empty: power off" 15000
expect-poweroff 15000
)"),
            0)
      << mOutput;
  EXPECT_EQ(count("battery empty: power off"), 1);
  EXPECT_NE(test::readText(mRoot + "/sim/power").find("poweroff"), std::string::npos);
}

}  // namespace
}  // namespace zelio
