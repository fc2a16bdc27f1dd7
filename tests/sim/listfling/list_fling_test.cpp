// sim-listapp's 300-row list in player-sim: strokes go through the touch FIFO, the session,
// the gesture detector and the list's fling and bounce-back animations; the screenshots
// taken at rest are decoded row by row from the colour band each row carries.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "SimulatorRun.h"

namespace {

constexpr int kWidth = zelio::test::kScreenWidth;
constexpr int kHeight = zelio::test::kScreenHeight;
constexpr int kRows = 300;
constexpr int kRowHeight = 110;  // the list's default row height
constexpr int kContentHeight = kRows * kRowHeight;
// The offset that puts the last row's bottom on the screen's bottom.
constexpr int kEndOffset = kHeight - kContentHeight;
constexpr int kBandX = 30;  // inside every row's colour band
constexpr uint32_t kBandBlue = 0x5A;

using Pixels = zelio::test::ShotPixels;

// The row whose band colour a pixel has, or -1 for anything else.
int bandRow(uint32_t pixel) {
  if ((pixel & 0xFF) != kBandBlue) return -1;
  const int row = static_cast<int>((pixel >> 16) & 0xFF) | static_cast<int>(pixel & 0xFF00);
  return row < kRows ? row : -1;
}

// The list's scroll offset read from the band column: every screen line must show a band,
// the rows must follow each other and each row must start at row * height + offset.
// Nothing when the column does not look like that.
std::optional<int> offsetOnScreen(const Pixels& pixels, std::string& why) {
  std::optional<int> offset;
  int previous = -1;
  for (int y = 0; y < kHeight; ++y) {
    const uint32_t pixel = pixels[static_cast<size_t>(y) * kWidth + kBandX];
    const int row = bandRow(pixel);
    if (row < 0) {
      why = "line " + std::to_string(y) + " shows no row band";
      return std::nullopt;
    }
    if (row == previous) continue;
    if (previous >= 0 && row != previous + 1) {
      why = "row " + std::to_string(row) + " follows row " + std::to_string(previous);
      return std::nullopt;
    }
    if (previous >= 0) {  // a row's top edge on the screen
      const int top = y - row * kRowHeight;
      if (offset && *offset != top) {
        why = "row " + std::to_string(row) + " starts at line " + std::to_string(y);
        return std::nullopt;
      }
      offset = top;
    }
    previous = row;
  }
  if (!offset) why = "no row edge on the screen";
  return offset;
}

class ListFlingTest : public zelio::test::SimulatorRunTest {
 protected:
  // Runs the script headless with the list program after it is up; returns player-sim's
  // exit code.
  int run(const std::string& script) {
    return runWhenReady(SIM_LISTAPP, "listapp: ready", 500, script);
  }

  int offsetIn(const std::string& name) {
    std::string why;
    const std::optional<int> offset = offsetOnScreen(shot(name), why);
    EXPECT_TRUE(offset.has_value()) << name << ": " << why;
    return offset.value_or(1);
  }

  struct Rest {
    int offset;
    int flingFrames;
  };
  // The rest lines the program logged, in order.
  std::vector<Rest> rests() const {
    std::vector<Rest> found;
    const std::string mark = "listapp: rest ";
    for (size_t at = mOutput.find(mark); at != std::string::npos; at = mOutput.find(mark, at + 1)) {
      Rest rest{};
      if (sscanf(mOutput.c_str() + at + mark.size(), "%d flings %d", &rest.offset,
                 &rest.flingFrames) == 2) {
        found.push_back(rest);
      }
    }
    return found;
  }
};

// A quick upward stroke of 550 pixels: the list follows the finger for five rows, then the
// fling carries it on by a share of the content that is a whole number of rows (the content
// is 300 rows, the fling distance speed * content / 100), and it stops there without any
// bounce, far from the end.
TEST_F(ListFlingTest, QuickStrokeFlingsOnAndStopsOnARowEdge) {
  ASSERT_EQ(run(R"(screenshot before
swipe 240 700 240 150 100
expect-log "listapp: rest" 30000
screenshot after
wait 500
screenshot later
quit
)"),
            0)
      << mOutput;
  EXPECT_EQ(offsetIn("before"), 0);
  const int offset = offsetIn("after");
  EXPECT_LT(offset, -550) << "no further than the finger: no fling";
  EXPECT_GT(offset, kEndOffset) << "a fling this quick stops short of the end";
  EXPECT_EQ(offset % kRowHeight, 0) << offset;
  EXPECT_EQ(offsetIn("later"), offset) << "moved after it was logged at rest";
  const std::vector<Rest> logged = rests();
  ASSERT_EQ(logged.size(), 1u) << mOutput;
  EXPECT_EQ(logged[0].offset, offset);
  EXPECT_GT(logged[0].flingFrames, 0) << "the parent hears of every fling frame";
}

// A very fast stroke flings past the end: the fling is held a third of the screen below the
// list's top and the bounce-back brings the last row's bottom to the screen's bottom, which is
// no row edge at the top (800 is not a multiple of the row height).
TEST_F(ListFlingTest, FastStrokeBouncesBackToTheEnd) {
  ASSERT_EQ(run(R"(swipe 240 750 240 50 40
expect-log "listapp: rest" 60000
screenshot end
quit
)"),
            0)
      << mOutput;
  EXPECT_EQ(offsetIn("end"), kEndOffset);
  const Pixels end = shot("end");
  EXPECT_EQ(bandRow(end[static_cast<size_t>(kHeight - 1) * kWidth + kBandX]), kRows - 1);
  const std::vector<Rest> logged = rests();
  ASSERT_EQ(logged.size(), 1u) << mOutput;
  EXPECT_EQ(logged[0].offset, kEndOffset);
  EXPECT_GT(logged[0].flingFrames, 0);
}

// A slow drag moves the list exactly as far as the finger went and does not fling; a later
// downward pull past the start springs back to the first row.
TEST_F(ListFlingTest, SlowDragFollowsTheFingerAndPullPastTheStartSpringsBack) {
  ASSERT_EQ(run(R"(swipe 240 700 240 480 2000
expect-log "listapp: rest" 30000
screenshot dragged
swipe 240 200 240 700 2000
expect-log "listapp: rest" 30000
screenshot start
quit
)"),
            0)
      << mOutput;
  EXPECT_EQ(offsetIn("dragged"), -220);
  EXPECT_EQ(offsetIn("start"), 0);
  const std::vector<Rest> logged = rests();
  ASSERT_EQ(logged.size(), 2u) << mOutput;
  EXPECT_EQ(logged[0].offset, -220);
  EXPECT_EQ(logged[0].flingFrames, 0);
  EXPECT_EQ(logged[1].offset, 0);
  EXPECT_EQ(logged[1].flingFrames, 0);
}

// A tap soon after a quick stroke stops the fling where it is: the list rests short of where
// the same stroke alone carries it (-9130, see above; -29590 were the moves merged) and does
// not move on afterwards.
TEST_F(ListFlingTest, TapStopsTheFlingWhereItIs) {
  ASSERT_EQ(run(R"(swipe 240 700 240 150 100
wait 300
tap 240 400
expect-log "listapp: rest" 30000
screenshot stopped
wait 1000
screenshot later
quit
)"),
            0)
      << mOutput;
  const int offset = offsetIn("stopped");
  EXPECT_LT(offset, -550) << "the fling had started";
  EXPECT_GT(offset, -9130) << "the fling went on";
  EXPECT_EQ(offsetIn("later"), offset);
  const std::vector<Rest> logged = rests();
  ASSERT_EQ(logged.size(), 1u) << mOutput;
  EXPECT_EQ(logged[0].offset, offset);
  EXPECT_GT(logged[0].flingFrames, 0);
}

}  // namespace
