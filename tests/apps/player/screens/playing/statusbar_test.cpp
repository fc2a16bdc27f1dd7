// The status bar: the volume index table, the battery icon (and its charging animation),
// the equaliser preset name and the power-off of an empty battery; and the cover view on
// its own.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../../../../base/view/control_test_loop.h"
#include "../../../../base/view/drawing/image_session.h"
#include "LogCapture.h"
#include "party/KernelListener.h"
#include "player/library/BitmapFactory.h"
#include "player/shell/Player.h"
#include "player/device/SettingProvider.h"
#include "player/screens/coverView.h"
#include "player/screens/statusbar.h"
#include "playing_fixture.h"

namespace zelio {
namespace {

TEST(VolumeIndexTest, FollowsTheTable) {
  struct Case {
    int volume, index;
  };
  const Case cases[] = {
      {0, 0},     {61, 0},    {62, 1},    {65, 1},    {66, 2},    {104, 11},  {105, 11},
      {107, 12},  {113, 14},  {114, 14},  {115, 15},  {125, 20},  {126, 21},  {200, 95},
      {254, 149}, {255, 150}, {-1, -1},   {256, -1},  {1000, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(volumeIndex(c.volume), c.index) << c.volume;
}

constexpr int kIconX = 432;
constexpr int kIconY = 11;
constexpr int kMarkX = 447;
constexpr int kMarkY = 15;
constexpr int kChargingMark = 2309;

// The battery icon in the frame, apart from where the charging mark may lie over it.
void expectBatteryIcon(int id) {
  const test::ResourceImage icon = test::loadResourceImage(id);
  const test::ResourceImage mark = test::loadResourceImage(kChargingMark);
  ASSERT_GT(icon.width, 0);
  const Rect covered(kMarkX, kMarkY, kMarkX + mark.width, kMarkY + mark.height);
  int opaque = 0;
  int matching = 0;
  for (int y = 0; y < icon.height; ++y) {
    for (int x = 0; x < icon.width; ++x) {
      const int fx = kIconX + x;
      const int fy = kIconY + y;
      if ((icon.at(x, y) >> 24) != 0xFF || covered.ptIn(fx, fy)) continue;
      ++opaque;
      matching += (gSurfaceEngine.getFrame()[fy * 480 + fx] & 0xFFFFFF) == (icon.at(x, y) & 0xFFFFFF);
    }
  }
  EXPECT_GT(opaque, 4) << id;
  EXPECT_EQ(matching, opaque) << "battery icon " << id;
}

class StatusbarTest : public test::ControlLoopTest {
 protected:
  static void SetUpTestSuite() { test::openImageSession(); }
  void SetUp() override {
    ControlLoopTest::SetUp();
    battery("Discharging", 80);
  }
  void TearDown() override {
    bar.reset();
    gSettingProvider.uninitialize();
    ControlLoopTest::TearDown();
  }
  void battery(const char* status, int capacity) {
    writeFile("/sys/class/power_supply/rk-bat/status", std::string(status) + "\n");
    writeFile("/sys/class/power_supply/rk-bat/capacity", std::to_string(capacity) + "\n");
  }
  void make() {
    const Rect rect(0, 0, 480, 42);
    bar = std::make_unique<Statusbar>(nullptr, screen.get(), &rect, 0);
    bar->mPowerOffHandler = [this] { ++powerOffs; };
    bar->onCreate();
  }
  void tick() {
    advanceMs(1000);
    gMessageQueue.post(bar.get(), VM_TIMER, 16, 0);
    runLoop();
  }

  std::unique_ptr<Statusbar> bar;
  int powerOffs = 0;
};

// While charging from 35 % the icon steps through the icons of 40, 50, ... 100 % once a
// second, then starts again from what the battery holds.
TEST_F(StatusbarTest, ChargingIconFillsUpAndStartsAgain) {
  battery("Charging", 35);
  make();
  runLoop();
  EXPECT_EQ(bar->mBatteryStatus, BAT_CHARGING);
  expectBatteryIcon(2302);  // 35 / 10
  test::expectImageAt(kChargingMark, kMarkX, kMarkY, "charging mark");
  const int icons[] = {2303, 2304, 2305, 2306, 2307, 2308, 2300, 2302, 2303};
  const int capacities[] = {45, 55, 65, 75, 85, 95, 100, 35, 45};
  for (size_t i = 0; i < std::size(icons); ++i) {
    SCOPED_TRACE(i);
    tick();
    EXPECT_EQ(bar->mCapactity, capacities[i]);
    EXPECT_EQ(bar->mRealCapctity, 35);
    expectBatteryIcon(icons[i]);
  }
  // The battery charged meanwhile: the next round starts from there.
  battery("Charging", 72);
  while (bar->mCapactity != 100) tick();
  tick();
  EXPECT_EQ(bar->mCapactity, 72);
  EXPECT_EQ(bar->mRealCapctity, 72);
}

TEST_F(StatusbarTest, BatteryIconsByCapacityAndFullBattery) {
  struct Case {
    const char* status;
    int capacity;
    int icon;
    bool mark;
  };
  const Case cases[] = {
      {"Discharging", 0, 2298, false},  {"Discharging", 9, 2298, false},
      {"Discharging", 10, 2299, false}, {"Discharging", 25, 2301, false},
      {"Discharging", 99, 2308, false}, {"Discharging", 100, 2300, false},
      {"Full", 100, 2300, true},        {"Full", 40, 2300, true},
      {"Discharging", 250, 2300, false},  // out of range: clamped, no crash
      {"Discharging", -3, 2298, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status) + " " + std::to_string(c.capacity));
    battery(c.status, c.capacity);
    gSession.mViewZAxis.broadcastMessage(VM_DEVICECHANGE, DBT_BATTERY_CHANGE, 0);
    if (!bar) make();
    runLoop();
    EXPECT_EQ(bar->mRealCapctity, c.capacity);
    expectBatteryIcon(c.icon);
    const test::Match mark = test::matchInFrame(test::loadResourceImage(kChargingMark), kMarkX, kMarkY);
    if (c.mark) {
      EXPECT_EQ(mark.matching, mark.opaque);
    } else {
      EXPECT_LT(mark.matching, mark.opaque);
    }
  }
}

TEST_F(StatusbarTest, EmptyBatteryPowersOffOnce) {
  battery("Discharging", 5);
  make();
  tick();
  EXPECT_EQ(powerOffs, 0);
  battery("Discharging", 0);
  test::LogCapture log;
  tick();
  tick();
  tick();
  EXPECT_EQ(powerOffs, 1);
  EXPECT_FALSE(bar->mShowmessageView);
  EXPECT_TRUE(log.contains("battery empty"));
  // Charging at 0 % is no reason to power off.
  powerOffs = 0;
  bar.reset();
  battery("Charging", 0);
  make();
  tick();
  EXPECT_EQ(powerOffs, 0);
  // Nor is a battery that cannot be read.
  bar.reset();
  battery("Discharging", 0);
  ::unlink(hostPath("/sys/class/power_supply/rk-bat/capacity").c_str());
  make();
  tick();
  EXPECT_EQ(powerOffs, 0);
}

TEST_F(StatusbarTest, ShowsTheEqualiserPresetNameAndTheVolumeIndex) {
  makeDir("/data");
  gSettingProvider.initialize();
  ASSERT_TRUE(gSettingProvider.isOpen());
  make();
  const int names[] = {60, 63, 61, 64, 62, 65};
  for (int preset = 0; preset < 6; ++preset) {
    gSettingProvider.update(6, 1);
    gSettingProvider.update(5, preset);
    bar->setEqstatus();
    EXPECT_EQ(bar->mEqstate, names[preset]) << preset;
  }
  gSettingProvider.update(5, 9);  // no such preset
  bar->setEqstatus();
  EXPECT_EQ(bar->mEqstate, 0);
  gSettingProvider.update(6, 0);
  gSettingProvider.update(5, 2);
  bar->setEqstatus();
  EXPECT_EQ(bar->mEqstate, 0);

  gPlayer.mDeviceManager.mVolume = 200;
  bar->setVolumeIndex();
  EXPECT_EQ(bar->mIndex, 95);
  gPlayer.mDeviceManager.mVolume = 300;  // no index: the last one stays
  bar->setVolumeIndex();
  EXPECT_EQ(bar->mIndex, 95);
  gPlayer.mDeviceManager.mVolume = 128;
  runLoop();
  test::expectImageAt(2317, 280, 8, "volume image");
}

class CoverViewTest : public test::ControlLoopTest {
 protected:
  static void SetUpTestSuite() { test::openImageSession(); }
  void SetUp() override {
    ControlLoopTest::SetUp();
    const Rect rect(0, 0, 480, 480);
    cover = std::make_unique<CoverView>(nullptr, screen.get(), &rect, 0);
    cover->onCreate();
  }
  void TearDown() override {
    cover.reset();
    ControlLoopTest::TearDown();
  }
  void release(int downX, int upX, uint32_t flags) {
    touch(cover.get(), VM_TOUCHDOWN, downX, 100);
    advanceMs(50);
    const uint32_t p1 = static_cast<uint16_t>(upX) | (100u << 16);
    gMessageQueue.post(Message(cover.get(), VM_TOUCHUP, p1, flags, Time::getMillisecond()));
    runLoop();
  }
  std::unique_ptr<CoverView> cover;
};

// The horizontal speed is the flag word's low byte, signed (bytes above 126 are negative),
// and counts as 0 when the touch went mostly vertically.
TEST_F(CoverViewTest, GesturesBecomeCommandsToTheParent) {
  struct Case {
    int downX, upX;
    uint32_t flags;
    uint32_t id, code;  // 0, 0: none
  };
  const Case cases[] = {
      {200, 200, 0, 14, 0},               // tap
      {200, 296, 0, 14, 0},               // 96 px is still a tap
      {200, 297, 0, 4096, 2},             // swipe right
      {300, 203, 0, 4096, 1},             // swipe left
      {200, 210, 20, 4096, 2},            // quick flick right
      {200, 190, 0xEC, 4096, 1},          // quick flick left (-20)
      {200, 190, 127, 4096, 1},           // 127 counts as negative
      {200, 210, 0x20000000 | 40, 14, 0},  // mostly vertical: the speed does not count
      {0, 300, 0, 0, 0},                  // a touch-down at x 0 is not recorded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.downX) + " -> " + std::to_string(c.upX));
    screen->commands.clear();
    release(c.downX, c.upX, c.flags);
    if (c.id == 0) {
      EXPECT_TRUE(screen->commands.empty());
    } else {
      ASSERT_EQ(screen->commands.size(), 1u);
      EXPECT_EQ(screen->commands[0].id, c.id);
      EXPECT_EQ(screen->commands[0].code, c.code);
      EXPECT_EQ(screen->commands[0].view, cover.get());
    }
    EXPECT_EQ(cover->mTouchDownPoint.x, -1);
  }
  // A release without a touch-down sends nothing.
  screen->commands.clear();
  const uint32_t p1 = 100u | (100u << 16);
  gMessageQueue.post(Message(cover.get(), VM_TOUCHUP, p1, 0, Time::getMillisecond()));
  runLoop();
  EXPECT_TRUE(screen->commands.empty());
}

TEST_F(CoverViewTest, DrawsThePictureElseTheImageElseTheTranslucentBackground) {
  cover->setImageResoure(0);
  EXPECT_EQ(cover->ResType, -1);
  runLoop();
  // 0xc8000000 over the blue screen behind it.
  const uint32_t dim = pixel(240, 240);
  EXPECT_EQ(dim & 0xFF0000, 0u);
  EXPECT_GT(dim & 0xFF, 0x30u);
  EXPECT_LT(dim & 0xFF, 0x40u);

  cover->setImageResoure(2310);
  EXPECT_EQ(cover->ResType, 1);
  runLoop();
  test::expectImageAt(2310, 0, 0, "default cover");

  std::vector<uint8_t> rgba(4 * 4 * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = 0x10;
    rgba[i + 1] = 0x80;
    rgba[i + 2] = 0xF0;
    rgba[i + 3] = 0xFF;
  }
  MSkBitmap picture;
  picture.setPixels(rgba.data(), 4, 4);
  cover->setMSkBitmap(&picture);
  runLoop();
  EXPECT_EQ(pixel(2, 2) & 0xFFFFFF, 0x1080F0u);
  cover->setMSkBitmap(nullptr);
  runLoop();
  test::expectImageAt(2310, 0, 0, "default cover again");
}

}  // namespace
}  // namespace zelio
