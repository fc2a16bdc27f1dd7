#pragma once

// The loop harness of the dialog tests: the control tests' loop (fresh device root, fake
// clock, recording screen) with the image's resource file and fonts, the device files the
// volume and headset are read from, and key presses fed through the key task as the key
// and timer threads feed them.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "../../../../base/view/control_test_loop.h"
#include "../../../../base/view/drawing/image_session.h"
#include "party/Session.h"
#include "party/TimingTask.h"
#include "player/shell/Player.h"
#include "player/library/mediaprovider.h"

namespace zelio::test {

constexpr uint32_t kVolumeDownKey = 114;
constexpr uint32_t kVolumeUpKey = 115;

class DialogLoopTest : public ControlLoopTest {
 protected:
  static void SetUpTestSuite() { openImageSession(); }
  void SetUp() override {
    ControlLoopTest::SetUp();
    ASSERT_TRUE(gSessionLocal.mResource.isOpen()) << "no session on the device image";
    makeDir("/sys/class/codec");
    setHeadset(0);
    keys.setDispatcher([this](uint32_t code, uint32_t flags) {
      gSession.dispatchKeycode(code, flags);
      onKeyDispatched(code, flags);
    });
  }

  // The music library in the fresh root, with both card folders; the scanner's messages
  // go nowhere until a test installs its targets.
  void openLibrary() {
    for (const char* dir : {"/data", "/mnt/firstsd", "/mnt/external_sd", "/sys/power"}) {
      makeDir(dir);
    }
    ASSERT_EQ(gmediaprovider.initialize(), 0);
    mediaprovider::setNotifyTargets(nullptr, nullptr);
  }
  static void closeLibrary() {
    gmediaprovider.waitForScanners();
    mediaprovider::setNotifyTargets(nullptr, nullptr);
    gmediaprovider.close();
  }

  void setHeadset(int state) { writeFile("/sys/class/switch/h2w/state", std::to_string(state)); }
  static int volume() { return gPlayer.mDeviceManager.getVolume(); }

  // Holds `code` for `holdMs` (a multiple of 10) through the key task, ticking it every
  // 10 ms on the fake clock, and runs the loop after every key message: the press, the
  // repeats (from 300 ms, every 100 ms) and the release.
  void holdKey(uint32_t code, uint32_t holdMs) {
    const uint32_t start = Time::getMillisecond();
    keys.push(code | KeyTimingTask::kKeyPressed);
    keys.process(start);
    for (uint32_t t = 10; t <= holdMs; t += 10) {
      advanceMs(10);
      if (t == holdMs) keys.push(code);  // the release
      keys.process(start + t);
    }
  }

  // Runs after each key message has been handled by the loop.
  std::function<void(uint32_t code, uint32_t flags)> afterKey;

  KeyTimingTask keys;

 private:
  void onKeyDispatched(uint32_t code, uint32_t flags) {
    runLoop();
    if (afterKey) afterKey(code, flags);
  }
};

}  // namespace zelio::test
