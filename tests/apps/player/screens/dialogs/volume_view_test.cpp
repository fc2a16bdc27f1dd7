// The volume view through the real loop: the volume index table, the images of the dial by
// index, the steps of short and held volume keys fed through the key task, the line output
// and the hide timer.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dialog_loop.h"
#include "player/screens/statusbar.h"
#include "player/screens/volumeView.h"

namespace zelio {
namespace {

using test::kVolumeDownKey;
using test::kVolumeUpKey;

TEST(VolumeIndexTest, DeviceVolumeToShownIndex) {
  struct Case {
    int volume;
    int index;
  };
  const Case cases[] = {
      {0, 0},    {61, 0},   {62, 1},    {65, 1},    {66, 2},   {103, 11}, {104, 11}, {105, 11},
      {106, 11}, {107, 12}, {112, 13},  {113, 14},  {114, 14}, {115, 15}, {124, 19}, {125, 20},
      {126, 21}, {200, 95}, {254, 149}, {255, 150}, {-1, -1},  {256, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(volumeIndex(c.volume), c.index) << "volume " << c.volume;
  // Every volume has an index, and louder never shows less.
  for (int v = 1; v <= 255; ++v) EXPECT_GE(volumeIndex(v), volumeIndex(v - 1)) << v;
}

// The dial image of an index: the images are stored from 2141 on in the order of the
// indexes written in decimal and sorted as text.
int levelImage(int index) {
  std::vector<std::string> texts;
  for (int i = 0; i <= 150; ++i) texts.push_back(std::to_string(i));
  std::sort(texts.begin(), texts.end());
  const auto at = std::find(texts.begin(), texts.end(), std::to_string(index));
  return 2141 + static_cast<int>(at - texts.begin());
}

// The bounding box of the white pixels in rows top..bottom, columns left..right.
Rect whiteInk(int top, int bottom, int left = 0, int right = 480) {
  Rect box(480, 800, -1, -1);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if ((gSurfaceEngine.getFrame()[y * 480 + x] & 0xFFFFFF) != 0xFFFFFF) continue;
      box.set(std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
              std::max(box.bottom, y + 1));
    }
  }
  return box;
}

TEST(VolumeIndexTest, DialImagesFollowTheIndexTextOrder) {
  for (int index = 0; index <= 150; ++index) {
    EXPECT_EQ(VolumeView::volumeMaskResourceId(index), levelImage(index)) << "index " << index;
  }
  EXPECT_EQ(VolumeView::volumeMaskResourceId(0), 2141);
  EXPECT_EQ(VolumeView::volumeMaskResourceId(1), 2142);
  EXPECT_EQ(VolumeView::volumeMaskResourceId(10), 2143);
  EXPECT_EQ(VolumeView::volumeMaskResourceId(100), 2144);
  EXPECT_EQ(VolumeView::volumeMaskResourceId(2), 2204);
  EXPECT_EQ(VolumeView::volumeMaskResourceId(150), 2199);
  EXPECT_EQ(VolumeView::volumeMaskResourceId(151), 0);
  EXPECT_EQ(VolumeView::volumeMaskResourceId(-1), 0);
}

class VolumeViewTest : public test::DialogLoopTest {
 protected:
  void SetUp() override {
    DialogLoopTest::SetUp();
    timersBefore = gSession.timerCount();
    const Rect screenRect(0, 0, 480, 800);
    view = std::make_unique<VolumeView>(L"Volume", nullptr, &screenRect, VS_FULLSCREEN);
    view->onCreate();
    view->onActivate();
    view->setFocus();
    runLoop();
  }
  void TearDown() override {
    view.reset();
    EXPECT_EQ(hideTimers(), 0) << "the view took its timer with it";
    DialogLoopTest::TearDown();
  }
  // The volumes after each key message of a press held for holdMs from `start`.
  std::vector<int> volumesWhileHolding(int start, uint32_t key, uint32_t holdMs) {
    gPlayer.mDeviceManager.setVolume(start);
    std::vector<int> seen;
    afterKey = [&seen](uint32_t, uint32_t) { seen.push_back(volume()); };
    holdKey(key, holdMs);
    afterKey = nullptr;
    return seen;
  }
  static std::string codecLevel() {
    return std::to_string(volume() * 1000 + volume());  // no balance, normal gain
  }

  // The hide timer runs while this is 1.
  int hideTimers() const { return gSession.timerCount() - timersBefore; }

  std::unique_ptr<VolumeView> view;
  int timersBefore = 0;
};

TEST_F(VolumeViewTest, ShortAndHeldKeysStepTheVolume) {
  struct Case {
    const char* what;
    int start;
    uint32_t key;
    uint32_t holdMs;
    std::vector<int> volumes;  // after the press, each repeat and the release
  };
  const Case cases[] = {
      {"down at 63 reaches the lowest audible volume", 63, kVolumeDownKey, 80, {63, 62}},
      {"down at 62 mutes", 62, kVolumeDownKey, 80, {62, 0}},
      {"down below 62 mutes", 40, kVolumeDownKey, 80, {40, 0}},
      {"down at 0 stays", 0, kVolumeDownKey, 80, {0, 0}},
      {"up from mute returns to 62", 0, kVolumeUpKey, 80, {0, 62}},
      {"up by one", 100, kVolumeUpKey, 120, {100, 101}},
      {"up at the top stays", 255, kVolumeUpKey, 80, {255, 255}},
      // Repeats at 300, 400, 500 and 600 ms, the release at 650 ms: the second long repeat
      // does nothing, later ones step by two.
      {"held up", 100, kVolumeUpKey, 650, {100, 101, 101, 103, 105, 107}},
      {"held up to the top", 253, kVolumeUpKey, 650, {253, 254, 254, 255, 255, 255}},
      {"held down", 100, kVolumeDownKey, 650, {100, 99, 97, 95, 93, 91}},
      // Two below 63 is 61, which the next step mutes.
      {"held down to mute", 64, kVolumeDownKey, 450, {64, 63, 61, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(volumesWhileHolding(c.start, c.key, c.holdMs), c.volumes) << c.what;
    EXPECT_EQ(readFile("/sys/class/codec/cs4398_volume"), codecLevel() + '\0') << c.what;
    EXPECT_EQ(view->mvolume, c.volumes.back()) << c.what;
  }
}

TEST_F(VolumeViewTest, OtherKeysPassToTheApplication) {
  for (uint32_t key : {116u, 160u, 161u, 162u, kVolumeDownKey, kVolumeUpKey}) {
    party->mKeys.clear();
    gMessageQueue.post(view.get(), VM_KEY, key, 80);
    runLoop();
    ASSERT_EQ(party->mKeys.size(), 1u);
    const bool volumeKey = key == kVolumeDownKey || key == kVolumeUpKey;
    EXPECT_EQ(party->mKeys[0][2], volumeKey ? 0 : 1) << key;
  }
}

TEST_F(VolumeViewTest, LineOutKeepsTheVolumeAndTheViewOpen) {
  setHeadset(2);
  for (uint32_t key : {kVolumeUpKey, kVolumeDownKey}) {
    EXPECT_EQ(volumesWhileHolding(120, key, 650), std::vector<int>(6, 120)) << key;
  }
  setHeadset(3);
  EXPECT_EQ(volumesWhileHolding(120, kVolumeUpKey, 80), std::vector<int>(2, 120));
  // The last release restarted the hide timer.
  advanceMs(1990);
  gSession.timerTimerProc();
  runLoop();
  EXPECT_EQ(hideTimers(), 1);
}

// The hide timer runs 2 s from the activation and from every handled key; when it fires it
// is stopped and the application is asked to hide the view.
TEST_F(VolumeViewTest, HidesTwoSecondsAfterTheLastKey) {
  EXPECT_EQ(hideTimers(), 1);
  advanceMs(1500);
  gSession.timerTimerProc();
  runLoop();
  holdKey(kVolumeUpKey, 80);
  advanceMs(1990);
  gSession.timerTimerProc();
  runLoop();
  EXPECT_EQ(hideTimers(), 1) << "fired 2 s after the activation, not the key";
  advanceMs(20);
  gSession.timerTimerProc();
  runLoop();
  EXPECT_EQ(hideTimers(), 0);
  // A timer of another id is not the hide timer.
  view->setTimer(7, 100);
  view->onTimer(7);
  EXPECT_EQ(hideTimers(), 1);
  view->killTimer(7);
}

TEST_F(VolumeViewTest, DialShowsTheLevelImageAndIndexOfTheVolume) {
  struct Case {
    int volume;
    int index;
  };
  const test::ResourceImage dial = test::loadResourceImage(2292);
  ASSERT_GT(dial.width, 0);
  Rect narrow;
  for (const Case& c : {Case{66, 2}, Case{40, 0}, Case{126, 21}, Case{255, 150}}) {
    gPlayer.mDeviceManager.setVolume(c.volume);
    view->invalidateRect(nullptr);
    runLoop();
    EXPECT_EQ(view->mIndex, c.index);
    const test::ResourceImage level = test::loadResourceImage(levelImage(c.index));
    const test::Match match = test::matchInFrame(level, 52, 190);
    EXPECT_GT(match.opaque, 0) << c.volume;
    EXPECT_EQ(match.matching, match.opaque) << c.volume;
    // The caption and the index in white, centred in the dial (inside its ring, which the
    // level images may light in white).
    const Rect caption = whiteInk(190 + 120, 190 + 152, 130, 350);
    const Rect index = whiteInk(190 + 152, 190 + 240, 130, 350);
    EXPECT_GT(caption.width(), 40) << c.volume;
    EXPECT_GT(index.width(), 15) << c.volume;
    EXPECT_LE(std::abs(caption.left + caption.right - 480), 6) << c.volume;
    EXPECT_LE(std::abs(index.left + index.right - 480), 6) << c.volume;
    if (c.index == 2) narrow = index;
    if (c.index == 150) {
      EXPECT_GT(index.width(), 2 * narrow.width());
    }
  }
  // Showing index 150 is not showing index 2.
  const test::ResourceImage two = test::loadResourceImage(levelImage(2));
  const test::Match other = test::matchInFrame(two, 52, 190);
  EXPECT_LT(other.matching, other.opaque);
}

TEST_F(VolumeViewTest, LineOutShowsLineoutInsteadOfTheDial) {
  gPlayer.mDeviceManager.setVolume(150);
  for (int state : {2, 3}) {
    setHeadset(state);
    view->invalidateRect(nullptr);
    runLoop();
    const test::Match dial = test::matchInFrame(test::loadResourceImage(2292), 52, 190);
    EXPECT_LT(dial.matching, dial.opaque / 2) << state;
    const Rect text = whiteInk(0, 800);
    EXPECT_GT(text.width(), 200) << state;
    EXPECT_LT(text.height(), 90) << state;
    EXPECT_LE(std::abs(text.left + text.right - 480), 8) << text.left << ".." << text.right;
    EXPECT_LE(std::abs(text.top + text.bottom - 800), 12) << text.top << ".." << text.bottom;
  }
  setHeadset(1);  // headphones: the dial again
  view->invalidateRect(nullptr);
  runLoop();
  const test::Match level = test::matchInFrame(test::loadResourceImage(levelImage(45)), 52, 190);
  EXPECT_EQ(level.matching, level.opaque);
}

}  // namespace
}  // namespace zelio
