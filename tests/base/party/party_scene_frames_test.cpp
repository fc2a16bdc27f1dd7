#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DeviceRootFixture.h"
#include "SurfaceEngine.h"
#include "party/MessageQueue.h"
#include "party/Party.h"
#include "party/Session.h"
#include "party_test_views.h"
#include "view/View.h"

namespace zelio {
namespace {

struct FrameSample {
  int x, y;
  uint32_t color;
};

struct LastFrameCase {
  const char* name;
  int type;
  FrameSample samples[2];
};

constexpr uint32_t kOld = 0xFFFF0000;
constexpr uint32_t kNew = 0xFF0000FF;
constexpr uint32_t kPanel = 0xFF00FF00;

const LastFrameCase kCases[] = {
    // Old screen at -460, new one at 20.
    {"left", SCENE_SWITCH_LEFT_MOVE, {{19, 400, kOld}, {20, 400, kNew}}},
    // Old screen at 460, new one at -20.
    {"right", SCENE_SWITCH_RIGHT_MOVE, {{459, 400, kNew}, {460, 400, kOld}}},
    // The 360-row panel at 350 - 360 over the old screen.
    {"down", SCENE_SWITCH_DROP_DOWN, {{240, 349, kPanel}, {240, 350, kOld}}},
    // The panel at -355 over the new screen.
    {"up", SCENE_SWITCH_DROP_UP, {{240, 4, kPanel}, {240, 5, kNew}}},
};

// The engine presents into fb0, alternating between its two buffers, so after a switch
// the buffer not named by the state file holds the last animation frame. The engine opens
// fb0 once per process, so every case runs in this one test.
class SceneFramesTest : public test::DeviceRootTest {
 protected:
  uint32_t presentedPixel(int buffer, int x, int y) const {
    const std::string fb = readFile("/dev/graphics/fb0");
    EXPECT_EQ(fb.size(), 2u * SurfaceEngine::kFrameBytes);
    if (fb.size() != 2u * SurfaceEngine::kFrameBytes) return 0;
    const size_t offset = static_cast<size_t>(buffer) * SurfaceEngine::kFrameBytes +
                          (static_cast<size_t>(y) * SurfaceEngine::kScreenWidth + x) * 4;
    uint32_t color = 0;
    for (int i = 3; i >= 0; --i) color = (color << 8) | static_cast<uint8_t>(fb[offset + i]);
    return color;
  }
  int latestBuffer() const {
    const std::string state = readFile("/dev/graphics/fb0.state");
    const size_t at = state.find("buffer ");
    EXPECT_NE(at, std::string::npos) << state;
    return at == std::string::npos ? 0 : state[at + 7] - '0';
  }
  // Handles what is queued, renders, and ends the loop.
  static void runLoop(Party& party, QuitView& quit) {
    quit.post(0);
    EXPECT_EQ(party.messageAndRenderLoop(nullptr), 0);
  }
};

TEST_F(SceneFramesTest, LastAnimationFrameShowsBothScenesAtTheirOffsets) {
  makeDir("/dev/graphics");
  gMessageQueue.clear();
  ASSERT_EQ(gSurfaceEngine.initialize(), SE_SUCCESS);
  TestParty party;
  QuitView quit;
  for (const LastFrameCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ColorScreen before(kOld);
    ColorScreen after(kNew);
    after.bringToBottom();
    ColorScreen panel(kPanel, 0);
    panel.mShowState = VIEW_SHOW_MINIMIZE;
    panel.mRect.set(0, 0, 480, 360);
    panel.onDraw();
    party.mDropDown = &panel;
    runLoop(party, quit);

    after.setSceneSwitchType(c.type);
    after.bringToTop();
    after.invalidateRect(nullptr);
    runLoop(party, quit);

    const int latest = latestBuffer();
    EXPECT_EQ(presentedPixel(latest, 240, 400), kNew);
    for (const FrameSample& sample : c.samples) {
      EXPECT_EQ(presentedPixel(latest ^ 1, sample.x, sample.y), sample.color)
          << "at " << sample.x << "," << sample.y;
    }
    party.mDropDown = nullptr;
  }
}

}  // namespace
}  // namespace zelio
