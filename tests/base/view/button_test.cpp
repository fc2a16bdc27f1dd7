/*
 * Taps buttons through the main loop and checks the commands the recording screen receives, then
 * compares single pixels to see which frame is drawn.
 */
#include "view/Button.h"

#include <gtest/gtest.h>

#include "control_test_loop.h"

namespace zelio {
namespace {

class ButtonTest : public test::ControlLoopTest {};

TEST_F(ButtonTest, RepeatButtonsCommandOnPressAndReleaseOthersOnReleaseOnly) {
  struct Case {
    uint32_t id;
    size_t commands;
  };
  // Ids 10 and 11 are the repeating ones, with one command for the press and one for the release.
  for (const Case& c : {Case{10, 2}, Case{11, 2}, Case{5, 1}, Case{12, 1}}) {
    SCOPED_TRACE(c.id);
    // The screen is shared by all the cases, so the previous button's commands must go first.
    screen->commands.clear();
    const Rect rect(20, 300, 120, 360);
    Button button(c.id, nullptr, screen.get(), &rect, 0);
    button.onCreate();
    tap(&button, 10, 400);  // released far outside: still a command
    runLoop();
    ASSERT_EQ(screen->commands.size(), c.commands);
    for (const auto& command : screen->commands) {
      EXPECT_EQ(command.id, c.id);
      EXPECT_EQ(command.code, 0u);
      EXPECT_EQ(command.view, &button);
    }
    EXPECT_FALSE(button.mPressed);
  }
}

TEST_F(ButtonTest, DrawsItsOwnFrameUnlessTheStyleSaysOtherwise) {
  const Rect rect(20, 300, 120, 360);
  Button framed(1, nullptr, screen.get(), &rect, 0);
  framed.onCreate();
  runLoop();
  // The corner samples the frame's edge and (60, 330) its inside; shown held, both have the same
  // colour.
  EXPECT_EQ(pixel(20, 300), 0xFF525252u);
  EXPECT_EQ(pixel(60, 330), 0xFF0F0F0Fu);
  framed.setTextEnable(1);  // shown held
  runLoop();
  EXPECT_EQ(pixel(20, 300), 0xFF969696u);
  EXPECT_EQ(pixel(60, 330), 0xFF969696u);

  const Rect other(200, 300, 300, 360);
  Button bare(2, nullptr, screen.get(), &other, Button::kStyleNoFrame);
  bare.onCreate();
  runLoop();
  EXPECT_EQ(pixel(250, 330), test::kRecordingScreenColor);  // transparent: the screen shows
}

}  // namespace
}  // namespace zelio
