#pragma once

// The loop harness of the control tests: a device root with a screen to present into, a
// fake clock, a recording screen for the controls to report to, and touches posted to a
// control as the touch thread posts them, run through the application's main loop.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "../party/party_test_views.h"
#include "DeviceRootFixture.h"
#include "SurfaceEngine.h"
#include "party/Message.h"
#include "party/MessageQueue.h"
#include "party/Session.h"
#include "party/Time.h"
#include "view/View.h"

namespace zelio::test {

inline uint64_t& fakeNowUs() {
  static uint64_t now = 0;
  return now;
}
inline uint64_t fakeClockSource() { return fakeNowUs(); }

constexpr COLORREF kRecordingScreenColor = 0xFF0000FF;

// A full screen of one colour that records the notifications and commands it receives.
class RecordingScreen : public View {
 public:
  RecordingScreen() : View(nullptr, nullptr, nullptr, VS_FULLSCREEN) { View::onCreate(); }

  struct Note {
    View* view;
    uint32_t code;
    uint32_t value;
  };
  struct Command {
    uint32_t id;
    uint32_t code;
    View* view;
  };
  int onNotify(View* view, uint32_t code, uint32_t value) override {
    notes.push_back({view, code, value});
    if (onNote) onNote(view, code, value);
    return 0;
  }
  int onCommand(uint32_t id, uint32_t code, View* view) override {
    commands.push_back({id, code, view});
    return 0;
  }
  int onDraw() override {
    std::vector<uint32_t> pixels(static_cast<size_t>(width()) * height(), kRecordingScreenColor);
    mTexture.create(width(), height(), pixels.data());
    return 0;
  }

  std::vector<Note> notes;
  std::vector<Command> commands;
  // Runs inside each notification (to look at the sender while it reports).
  std::function<void(View*, uint32_t, uint32_t)> onNote;
};

class ControlLoopTest : public DeviceRootTest {
 protected:
  void SetUp() override {
    DeviceRootTest::SetUp();
    makeDir("/dev/graphics");
    fakeNowUs() = 2'000'000'000;
    Time::setSource(fakeClockSource);
    gMessageQueue.clear();
    gSession.mViewZAxis.clearExistInvalidateViewFlag();
    party = std::make_unique<TestParty>();
    screen = std::make_unique<RecordingScreen>();
    quitter = std::make_unique<QuitView>();
  }
  void TearDown() override {
    quitter.reset();
    screen.reset();
    party.reset();
    gMessageQueue.clear();
    Time::setSource(nullptr);
    DeviceRootTest::TearDown();
  }

  static void advanceMs(uint32_t ms) { fakeNowUs() += static_cast<uint64_t>(ms) * 1000; }
  // A touch for `view` in its own coordinates, stamped now.
  static void touch(View* view, uint32_t id, int x, int y) {
    const uint32_t p1 =
        static_cast<uint16_t>(x) | (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
    gMessageQueue.post(Message(view, id, p1, 0, Time::getMillisecond()));
  }
  // A touch-down and a touch-up 100 ms later.
  static void tap(View* view, int downX, int upX, int y = 10) {
    touch(view, VM_TOUCHDOWN, downX, y);
    advanceMs(100);
    touch(view, VM_TOUCHUP, upX, y);
  }
  void runLoop() {
    quitter->post(0);
    EXPECT_EQ(party->messageAndRenderLoop(nullptr), 0);
  }
  static uint32_t pixel(int x, int y) { return gSurfaceEngine.getFrame()[y * 480 + x]; }
  std::vector<uint32_t> codes() const {
    std::vector<uint32_t> out;
    for (const auto& note : screen->notes) out.push_back(note.code);
    return out;
  }
  int count(uint32_t code) const {
    int n = 0;
    for (const auto& note : screen->notes) n += note.code == code ? 1 : 0;
    return n;
  }

  std::unique_ptr<TestParty> party;
  std::unique_ptr<RecordingScreen> screen;
  std::unique_ptr<QuitView> quitter;
};

}  // namespace zelio::test
