/*
 * Drives the main message loop of a Party with posted messages and checks which handlers ran, what
 * the loop returned and how many frames were presented. The cases post into the global queue, let
 * a quit message end the run, and then compare recorded calls, default-processed messages, frame
 * counts and single pixels. Queue, session and surface engine are shared globals, so the fixture
 * resets the state it relies on and frame checks use differences, not totals. Later cases play
 * animated and dragged screen changes through the same party; the last two cover wake locks and
 * stored notes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DeviceRootFixture.h"
#include "LogCapture.h"
#include "SurfaceEngine.h"
#include "party/MessageQueue.h"
#include "party/Party.h"
#include "party/Session.h"
#include "party_test_views.h"
#include "view/View.h"
#include "view/ViewZAxis.h"

namespace zelio {
namespace {

// Packs a position the way touch messages carry it: x in the low 16 bits, y in the high 16. Going
// through uint16_t keeps the sign bits of a negative x out of y: point(-5, -7) gives 0xFFF9FFFB.
uint32_t point(int x, int y) {
  return static_cast<uint32_t>(static_cast<uint16_t>(x)) |
         (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
}

// A view that records every handler call as a line of text.
class RecordingView : public View {
 public:
  RecordingView(View* parent, uint32_t style, const Rect* rect = nullptr)
      : View(nullptr, parent, rect, style) {}

  // The fixed results differ from handler to handler, 11 to 22, with 23 shared by the three touch
  // handlers. onKey returns the settable mKeyResult instead.
  int onCreate() override { return record("create", 11); }
  int onDestroy() override { return record("destroy", 12); }
  int onDelete(View* view, uint32_t flags) override {
    return record("delete " + name(view) + " " + std::to_string(flags), 13);
  }
  int onActivate() override { return record("activate", 14); }
  int onInactivate() override { return record("inactivate", 15); }
  int onKey(uint32_t key, uint32_t flags) override {
    return record("key " + std::to_string(key) + " " + std::to_string(flags), mKeyResult);
  }
  int onKeyDown(uint32_t key, uint32_t flags) override {
    return record("keydown " + std::to_string(key) + " " + std::to_string(flags), 16);
  }
  int onKeyUp(uint32_t key, uint32_t flags) override {
    return record("keyup " + std::to_string(key) + " " + std::to_string(flags), 17);
  }
  int onTouchDown(int x, int y, uint32_t flags) override { return touch("down", x, y, flags); }
  int onTouchMove(int x, int y, uint32_t flags) override { return touch("move", x, y, flags); }
  int onTouchUp(int x, int y, uint32_t flags) override { return touch("up", x, y, flags); }
  // With mOnNotify set, the hook replaces the recording: its result is returned and no line is
  // added to mCalls. The nested loop case uses this to start a second loop from inside a dispatch.
  int onNotify(View* view, uint32_t code, uint32_t value) override {
    if (mOnNotify) return mOnNotify(code, value);
    return record("notify " + name(view) + " " + std::to_string(code) + " " + std::to_string(value),
                  18);
  }
  int onCommand(uint32_t id, uint32_t code, View* view) override {
    return record("command " + std::to_string(id) + " " + std::to_string(code) + " " + name(view),
                  19);
  }
  int onTimer(uint32_t id) override { return record("timer " + std::to_string(id), 20); }
  int onDeviceChange(uint32_t code, uint32_t value) override {
    return record("device " + std::to_string(code) + " " + std::to_string(value), 21);
  }
  int onMessage(uint32_t id, uint32_t p1, uint32_t p2) override {
    return record(
        "message " + std::to_string(id) + " " + std::to_string(p1) + " " + std::to_string(p2), 22);
  }

  // Compares the pointer without following it, so the recorded text holds no addresses and stays
  // the same from run to run.
  std::string name(View* view) const {
    if (view == nullptr) return "none";
    return view == mKnown ? "known" : "other";
  }
  int touch(const char* what, int x, int y, uint32_t flags) {
    return record(std::string("touch") + what + " " + std::to_string(x) + " " + std::to_string(y) +
                      " " + std::to_string(flags),
                  23);
  }
  int record(const std::string& line, int result) {
    mCalls.push_back(line);
    return result;
  }

  std::vector<std::string> mCalls;
  // The one view recorded as "known"; while this is null, a non-null view is recorded as "other".
  View* mKnown = nullptr;
  int mKeyResult = 1;
  std::function<int(uint32_t, uint32_t)> mOnNotify;
};

class PartyLoopTest : public test::DeviceRootTest {
 protected:
  // The base set-up comes first because makeDir works below the device root. Queue, blank flag,
  // focus and invalidation flag are globals that may hold values from an earlier case, so they are
  // reset before the new party and quit view exist.
  void SetUp() override {
    DeviceRootTest::SetUp();
    makeDir("/dev/graphics");
    gMessageQueue.clear();
    gSessionLocal.mIsScreenBlanked = false;
    zAxis().setFocus(nullptr);
    zAxis().clearExistInvalidateViewFlag();
    party = std::make_unique<TestParty>();
    quitter = std::make_unique<QuitView>();
  }
  // The quit view goes before the party, the reverse of their creation. The queue is emptied after
  // both are gone, so nothing posted up to then reaches the next case.
  void TearDown() override {
    quitter.reset();
    party.reset();
    gMessageQueue.clear();
    gSessionLocal.mIsScreenBlanked = false;
    DeviceRootTest::TearDown();
  }

  static ViewZAxis& zAxis() { return gSession.mViewZAxis; }
  static void post(View* view, uint32_t id, uint32_t p1 = 0, uint32_t p2 = 0) {
    gMessageQueue.post(view, id, p1, p2);
  }

  // Runs the main loop over what is queued; returns the number of frames presented.
  uint32_t runLoop() {
    // The engine's counter keeps running from loop to loop, so only the difference gives the
    // frames of this run.
    const uint32_t before = gSurfaceEngine.getFrameCount();
    // Queued behind whatever the case has posted, so those messages are handled first. The 0 comes
    // back as the loop's result.
    quitter->post(0);
    EXPECT_EQ(party->messageAndRenderLoop(nullptr), 0);
    return gSurfaceEngine.getFrameCount() - before;
  }
  // Rows lie one after the other, 480 pixels each, without a bounds check: pixel(479, 799) reads
  // entry 383999.
  static uint32_t pixel(int x, int y) { return gSurfaceEngine.getFrame()[y * 480 + x]; }

  std::unique_ptr<TestParty> party;
  std::unique_ptr<QuitView> quitter;
};

// The quit value becomes the loop's return value, and neither the addressed view nor the default
// processing sees the message.
TEST_F(PartyLoopTest, QuitEndsTheLoopWithItsResultWithoutBeingDispatched) {
  RecordingView view(nullptr, 0);
  post(&view, VM_QUIT, 42);
  post(&view, VM_NOTIFY, 1, 2);
  EXPECT_EQ(party->messageAndRenderLoop(nullptr), 42);
  EXPECT_TRUE(view.mCalls.empty());
  EXPECT_EQ(gMessageQueue.count(), 1);  // the rest waits for the next loop
  // The clear removes this quit together with the VM_NOTIFY left over from the first loop, so the
  // second loop is decided by the quit posted after it.
  post(nullptr, VM_QUIT, static_cast<uint32_t>(-3));
  gMessageQueue.clear();
  // A negative result survives the unsigned parameter: -3 travels as 0xFFFFFFFD and is returned as
  // -3.
  post(nullptr, VM_QUIT, static_cast<uint32_t>(-3));
  EXPECT_EQ(party->messageAndRenderLoop(nullptr), -3);
  EXPECT_TRUE(party->mDefault.empty());
}

TEST_F(PartyLoopTest, DispatchCallsTheHandlerOfEachMessage) {
  RecordingView view(nullptr, 0);
  RecordingView sender(&view, 0);
  view.mKnown = &sender;
  struct Case {
    uint32_t id, p1, p2;
    const char* call;  // nullptr: no handler
  };
  // Shows how parameters are unpacked. VM_COMMAND carries the id in the low half of p1 and the
  // code in the high half: (2 << 16) | 4096 arrives as id 4096, code 2, and 0xFFFF0001 as id 1,
  // code 65535, so the code is not sign-extended. Touch halves are: 32767 and -32768 come through
  // intact. The second parameter of VM_TIMER does not reach onTimer, and the last three ids end in
  // the general onMessage.
  const Case cases[] = {
      {VM_CREATE, 0, 0, "create"},
      {VM_DESTROY, 0, 0, "destroy"},
      {VM_ACTIVATE, 0, 0, "activate"},
      {VM_INACTIVATE, 0, 0, "inactivate"},
      {VM_PAINT, 0, 0, nullptr},
      {VM_TIMER, 7, 99, "timer 7"},
      {VM_KEYDOWN, 114, 3, "keydown 114 3"},
      {VM_KEYUP, 115, 4, "keyup 115 4"},
      {VM_KEY, 116, 1, "key 116 1"},
      {VM_TOUCHDOWN, point(-5, -7), 9, "touchdown -5 -7 9"},
      {VM_TOUCHMOVE, point(470, 790), 10, "touchmove 470 790 10"},
      {VM_TOUCHUP, point(32767, -32768), 11, "touchup 32767 -32768 11"},
      {VM_COMMAND, (2u << 16) | 4096u, View::toParameter(&sender), "command 4096 2 known"},
      {VM_COMMAND, 0xFFFF0001u, 0, "command 1 65535 none"},
      {VM_DELETE, View::toParameter(&sender), 0, "delete known 0"},
      {VM_NOTIFY, 14, 50, "notify none 14 50"},
      {VM_DEVICECHANGE, 3, 4, "device 3 4"},
      {VM_SYSDEVICECHANGE, 5, 6, "message 29 5 6"},
      {VM_MEDIAPLAYEVENT, 1, 2, "message 31 1 2"},
      {VM_POWEROFF, 0, 0, "message 32 0 0"},
  };
  // Built in posting order, so the comparison after the single loop run checks the sequence of
  // calls as well as their arguments.
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    post(&view, c.id, c.p1, c.p2);
    if (c.call != nullptr) expected.push_back(c.call);
  }
  // An unusual value, so that it can be recognised in the log and in mKeys, which receives key,
  // flags and handler result. Only VM_KEY leads there; VM_KEYDOWN and VM_KEYUP add no entry.
  view.mKeyResult = 77;
  test::LogCapture log;
  runLoop();
  EXPECT_EQ(view.mCalls, expected);
  ASSERT_EQ(party->mKeys.size(), 1u);
  EXPECT_EQ(party->mKeys[0], (std::vector<int>{116, 1, 77}));
  EXPECT_TRUE(log.contains("result=77"));
  EXPECT_TRUE(log.contains("VM_KEYDOWN"));
  EXPECT_TRUE(party->mDefault.empty());
}

TEST_F(PartyLoopTest, MessagesWithoutALiveTargetGoToTheDefaultProcessing) {
  auto doomed = std::make_unique<RecordingView>(nullptr, 0);
  // Kept only to compare addresses once the view is gone; it must not be followed after the reset.
  View* dead = doomed.get();
  post(dead, VM_NOTIFY, 1, 0);
  post(nullptr, VM_SYSDEVICECHANGE, 2, 3);
  // The view has to die after the post and before the loop, so that its message is still queued
  // with a target that no longer exists. The message keeps the old pointer and goes to the default
  // processing.
  doomed.reset();
  runLoop();
  ASSERT_EQ(party->mDefault.size(), 2u);
  EXPECT_EQ(party->mDefault[0].mView, dead);
  EXPECT_EQ(party->mDefault[0].mId, static_cast<uint32_t>(VM_NOTIFY));
  EXPECT_EQ(party->mDefault[1].mView, nullptr);
  EXPECT_EQ(party->mDefault[1].mParameter2, 3u);
}

// The filter looks at the target view, not at the position: the touches for the button and the
// dialog arrive although (2, 3) and (4, 5) are outside the box, while those for the sibling view
// vanish. Keys and timers for views outside the dialog still get through. A dropped touch is not
// passed to the default processing either, which sees only the message without a view.
TEST_F(PartyLoopTest, ModalLoopDropsTouchesOutsideTheModalView) {
  RecordingView screen(nullptr, VS_FULLSCREEN);
  RecordingView other(&screen, 0);
  const Rect box(40, 300, 440, 500);
  RecordingView dialog(&screen, VS_MODAL, &box);
  RecordingView button(&dialog, 0);
  post(&other, VM_TOUCHDOWN, point(1, 1));
  post(&button, VM_TOUCHDOWN, point(2, 3));
  post(&other, VM_TOUCHUP, point(1, 1));
  post(&dialog, VM_TOUCHUP, point(4, 5));
  post(&other, VM_KEY, 114, 0);
  post(nullptr, VM_NOTIFY, 8, 0);
  post(&screen, VM_TIMER, 6, 0);
  post(&dialog, VM_QUIT, 5);
  test::LogCapture log;
  EXPECT_EQ(party->messageAndRenderLoop(&dialog), 5);
  EXPECT_EQ(button.mCalls, (std::vector<std::string>{"touchdown 2 3 0"}));
  EXPECT_EQ(dialog.mCalls, (std::vector<std::string>{"touchup 4 5 0"}));
  EXPECT_EQ(other.mCalls, (std::vector<std::string>{"key 114 0"}));
  EXPECT_EQ(screen.mCalls, (std::vector<std::string>{"timer 6"}));
  ASSERT_EQ(party->mDefault.size(), 1u);
  EXPECT_EQ(party->mDefault[0].mParameter1, 8u);
  EXPECT_TRUE(log.contains("isModelViewMessage888888################"));
}

TEST_F(PartyLoopTest, NestedLoopEndsWithItsOwnQuit) {
  RecordingView screen(nullptr, VS_FULLSCREEN);
  RecordingView dialog(&screen, VS_MODAL);
  int innerResult = 0;
  std::vector<std::string> seenInside;
  // Runs while the outer loop is still dispatching VM_NOTIFY. The inner loop takes command 1 and
  // quit 7 from the shared queue and leaves command 2 and quit 9 to the outer one. The copy of the
  // dialog's calls shows what had arrived by the time the inner loop returned.
  screen.mOnNotify = [&](uint32_t, uint32_t) {
    innerResult = party->messageAndRenderLoop(&dialog);
    seenInside = dialog.mCalls;
    return 0;
  };
  post(&screen, VM_NOTIFY);
  post(&dialog, VM_COMMAND, 1);
  post(&dialog, VM_QUIT, 7);
  post(&screen, VM_COMMAND, 2);
  post(&screen, VM_QUIT, 9);
  EXPECT_EQ(party->messageAndRenderLoop(nullptr), 9);
  EXPECT_EQ(innerResult, 7);
  EXPECT_EQ(seenInside, (std::vector<std::string>{"command 1 0 none"}));
  EXPECT_EQ(screen.mCalls, (std::vector<std::string>{"command 2 0 none"}));
}

TEST_F(PartyLoopTest, FramesAreRenderedOnlyAfterInvalidationAndNeverWhileBlank) {
  ColorScreen screen(0xFF112233);
  EXPECT_EQ(runLoop(), 1u);  // creating the screen invalidated it
  EXPECT_EQ(pixel(240, 400), 0xFF112233u);
  EXPECT_EQ(runLoop(), 0u);

  RecordingView probe(nullptr, 0);
  // Blanking stops the drawing but not the messages: the timer still arrives. The invalidation is
  // kept meanwhile, so the first loop after unblanking presents a frame without a new request.
  gSessionLocal.mIsScreenBlanked = true;
  screen.invalidateRect(nullptr);
  post(&probe, VM_TIMER, 1);
  EXPECT_EQ(runLoop(), 0u);
  EXPECT_EQ(probe.mCalls, (std::vector<std::string>{"timer 1"}));
  gSessionLocal.mIsScreenBlanked = false;
  EXPECT_EQ(runLoop(), 1u);
}

// Rendering happens inside the call, without a loop, and uses up the pending invalidation.
TEST_F(PartyLoopTest, ScreenRenderPresentsOneFrameAtOnce) {
  ColorScreen screen(0xFF00FF00);
  const uint32_t before = gSurfaceEngine.getFrameCount();
  EXPECT_EQ(party->screenRender(), 0);
  EXPECT_EQ(gSurfaceEngine.getFrameCount() - before, 1u);
  EXPECT_EQ(zAxis().isExistInvalidateView(), 0);
  EXPECT_EQ(pixel(0, 0), 0xFF00FF00u);
}

// A switch that cannot be animated still presents the final frame, so its count is 1.
struct SwitchCase {
  const char* name;
  int type;
  int panelHeight;  // 0: no panel, -1: a panel without texture
  uint32_t frames;  // animation frames plus the final one
};

class SceneSwitchTest : public PartyLoopTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SceneSwitchTest, AnimatesIntoTheNewScreen) {
  const SwitchCase& c = GetParam();
  ColorScreen before(0xFFFF0000);
  ColorScreen after(0xFF0000FF);
  // The screen created last would lie on top; moving it down lets the first loop show the old one.
  after.bringToBottom();
  std::unique_ptr<ColorScreen> panel;
  if (c.panelHeight != 0) {
    panel = std::make_unique<ColorScreen>(0xFF00FF00, 0);
    // The panel stays minimized, so it is not shown as a screen of its own. Only a positive height
    // gets a rectangle and a drawing; with -1 the panel exists but was never drawn.
    panel->mShowState = VIEW_SHOW_MINIMIZE;
    if (c.panelHeight > 0) {
      panel->mRect.set(0, 0, 480, c.panelHeight);
      panel->onDraw();
    }
    party->mDropDown = panel.get();
  }
  // Presents the starting picture first, so that its frame is not counted as part of the switch.
  runLoop();
  ASSERT_EQ(pixel(10, 10), 0xFFFF0000u);

  // The type belongs to the screen being entered and is set before the loop that shows it on top.
  after.setSceneSwitchType(c.type);
  after.bringToTop();
  after.invalidateRect(nullptr);
  EXPECT_EQ(runLoop(), c.frames);
  EXPECT_EQ(pixel(10, 10), 0xFF0000FFu);
  EXPECT_EQ(pixel(470, 790), 0xFF0000FFu);
  EXPECT_EQ(runLoop(), 0u);  // the switch was played once
}

// The counts fit even steps: 480 columns in 24 frames make 20 a frame, 360 rows make 10 a frame in
// 36 and 5 in 72. A missing, undrawn or 50-row panel leaves just the final frame.
INSTANTIATE_TEST_SUITE_P(
    Types, SceneSwitchTest,
    ::testing::Values(SwitchCase{"none", SCENE_SWITCH_NULL, 0, 1},
                      SwitchCase{"left", SCENE_SWITCH_LEFT_MOVE, 0, 24},
                      SwitchCase{"right", SCENE_SWITCH_RIGHT_MOVE, 0, 24},
                      SwitchCase{"down", SCENE_SWITCH_DROP_DOWN, 360, 36},
                      SwitchCase{"up", SCENE_SWITCH_DROP_UP, 360, 72},
                      SwitchCase{"downWithoutPanel", SCENE_SWITCH_DROP_DOWN, 0, 1},
                      SwitchCase{"downEmptyPanel", SCENE_SWITCH_DROP_DOWN, -1, 1},
                      SwitchCase{"upTinyPanel", SCENE_SWITCH_DROP_UP, 50, 1}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

// The low byte of the flags acts as a signed speed: 5 flings towards the left screen, and 0xFB,
// which is -5, towards the right one. The bit 0x20000000 cancels it.
struct DragCase {
  const char* name;
  int upX;  // the drag starts at 200
  uint32_t flags;
  bool withLeft;
  char settled;     // 'L', 'C' or 'R'
  uint32_t frames;  // settling frames
};

class DragSwitchTest : public PartyLoopTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragSwitchTest, SettlesOnTheChosenScreen) {
  const DragCase& c = GetParam();
  ColorScreen left(0xFFFF0000);
  ColorScreen right(0xFF0000FF);
  ColorScreen current(0xFF00FF00);
  runLoop();
  ASSERT_EQ(party->startDragSceneSwitch(c.withLeft ? &left : nullptr, &current, &right, 200), 1);
  EXPECT_TRUE(party->isDragSceneSwitching());
  // Drops the invalidation pending so far, so the frames counted below come from the drag messages
  // and the end of the loop.
  zAxis().clearExistInvalidateViewFlag();

  post(&current, VM_TOUCHMOVE, point(260, 400));
  post(&current, VM_TOUCHUP, point(c.upX, 400), c.flags);
  const uint32_t frames = runLoop();
  EXPECT_FALSE(party->isDragSceneSwitching());
  // One frame for the move, the settling frames, then the loop's own frame.
  EXPECT_EQ(frames, 1 + c.frames + 1);

  ColorScreen* expected = c.settled == 'L' ? &left : c.settled == 'R' ? &right : &current;
  EXPECT_EQ(zAxis().findToppestFullView(), expected);
  // The screen settled on has one activation, also when it is the current one; the current screen
  // is inactivated only if it loses its place.
  EXPECT_EQ(expected->mActivations, 1);
  EXPECT_EQ(current.mInactivations, c.settled == 'C' ? 0 : 1);
  EXPECT_EQ(pixel(0, 0), expected->mColor);
  EXPECT_EQ(pixel(479, 799), expected->mColor);
}

// Without speed the distance from 200 decides: 150 pixels change the screen, 50 do not. With speed
// 5 a shift of 20 is enough, and without a left screen even 150 leads back. For "leftByDistance"
// the loop presents 1 + 7 + 1 = 9 frames.
INSTANTIATE_TEST_SUITE_P(
    Moves, DragSwitchTest,
    ::testing::Values(DragCase{"leftByDistance", 350, 0, true, 'L', 7},
                      DragCase{"rightByDistance", 50, 0, true, 'R', 6},
                      DragCase{"backWithoutSpeed", 250, 0, true, 'C', 1},
                      DragCase{"backFromTheLeft", 150, 0, true, 'C', 2},
                      DragCase{"flingLeft", 220, 5, true, 'L', 10},
                      DragCase{"flingRight", 180, 0xFB, true, 'R', 8},
                      DragCase{"speedCancelled", 220, 0x20000005, true, 'C', 1},
                      DragCase{"noLeftScreen", 350, 0, false, 'C', 3}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

TEST_F(PartyLoopTest, DragMoveShowsTheNeighbourBesideTheCurrentScreen) {
  ColorScreen left(0xFFFF0000);
  ColorScreen current(0xFF00FF00);
  runLoop();
  party->startDragSceneSwitch(&left, &current, nullptr, 200);
  // The shift is 260 - 200 = 60, so the left screen fills columns 0 to 59 and the current one
  // starts at 60. At 100 the shift is -100 and the current screen ends at column 379. Each move
  // draws at once, without a loop.
  party->sceneSwitchTouchMove(260, 0, 0);
  EXPECT_EQ(pixel(59, 10), 0xFFFF0000u);
  EXPECT_EQ(pixel(60, 10), 0xFF00FF00u);
  party->sceneSwitchTouchMove(100, 0, 0);  // towards a missing right screen: black
  EXPECT_EQ(pixel(379, 10), 0xFF00FF00u);
  EXPECT_EQ(pixel(380, 10), 0xFF000000u);
  party->sceneSwitchTouchUp(200, 0, 0x20000000);
  EXPECT_FALSE(party->isDragSceneSwitching());
}

TEST_F(PartyLoopTest, WakeLocksWriteTheNameWithItsTerminator) {
  test::LogCapture log;
  EXPECT_EQ(party->wakeLock("zelio"), -1);
  EXPECT_TRUE(log.contains("Can't /sys/power/wake_lock"));
  EXPECT_EQ(party->wakeUnlock("zelio"), -1);
  EXPECT_TRUE(log.contains("Can't /sys/power/wake_unlock"));
  // Until now the directory was missing and both calls failed; from here on they succeed and leave
  // their files in it.
  makeDir("/sys/power");
  EXPECT_EQ(party->wakeLock("zelio"), 0);
  // The explicit length 6 keeps the terminator in the expected string; built from the literal
  // alone, it would stop at the zero.
  EXPECT_EQ(readFile("/sys/power/wake_lock"), std::string("zelio\0", 6));
  EXPECT_EQ(party->wakeUnlock("scan"), 0);
  EXPECT_EQ(readFile("/sys/power/wake_unlock"), std::string("scan\0", 5));
}

TEST_F(PartyLoopTest, NotesReadBackWhatWasStored) {
  makeDir("/data");
  ASSERT_EQ(party->mNote.initialize(), 1);
  int value = 165;
  // A variable that was never stored returns 0 and leaves the caller's value alone, so 165 works
  // as a default.
  EXPECT_EQ(party->getNoteVariable("system_volume", value), 0);
  EXPECT_EQ(value, 165);
  EXPECT_NE(party->setNoteVariable("system_volume", 120), 0);
  EXPECT_NE(party->getNoteVariable("system_volume", value), 0);
  EXPECT_EQ(value, 120);
  EXPECT_NE(party->setNoteVariable("system_volume", -4), 0);
  EXPECT_NE(party->getNoteVariable("system_volume", value), 0);
  EXPECT_EQ(value, -4);
}

}  // namespace
}  // namespace zelio
