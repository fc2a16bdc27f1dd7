/*
 * Follows input through Session, from raw events or direct dispatch calls to messages in the
 * global queue, and checks timers, the invalid area and the local settings. The touch tests drive
 * the global gSession, where views register themselves, while the input tests run a Session of
 * their own whose threads read named pipes. The queue is shared by them, so the fixtures drain it
 * before and after each case. SessionLocal is tested separately with code pages, width tables and
 * a framebuffer written as ordinary files.
 */
#include "party/Session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DeviceRootFixture.h"
#include "LogCapture.h"
#include "SessionThreads.h"
#include "party/Charset.h"
#include "party/MessageQueue.h"
#include "party/Time.h"
#include "view/View.h"

namespace zelio {
namespace {

// peek also removes the message it returns, otherwise this loop would not end. The queue is empty
// afterwards.
std::vector<Message> drain() {
  std::vector<Message> messages;
  Message message;
  while (gMessageQueue.peek(message)) messages.push_back(message);
  return messages;
}

// Parameter 1 packs x into the low and y into the high 16 bits. The signed casts matter because
// coordinates relative to a view can be negative.
int16_t xOf(const Message& m) { return static_cast<int16_t>(m.mParameter1 & 0xFFFF); }
int16_t yOf(const Message& m) { return static_cast<int16_t>(m.mParameter1 >> 16); }

// Left, top, right and bottom; the same 480 x 800 that the framebuffer file is sized for.
const Rect kScreen(0, 0, 480, 800);

class SessionTouchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drain();
    // gSession outlives each test. A press left over from an earlier one would turn the next touch
    // down into a move.
    gSession.mTouchPressed = false;
    gSession.mTouchView = nullptr;
  }
  void TearDown() override { drain(); }
};

TEST_F(SessionTouchTest, TopStripTouchGoesToNoViewElsewhereToTheViewHit) {
  // View objects enter gSession's order as they are constructed, so the button made after the
  // screen lies above it and is hit first.
  View screen(nullptr, nullptr, &kScreen, VS_FULLSCREEN);
  const Rect buttonRect(100, 300, 200, 400);
  View button(nullptr, nullptr, &buttonRect, 0);
  // The strip covers x strictly between 72 and 408, down to y 55. Its touches carry no view and
  // keep screen coordinates. The button starts at (100, 300), so (150, 350) becomes (50, 50).
  struct Case {
    Point point;
    View* target;
    int x, y;
  } cases[] = {
      {{240, 20}, nullptr, 240, 20},  // the top strip
      {{240, 55}, nullptr, 240, 55},
      {{72, 20}, &screen, 72, 20},  // strip bounds are exclusive in x
      {{408, 20}, &screen, 408, 20},
      {{240, 56}, &screen, 240, 56},
      {{150, 350}, &button, 50, 50},  // relative to the view hit
  };
  for (const Case& c : cases) {
    // Down, a move by one pixel and the release on the same spot; a single move has no other to
    // merge with, so three messages remain.
    gSession.dispatchTouch(c.point, true);
    gSession.dispatchTouch(Point(c.point.x + 1, c.point.y), true);
    gSession.dispatchTouch(Point(c.point.x + 1, c.point.y), false);
    const std::vector<Message> messages = drain();
    ASSERT_EQ(messages.size(), 3u);
    const uint32_t ids[] = {VM_TOUCHDOWN, VM_TOUCHMOVE, VM_TOUCHUP};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(messages[i].mId, ids[i]);
      EXPECT_EQ(messages[i].mView, c.target) << c.point.x << "," << c.point.y;
    }
    EXPECT_EQ(xOf(messages[0]), c.x);
    EXPECT_EQ(yOf(messages[0]), c.y);
    EXPECT_EQ(xOf(messages[2]), c.x + 1);
  }
  // Released and released again: nothing.
  gSession.dispatchTouch(Point(1, 1), false);
  EXPECT_TRUE(drain().empty());
}

// A modal view on top receives touches outside its own area and inside the top strip too, still
// relative to its corner: 50 - 100 = -50 and 20 - 200 = -180.
TEST_F(SessionTouchTest, ModalTopViewCapturesEveryTouchWithNegativeCoordinates) {
  View screen(nullptr, nullptr, &kScreen, VS_FULLSCREEN);
  const Rect dialogRect(100, 200, 380, 600);
  View dialog(nullptr, nullptr, &dialogRect, VS_MODAL);
  gSession.dispatchTouch(Point(50, 20), true);  // outside the dialog, in the top strip
  gSession.dispatchTouch(Point(50, 20), false);
  const std::vector<Message> messages = drain();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].mView, &dialog);
  EXPECT_EQ(xOf(messages[0]), -50);
  EXPECT_EQ(yOf(messages[0]), -180);
  // -180 is 0xFF4C in 16 bits and -50 is 0xFFCE. The negative x must not spill into the upper
  // half, where it would alter y.
  EXPECT_EQ(messages[0].mParameter1, 0xFF4CFFCEu);
}

TEST_F(SessionTouchTest, ViewDestroyedDuringATouchHandsTheRestToTheApplication) {
  View screen(nullptr, nullptr, &kScreen, VS_FULLSCREEN);
  const Rect dialogRect(100, 200, 380, 600);
  // Held by pointer so it can be destroyed between the press and the rest of the touch.
  auto dialog = std::make_unique<View>(nullptr, nullptr, &dialogRect, 0);
  gSession.dispatchTouch(Point(150, 250), true);
  // From here on the session must no longer use the view that took the press. The rest goes to no
  // view rather than to the screen view underneath, so that one never sees a move without a down.
  dialog.reset();
  gSession.dispatchTouch(Point(160, 250), true);
  gSession.dispatchTouch(Point(160, 250), false);
  const std::vector<Message> messages = drain();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(xOf(messages[0]), 50);
  EXPECT_EQ(messages[1].mView, nullptr);
  EXPECT_EQ(xOf(messages[1]), 160);  // screen coordinates
  EXPECT_EQ(messages[2].mView, nullptr);
}

TEST_F(SessionTouchTest, MovesCoalesceAndCarryGestureFlags) {
  // The queue holds 120, then 120 and 130; before 150 is posted only 130 is kept, which leaves 130
  // and 150 behind the down.
  gSession.dispatchTouch(Point(100, 100), true);
  gSession.dispatchTouch(Point(120, 100), true);
  gSession.dispatchTouch(Point(130, 100), true);
  gSession.dispatchTouch(Point(150, 100), true);
  std::vector<Message> messages = drain();
  // Before each move is posted the queue keeps only its newest move: the oldest went.
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].mId, VM_TOUCHDOWN);
  EXPECT_EQ(xOf(messages[1]), 130);
  EXPECT_EQ(xOf(messages[2]), 150);
  // The queue has been drained, yet the gesture is still measured from 130: the session remembers
  // its last points itself.
  gSession.dispatchTouch(Point(210, 100), false);
  messages = drain();
  ASSERT_EQ(messages.size(), 1u);
  // Measured from the point before the last move: (210 - 130 - 32) * 100 / 90.
  EXPECT_EQ(messages[0].mParameter2 & 0xFF, 53u);
  EXPECT_NE(messages[0].mParameter2 & kTouchMovedFlag, 0u);
}

TEST_F(SessionTouchTest, KeysGoToTheFocusViewOrNowhere) {
  // Without a focus view the key is dropped, not queued for later.
  gSession.mViewZAxis.setFocus(nullptr);
  gSession.dispatchKeycode(115, 1);
  EXPECT_TRUE(drain().empty());

  View screen(nullptr, nullptr, &kScreen, VS_FULLSCREEN);
  gSession.mViewZAxis.setFocus(&screen);
  // Parameter 2 is odd while the key is held and even on release. Only repeats replace each other:
  // the press with 1 and the release with 450 must both get through, whereas 301 gives way to 401.
  gSession.dispatchKeycode(115, 1);    // press
  gSession.dispatchKeycode(115, 301);  // repeat
  gSession.dispatchKeycode(115, 401);  // a newer repeat replaces the queued one
  gSession.dispatchKeycode(115, 450);  // release
  const std::vector<Message> messages = drain();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].mParameter2, 1u);
  EXPECT_EQ(messages[1].mParameter2, 401u);
  EXPECT_EQ(messages[2].mParameter2, 450u);
  for (const Message& m : messages) {
    EXPECT_EQ(m.mId, VM_KEY);
    EXPECT_EQ(m.mView, &screen);
  }
  // gSession outlives this local view, so the focus is taken off it before it goes.
  gSession.mViewZAxis.setFocus(nullptr);
}

uint64_t gFakeMicroseconds = 0;
// Lets the test move time on in exact steps instead of sleeping.
uint64_t fakeClock() { return gFakeMicroseconds; }

TEST_F(SessionTouchTest, SlowViewGetsOneQueuedTimerNotABacklog) {
  // The clock is replaced before the timer is set, so the timer and the ticks go by the same time.
  gFakeMicroseconds = 1000 * 1000;
  Time::setSource(fakeClock);
  View screen(nullptr, nullptr, &kScreen, VS_FULLSCREEN);
  EXPECT_EQ(gSession.setTimer(&screen, 7, 100), 0);
  // Returns 0 just like a successful call; the count below shows that no timer was made.
  EXPECT_EQ(gSession.setTimer(nullptr, 7, 100), 0);  // no view, no timer
  EXPECT_EQ(gSession.timerCount(), 1);
  // The 100 ms timer falls due three times in 350 ms, but while its first message is unread no
  // further one is queued.
  for (int tick = 0; tick < 35; ++tick) {  // 350 ms of 10 ms ticks, nothing handled
    gFakeMicroseconds += 10 * 1000;
    gSession.timerTimerProc();
  }
  std::vector<Message> messages = drain();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].mId, VM_TIMER);
  EXPECT_EQ(messages[0].mView, &screen);
  EXPECT_EQ(messages[0].mParameter1, 7u);

  // The record in parameter 2 removes the timer; the same id twice makes two timers.
  EXPECT_EQ(gSession.killTimer(nullptr, messages[0].mParameter2), 1);
  EXPECT_EQ(gSession.killTimer(nullptr, messages[0].mParameter2), 0);
  gSession.setTimer(&screen, 8, 50);
  gSession.setTimer(&screen, 8, 50);
  // Each call removes one match, so two timers with the same id need two calls.
  EXPECT_EQ(gSession.killTimer(&screen, 8), 1);
  EXPECT_EQ(gSession.killTimer(&screen, 8), 1);
  EXPECT_EQ(gSession.killTimer(&screen, 8), 0);
  Time::setSource(nullptr);
}

// The area grows to the box around all requests, space between them included: left min(10, 100),
// top min(10, 5), right max(20, 110), bottom max(20, 15). A null rectangle replaces it with the
// full screen.
TEST(Session, InvalidScreenAreaGrowsAndNullMeansAll) {
  Session session;
  const Rect a(10, 10, 20, 20), b(100, 5, 110, 15);
  session.invalidateScreen(&a);
  session.invalidateScreen(&b);
  EXPECT_EQ(session.mScreen.mInvalidRect, Rect(10, 5, 110, 20));
  session.invalidateScreen(nullptr);
  EXPECT_EQ(session.mScreen.mInvalidRect, kScreen);
  Rect screen;
  session.getScreenRect(screen);
  EXPECT_EQ(screen, kScreen);
}

// Input threads reading event FIFOs in a fresh device root.
class SessionInputTest : public test::DeviceRootTest {
 protected:
  void SetUp() override {
    // The base class comes first because the paths below depend on the device root it prepares.
    test::DeviceRootTest::SetUp();
    makeDir("/dev/input");
    ASSERT_EQ(mkfifo(hostPath("/dev/input/event0").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(hostPath("/dev/input/event1").c_str(), 0600), 0);
    drain();
  }
  void TearDown() override {
    // Threads are ended before the queue is drained, as a running one could still post, and before
    // the directory with their pipes is torn down.
    test::endSessionThreads(session);  // also when an assertion ended the case early
    drain();
    test::DeviceRootTest::TearDown();
  }

  // The struct is zeroed first, so the timestamp is 0 and no stray bytes get into the stream.
  static std::string event(uint16_t type, uint16_t code, int32_t value) {
    struct input_event e {};
    e.type = type;
    e.code = code;
    e.value = value;
    return std::string(reinterpret_cast<const char*>(&e), sizeof e);
  }
  // Writes the stream into the device FIFO (the thread's open waits for this writer),
  // closes it and waits for the thread to end.
  void feed(const char* device, const std::string& stream, Thread& thread) {
    const int fd = open(hostPath(device).c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
    // Closing the only writer gives the thread its end of file; joining before that would wait
    // forever.
    close(fd);
    thread.join();
  }

  Session session;
};

TEST_F(SessionInputTest, TouchThreadPostsDownMoveUpAndEndsOnAShortRead) {
  test::LogCapture log;
  session.startTouchThread();
  // Axis values are collected and take effect at SYN_REPORT. The second report has only a new x,
  // so y stays 300 up to the release. BTN_TOUCH ends the touch even with value 1.
  std::string stream = event(EV_ABS, ABS_MT_POSITION_X, 240) +
                       event(EV_ABS, ABS_MT_POSITION_Y, 300) +
                       event(EV_ABS, ABS_MT_TOUCH_MAJOR, 5) + event(EV_SYN, SYN_REPORT, 0) +
                       event(7, 1, 1) +  // garbage type
                       event(EV_ABS, ABS_MT_POSITION_X, 280) + event(EV_SYN, SYN_REPORT, 0) +
                       event(EV_KEY, BTN_TOUCH, 1) + event(EV_SYN, SYN_REPORT, 0) +
                       std::string(5, '\x7f');  // a partial event, then the end
  // Both whole events and the tail arrive in one write, so the reader may see them
  // together: the partial tail is kept until the next read, which hits the end.
  feed("/dev/input/event0", stream, session.mTouchThread);
  const std::vector<Message> messages = drain();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].mId, VM_TOUCHDOWN);
  EXPECT_EQ(messages[1].mId, VM_TOUCHMOVE);
  EXPECT_EQ(xOf(messages[1]), 280);
  EXPECT_EQ(messages[2].mId, VM_TOUCHUP);
  EXPECT_EQ(yOf(messages[2]), 300);
  EXPECT_TRUE(log.contains("Open /dev/input/event0"));
  EXPECT_TRUE(log.contains("Unknow type 7"));
  EXPECT_TRUE(log.contains("read bytes less sizeof (struct input_event)"));
}

// The key thread writes words into the key task's ring rather than posting messages. No timer
// thread runs in this case, so the words stay there to be read directly.
TEST_F(SessionInputTest, KeyThreadIgnoresASecondPressAndItsReleaseEndsTheFirst) {
  test::LogCapture log;
  session.startKeyThread();
  const std::string stream = event(EV_KEY, 115, 1) + event(EV_MSC, 4, 9) +
                             event(EV_KEY, 114, 1) +  // while 115 is held: ignored
                             event(EV_KEY, 114, 0) +  // releases whatever is held
                             event(EV_KEY, 115, 2) + event(EV_KEY, 115, 0) +
                             event(EV_SYN, SYN_REPORT, 0);
  feed("/dev/input/event1", stream, session.mKeyThread);
  uint32_t words[8] = {};
  const uint32_t bytes = session.mKeyTask.mRingBuffer.get(words, sizeof words);
  // Seven events leave four words: the EV_MSC event is only logged, the second press is ignored
  // and SYN_REPORT adds nothing.
  ASSERT_EQ(bytes, 4u * 4);
  EXPECT_EQ(words[0], 115u + KeyTimingTask::kKeyPressed);
  EXPECT_EQ(words[1], 114u);
  EXPECT_EQ(words[2], 115u);  // a kernel repeat counts as a release
  EXPECT_EQ(words[3], 115u);
  EXPECT_TRUE(log.contains("type = 4, code = 4, value = 9"));
  EXPECT_TRUE(log.contains("reading"));
}

TEST_F(SessionInputTest, MissingDevicesEndOnlyTheirThreads) {
  // With the pipes gone, each open fails instead of waiting for a writer, and the threads end by
  // themselves.
  std::filesystem::remove(hostPath("/dev/input/event0"));
  std::filesystem::remove(hostPath("/dev/input/event1"));
  test::LogCapture log;
  session.startTouchThread();
  session.startKeyThread();
  session.mTouchThread.join();
  session.mKeyThread.join();
  EXPECT_TRUE(log.contains("can't open /dev/input/event0"));
  EXPECT_TRUE(log.contains("can't open /dev/input/event1"));
}

TEST_F(SessionInputTest, StartedSessionTurnsDeviceInputIntoMessages) {
  makeDir("/dev");
  View screen(nullptr, nullptr, &kScreen, VS_FULLSCREEN);
  // The view registered in gSession, so this session learns of it only through the focus. That is
  // why key messages name it and touch messages do not.
  session.mViewZAxis.setFocus(&screen);
  session.start();
  // Each open waits until the matching input thread has opened the reading end, so both threads
  // are running afterwards.
  const int keys = open(hostPath("/dev/input/event1").c_str(), O_WRONLY);
  const int touch = open(hostPath("/dev/input/event0").c_str(), O_WRONLY);
  ASSERT_GE(keys, 0);
  ASSERT_GE(touch, 0);
  const std::string press = event(EV_KEY, 116, 1) + event(EV_SYN, SYN_REPORT, 0);
  ASSERT_EQ(write(keys, press.data(), press.size()), static_cast<ssize_t>(press.size()));
  // Must stay short enough that no repeat is posted, since exactly two key messages are expected.
  usleep(50 * 1000);  // held across a few timer passes
  const std::string release = event(EV_KEY, 116, 0) + event(EV_SYN, SYN_REPORT, 0);
  ASSERT_EQ(write(keys, release.data(), release.size()), static_cast<ssize_t>(release.size()));
  const std::string tap = event(EV_ABS, ABS_MT_POSITION_X, 10) +
                          event(EV_ABS, ABS_MT_POSITION_Y, 700) +
                          event(EV_ABS, ABS_MT_TOUCH_MAJOR, 1) + event(EV_SYN, SYN_REPORT, 0) +
                          event(EV_KEY, BTN_TOUCH, 0) + event(EV_SYN, SYN_REPORT, 0);
  ASSERT_EQ(write(touch, tap.data(), tap.size()), static_cast<ssize_t>(tap.size()));
  close(keys);
  close(touch);
  // Both threads end once their writers are closed. Touch messages are all queued by then, but key
  // words may still wait in the ring for the timer thread.
  session.mKeyThread.join();
  session.mTouchThread.join();

  std::vector<Message> keyMessages, touchMessages;
  // Polls for up to 200 x 10 ms = 2 s until press and release have come through. The queue holds
  // both kinds, so each round sorts what it drains.
  for (int wait = 0; wait < 200 && keyMessages.size() < 2; ++wait) {
    usleep(10 * 1000);
    for (const Message& m : drain()) (m.mId == VM_KEY ? keyMessages : touchMessages).push_back(m);
  }
  // Stopped before the checks, so that a failed ASSERT does not leave it posting.
  session.stopTimerThread();
  ASSERT_EQ(keyMessages.size(), 2u);
  EXPECT_EQ(keyMessages[0].mParameter1, 116u);
  EXPECT_EQ(keyMessages[0].mParameter2, 1u);
  EXPECT_EQ(keyMessages[1].mParameter2 & 1u, 0u);  // the release: held time, even
  EXPECT_EQ(keyMessages[1].mView, &screen);
  ASSERT_EQ(touchMessages.size(), 2u);
  EXPECT_EQ(touchMessages[0].mId, VM_TOUCHDOWN);
  EXPECT_EQ(touchMessages[0].mView, nullptr);  // views list themselves in gSession, not here
  EXPECT_EQ(yOf(touchMessages[0]), 700);
  EXPECT_EQ(touchMessages[1].mId, VM_TOUCHUP);
}

class SessionLocalTest : public test::DeviceRootTest {
 protected:
  void TearDown() override {
    // Charset still points at the table inside local, which is destroyed after TearDown, so the
    // pointer has to be cleared here.
    Charset::setCodePageTable(nullptr);
    test::DeviceRootTest::TearDown();
  }
  // Entry i holds seed + i cut to 16 bits, so entry 0 tells which file was loaded and the last
  // entry whether it was read to its end.
  void writeCodePage(const char* path, uint16_t seed) {
    std::string bytes(Charset::kCodePageBytes, '\0');
    for (int i = 0; i < Charset::kCodePageEntries; ++i) {
      const uint16_t value = static_cast<uint16_t>(seed + i);
      memcpy(bytes.data() + i * 2, &value, 2);
    }
    writeFile(path, bytes);
  }
  // Two surfaces of 480 x 800 pixels at 4 bytes each, 3072000 bytes, as swapping needs a second
  // one.
  void makeFramebuffer() { writeFile("/dev/graphics/fb0", std::string(2 * 480 * 800 * 4, '\0')); }

  SessionLocal local;
};

TEST_F(SessionLocalTest, LanguagesLoadTheirCodePagesOrKeepTheCurrentOne) {
  writeCodePage("/system/zelio/codepage/c_850_la.bin", 850);
  writeCodePage("/system/zelio/codepage/c_936.bin", 936);
  test::LogCapture log;
  EXPECT_EQ(local.setLangId(1), 1);
  EXPECT_TRUE(log.contains("allocate memory for codepage 0x1"));
  EXPECT_EQ(Charset::codePageTable(), local.mLanguageCodePage);
  EXPECT_EQ(local.mLanguageCodePage[0], 936);

  // Both refusals, an id out of range and a missing file, return 0 and leave the current language
  // in place.
  EXPECT_EQ(local.setLangId(14), 0);
  EXPECT_EQ(local.getLangId(), 1);
  EXPECT_EQ(local.setLangId(2), 0);  // its file is missing
  EXPECT_TRUE(log.contains("Can't open id 0x2 codepage file"));
  EXPECT_EQ(local.getLangId(), 1);

  // Language 9 uses the other file, and its table replaces the one loaded for language 1.
  EXPECT_EQ(local.setLangId(9), 1);
  EXPECT_EQ(local.getLangId(), 9);
  EXPECT_EQ(local.mLanguageCodePage[0], 850);
  EXPECT_EQ(local.mLanguageCodePage[Charset::kCodePageEntries - 1],
            static_cast<uint16_t>(850 + Charset::kCodePageEntries - 1));
}

TEST_F(SessionLocalTest, ShortCodePageAndWidthFilesAreLoggedAndZeroFilled) {
  writeFile("/system/zelio/codepage/c_936.bin", std::string(10, '\x01'));
  writeFile("/system/zelio/cwidth/cwidth16.dat", std::string(100, '\x07'));
  test::LogCapture log;
  EXPECT_EQ(local.setLangId(0), 1);
  // Ten bytes fill entries 0 to 4; the remaining entries must read as zero, not as leftover
  // memory. A short file still counts as loaded.
  EXPECT_EQ(local.mLanguageCodePage[4], 0x0101);
  EXPECT_EQ(local.mLanguageCodePage[5], 0);
  local.loadFontWidthTables();
  EXPECT_TRUE(log.contains("Can't open font width file [0]"));
  EXPECT_TRUE(log.contains("Can't open font width file [9]"));
  // A missing width file leaves its slot null, so a user of the table has to check for that. The
  // short one in slot 2 gets a full-size buffer, zero from byte 100 on.
  EXPECT_EQ(local.mFontWidthBuffer[0], nullptr);
  ASSERT_NE(local.mFontWidthBuffer[2], nullptr);
  EXPECT_EQ(local.mFontWidthBuffer[2][99], 7);
  EXPECT_EQ(local.mFontWidthBuffer[2][100], 0);
  EXPECT_EQ(local.mFontWidthBuffer[2][kWidthTableBytes - 1], 0);
}

TEST_F(SessionLocalTest, WithoutAFramebufferNothingIsSetUp) {
  test::LogCapture log;
  EXPECT_EQ(local.initialize(nullptr), 0);
  EXPECT_TRUE(log.contains("can't open /dev/graphics/fb0"));
  // A failed framebuffer ends initialize before the resource file is opened.
  EXPECT_FALSE(local.mResource.isOpen());
}

TEST_F(SessionLocalTest, BlankingAStandInFramebufferIsRecordedForTheSimulator) {
  makeFramebuffer();
  writeCodePage("/system/zelio/codepage/c_936.bin", 1);
  ASSERT_EQ(local.initialize(nullptr), 1);
  // initialize itself selects language 1, which is why its code page file has to exist beforehand.
  EXPECT_EQ(local.getLangId(), 1);
  ASSERT_NE(local.mStockGraphic.mBitmap.getBits(), nullptr);
  EXPECT_EQ(local.mStockGraphic.mBitmap.getWidth(), 480);

  test::LogCapture log;
  EXPECT_EQ(local.setScreenBlank(true), 1);
  EXPECT_TRUE(local.isScreenBlank());
  EXPECT_TRUE(log.contains("setScreenBlank\xA1\xA1powerdown"));
  // For an ordinary file the blank state is written to a text file beside it, where another
  // process can read it.
  EXPECT_NE(readFile("/dev/graphics/fb0.state").find("blank 1"), std::string::npos);

  // Cleared so that the line found next comes from the second call, which logs although it changes
  // nothing and returns 0.
  log.clear();
  EXPECT_EQ(local.setScreenBlank(true), 0);  // already blanked: only the log line
  EXPECT_TRUE(log.contains("setScreenBlank\xA1\xA1powerdown"));
  EXPECT_TRUE(local.isScreenBlank());

  EXPECT_EQ(local.setScreenBlank(false), 1);
  EXPECT_NE(readFile("/dev/graphics/fb0.state").find("blank 0"), std::string::npos);

  // Panning a stand-in file cannot happen; the stock bitmap still swaps surfaces.
  void* before = local.mStockGraphic.mBitmap.getBits();
  // There are two surfaces, so one swap changes the address of the bits and a second one brings
  // the first back.
  local.swapScreenFrontBuffer();
  EXPECT_NE(local.mStockGraphic.mBitmap.getBits(), before);
  local.swapScreenFrontBuffer();
  EXPECT_EQ(local.mStockGraphic.mBitmap.getBits(), before);
}

}  // namespace
}  // namespace zelio
