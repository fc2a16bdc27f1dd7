// The shell's screen handling: the message dialog's nested loop and answers, dismissView,
// the pull-down gesture from the top strip, the backlight-off and power-off messages, the
// power-off picture and the USB screen's two modes.

#include <gtest/gtest.h>

#include <string>

#include "../../../base/view/drawing/image_session.h"
#include "LogCapture.h"
#include "PlayerFixture.h"
#include "party/KernelListener.h"
#include "party/MessageQueue.h"
#include "party/Session.h"
#include "player/shell/Player.h"
#include "player/screens/dropDownView.h"
#include "player/screens/messageView.h"
#include "player/screens/playingView.h"
#include "player/screens/usbView.h"
#include "player/screens/volumeView.h"
#include "view/Button.h"

namespace zelio {
namespace {

// Drives the shell's screens through the message loop and judges them by the top full view, the
// focus, the log and pixels of the frame. The fixture starts on the now-playing screen, so
// gPlayer.mPlayingView is the place that closing a dialog, panel or overlay leads back to. Posted
// messages, taps and drags take effect while the loop is pumped, which is why pumpUntilIdle stands
// between an action and the checks on it. The tests and the shell share the globals gPlayer,
// gSession and gMessageQueue.
class ScreensTest : public test::PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    startOnNowPlaying();
  }
  static View* topScreen() { return gSession.mViewZAxis.findToppestFullView(); }
  static View* focus() { return gSession.mViewZAxis.getFocus(); }
};

TEST_F(ScreensTest, TheMessageDialogReturnsItsAnswerAndGoesAway) {
  struct Case {
    int answer;
    int expected;
  };
  for (const Case c : {Case{VIEW_ID_YES, VIEW_ID_YES}, Case{VIEW_ID_NO, VIEW_ID_NO}}) {
    // The answer is queued first because messageView runs its own nested loop and returns only
    // once the dialog is answered; queued afterwards, it would come too late.
    answerDialogs({c.answer});
    test::LogCapture log;
    // The view count taken before the dialog must come back afterwards, which shows that the
    // dialog left the view stack and was not merely covered.
    const int before = gSession.mViewZAxis.count();
    EXPECT_EQ(messageView(98, 1 | VS_MODAL), c.expected);
    EXPECT_TRUE(log.contains("messageAndRenderLoop result messageViesShow=1 reuslt=" +
                             std::to_string(c.expected)));
    EXPECT_FALSE(gPlayer.messageViesShow);
    EXPECT_FALSE(gPlayer.mSDinsertViewShow);
    EXPECT_EQ(gPlayer.mMessageView, nullptr);
    EXPECT_EQ(gSession.mViewZAxis.count(), before);
    ASSERT_TRUE(pumpUntilIdle());
    EXPECT_EQ(focus(), gPlayer.mPlayingView);
  }
  // One answer was used up in each of the two passes, so no further dialog opened unnoticed.
  EXPECT_EQ(dialogsAnswered(), 2);
}

TEST_F(ScreensTest, TheMessageDialogDrawsItsTextAboveTheTwoButtons) {
  // The dialog as Player::messageView makes it, drawn by the loop without its nested loop.
  const Rect rect(32, 200, 32 + 416, 200 + 300);
  MessageView dialog(L"Message", nullptr, &rect, 1);
  dialog.setTextId(98, 0, 0);
  dialog.onCreate();
  ASSERT_TRUE(pumpUntilIdle());
  const uint32_t frameColour = 0xff525252;
  EXPECT_EQ(pixel(32, 350) & 0xffffff, frameColour & 0xffffff);   // left edge
  EXPECT_EQ(pixel(33, 350) & 0xffffff, frameColour & 0xffffff);   // the second frame
  // x = 237 lies in the gap between the buttons, which span 34 to 233 and 242 to 441, and y = 460
  // lies within their rows 428 to 492. The frame colour must show through there.
  EXPECT_EQ(pixel(32 + 205, 200 + 300 - 40) & 0xffffff, frameColour & 0xffffff);  // between
  ASSERT_NE(dialog.mButton[0], nullptr);
  EXPECT_EQ(dialog.mButton[0]->mRect, Rect(34, 200 + 228, 32 + 201, 200 + 292));
  EXPECT_EQ(dialog.mButton[1]->mRect, Rect(34 + 208, 200 + 228, 32 + 201 + 208, 200 + 292));
  int ink = 0;  // white text in the area above the buttons
  // The scan stops at row 427, just above the buttons' top edge at 428, so white button labels
  // cannot count as dialog text.
  for (int y = 210; y < 200 + 228; ++y) {
    for (int x = 40; x < 440; ++x) ink += (pixel(x, y) & 0xffffff) == 0xffffff ? 1 : 0;
  }
  EXPECT_GT(ink, 100);
}

TEST_F(ScreensTest, DismissViewFocusesTheScreenNowDisplayed) {
  gPlayer.showVolumeView();
  ASSERT_TRUE(pumpUntilIdle());
  ASSERT_EQ(focus(), gPlayer.mVolumeView);
  test::LogCapture log;
  gPlayer.dismissView(gPlayer.mVolumeView);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(log.contains("dismissView"));
  EXPECT_EQ(topScreen(), gPlayer.mPlayingView);
  EXPECT_EQ(focus(), gPlayer.mPlayingView);
  // Clearing drops the line logged by the first dismissal; what is then captured comes from the
  // null call alone, which must return without logging.
  log.clear();
  gPlayer.dismissView(nullptr);
  EXPECT_FALSE(log.contains("dismissView"));
}

TEST_F(ScreensTest, OnlyADragFromTheTopStripPullsThePanelDown) {
  // reachesShell tells whether the drag arrived at the shell's default message handling, pulls
  // whether the panel really came down.
  struct Case {
    int x, fromY;
    bool reachesShell;
    bool pulls;
  };
  const Case cases[] = {
      {240, 30, true, true},
      {240, 60, false, false},  // below the strip: the touch belongs to the screen
      {40, 30, false, false},   // left of the strip: the title's back button area
  };
  for (const Case& c : cases) {
    // Starts the pass from the now-playing screen with the focus on it, whatever the previous drag
    // left behind.
    gPlayer.showPlayingView();
    ASSERT_TRUE(pumpUntilIdle());
    test::LogCapture log;
    drag(c.x, c.fromY, c.x, 90);
    ASSERT_TRUE(pumpUntilIdle());
    EXPECT_EQ(log.contains("defaultMessageProcess=25############"), c.reachesShell)
        << c.x << "," << c.fromY;
    View* panel = gPlayer.getDropDownView();
    // A panel object may exist without being pulled down, so it counts only when it has the focus
    // and is also the view on display.
    const bool pulled = panel != nullptr && focus() == panel &&
                        gSession.mViewZAxis.getDisplayingView() == panel;
    EXPECT_EQ(pulled, c.pulls) << c.x << "," << c.fromY;
    // A panel left open would take the next case's drag, so it is dismissed before the loop goes
    // on.
    if (gPlayer.mDropDownView != nullptr) gPlayer.dismissView(gPlayer.mDropDownView);
  }
}

TEST_F(ScreensTest, TheBacklightOffMessageBlanksAndAPowerOffMessagePowersOff) {
  // Blanking comes first so that the later check proves the power-off lit the screen again;
  // without this step it would pass on a screen that was never dark.
  gMessageQueue.post(nullptr, VM_BACKLIGHTOFF, 0, 0);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(gSessionLocal.isScreenBlank());
  gMessageQueue.post(nullptr, VM_POWEROFF, 0, 0);
  ASSERT_TRUE(pumpUntilIdle(10000));
  EXPECT_FALSE(gSessionLocal.isScreenBlank());
  EXPECT_EQ(powerRequests(), "-p\n");
  EXPECT_EQ(focus()->getTitle(), std::wstring(L"Power off"));
}

TEST_F(ScreensTest, KeysAndTouchesRestartThePowerManagersCountdowns) {
  PowerManager& power = gPlayer.mPowerManager;
  for (uint32_t id : {VM_KEY, VM_TOUCHDOWN, VM_TOUCHUP}) {
    // 12345 is a marker for an untouched countdown. It is set again for each message id, since the
    // previous dispatch has overwritten it.
    power.mBacklightOffTimingTask.mLastCallTime = 12345;
    Message message(gPlayer.mPlayingView, id, 0, 0, 0);
    // Dispatching directly bypasses the queue, so the changed time can be put down to this one
    // message.
    gPlayer.dispatchMessage(message);
    EXPECT_NE(power.mBacklightOffTimingTask.mLastCallTime, 12345u) << id;
  }
  power.mBacklightOffTimingTask.mLastCallTime = 12345;
  Message move(gPlayer.mPlayingView, VM_TOUCHMOVE, 0, 0, 0);
  gPlayer.dispatchMessage(move);
  // A touch move leaves the marker in place: only the down and up ends of a touch restart the
  // countdown, not the movement between them.
  EXPECT_EQ(power.mBacklightOffTimingTask.mLastCallTime, 12345u);
}

TEST_F(ScreensTest, TheUsbScreenInCardReaderModeIgnoresTouches) {
  gPlayer.mDeviceManager.mUSBComputerConnectionMode = USB_COMPUTER_CONNECTION_AS_STORAGE;
  gPlayer.showUSBView();
  ASSERT_TRUE(pumpUntilIdle());
  ASSERT_EQ(topScreen(), gPlayer.mUSBView);
  // This is the same spot that leaves the screen in DAC mode, so the tap shows that the mode, and
  // not the position, decides.
  tap(240, 650);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(topScreen(), gPlayer.mUSBView);
  // "Card Reader" in white on black in the middle; no box at the bottom.
  int ink = 0;
  for (int y = 360; y < 440; ++y) {
    for (int x = 0; x < 480; ++x) ink += (pixel(x, y) & 0xffffff) == 0xffffff ? 1 : 0;
  }
  EXPECT_GT(ink, 500);
  // The pixel is black here but 0x0f0f0f in DAC mode, where the back box is drawn over it.
  EXPECT_EQ(pixel(30, 650) & 0xffffff, 0u);
}

TEST_F(ScreensTest, TheUsbDacScreenReturnsToPlayerModeOnlyFromItsBackBox) {
  gPlayer.mDeviceManager.mUSBComputerConnectionMode = USB_COMPUTER_CONNECTION_AS_AUDIO;
  gPlayer.showUSBView();
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(pixel(30, 650) & 0xffffff, 0x0f0f0fu);  // the back box
  // At x = 240 these taps miss the box on both sides: 300 and 600 lie above it and 700 below it,
  // while 650 hits it.
  for (int y : {300, 600, 700}) {
    tap(240, y);
    ASSERT_TRUE(pumpUntilIdle());
    EXPECT_EQ(topScreen(), gPlayer.mUSBView) << y;
  }
  tap(240, 650);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(topScreen(), gPlayer.mPlayingView);
  // Leaving by the back box also switches the connection mode from audio back to storage; closing
  // the screen alone would not be enough.
  EXPECT_EQ(gPlayer.mDeviceManager.getUSBComputerConnectionMode(),
            USB_COMPUTER_CONNECTION_AS_STORAGE);
}

}  // namespace
}  // namespace zelio
