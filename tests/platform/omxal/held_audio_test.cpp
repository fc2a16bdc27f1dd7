#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "HeldAudio.h"

namespace omxal {
namespace {

const PcmFormat kStereo16{44100, 2, 16};

// Frames whose two samples are both their position in the track.
std::vector<uint8_t> frames(int64_t start, int64_t count) {
  std::vector<uint8_t> pcm(static_cast<size_t>(count) * 4);
  for (int64_t f = 0; f < count; ++f) {
    const auto v = static_cast<int16_t>(start + f);
    std::memcpy(pcm.data() + f * 4, &v, 2);
    std::memcpy(pcm.data() + f * 4 + 2, &v, 2);
  }
  return pcm;
}

void record(HeldAudio& held, int64_t start, int64_t count, uint64_t serial) {
  const std::vector<uint8_t> pcm = frames(start, count);
  held.record(pcm.data(), count, start, serial, kStereo16);
}

// Each piece given back holds exactly the frames it says, and together they run without a
// break up to `end`.
void expectRun(const std::vector<HeldPiece>& pieces, int64_t start, int64_t end) {
  int64_t at = start;
  for (const HeldPiece& piece : pieces) {
    EXPECT_EQ(piece.startFrame, at);
    EXPECT_EQ(std::vector<uint8_t>(piece.pcm.begin(), piece.pcm.end()),
              frames(piece.startFrame, piece.frames));
    at += piece.frames;
  }
  EXPECT_EQ(at, end);
}

TEST(HeldAudioTest, KeepsWhatTheSinkHoldsAndGivesBackTheNewestFramesInOrder) {
  HeldAudio held;
  for (int64_t start : {0, 100, 200}) record(held, start, 100, 1);
  held.keepNewest(150);  // the oldest step has been heard
  EXPECT_EQ(held.frames(), 200);
  EXPECT_EQ(held.newestRun(1), 200);

  // A part of a step: its tail comes back, its head stays.
  const std::vector<HeldPiece> back = held.takeNewest(130);
  ASSERT_EQ(back.size(), 2u);
  expectRun(back, 170, 300);
  EXPECT_EQ(held.frames(), 70);
  expectRun(held.takeNewest(1000), 100, 170);
  EXPECT_TRUE(held.empty());
  EXPECT_TRUE(held.takeNewest(10).empty());
}

TEST(HeldAudioTest, GivesBackOnlyTheNewestTrackUpToAGap) {
  HeldAudio held;
  record(held, 900, 100, 1);  // the end of the track before
  record(held, 0, 50, 2);
  EXPECT_EQ(held.newestRun(2), 50);
  EXPECT_EQ(held.newestRun(1), 0) << "the newest frames are of another track";
  expectRun(held.takeNewest(500), 0, 50);
  EXPECT_EQ(held.frames(), 100);

  held.clear();
  record(held, 0, 100, 3);
  record(held, 300, 100, 3);  // after a jump within the track
  EXPECT_EQ(held.newestRun(3), 100);
  expectRun(held.takeNewest(500), 300, 400);

  held.clear();
  held.keepNewest(0);
  EXPECT_TRUE(held.empty());
  EXPECT_EQ(held.frames(), 0);
}

}  // namespace
}  // namespace omxal
