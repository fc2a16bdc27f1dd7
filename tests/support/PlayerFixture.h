#pragma once

// The player in-process: each test case gets a fresh device root copied from the test image
// (ZELIO_TEST_IMAGE), brings gPlayer up with the real start-up sequence, and drives the real
// main loop itself instead of entering it for good.
//
// How to use it (link `zelio_player_fixture`, register the test folder with NEEDS_IMAGE):
//
//   class MyTest : public zelio::test::PlayerTest {};
//   TEST_F(MyTest, Something) {
//     setNote("system_language_id", 0);   // before start(): notes of an earlier run
//     insertCard(2);                      // card 2 in its slot (mounted at the next scan
//     writeCardFile(2, "a/01.flac", data);//   of the slots); its folder is cardFolder(2)
//     start();                            // the start-up sequence up to the first screen
//     ASSERT_TRUE(pumpUntilIdle());       // handle everything queued, render the frame
//     EXPECT_EQ(pixel(240, 400), 0x...);  // the presented frame
//     tap(240, 600);                      // a touch as the touch thread would send it
//     key(162);                           // press and release at once (flags 1, then 0)
//     keyEvent(162, 2101);                // one VM_KEY with exactly these flags
//     holdKey(116, 2200);                 // raw press, the key task's repeats, release
//     deviceEvent(DBT_SDCARD_ARRIVAL, cardEventValue(2));
//     answerDialogs({VIEW_ID_YES});       // the next message dialog answers YES
//     ASSERT_TRUE(pumpUntil([] { return gPlayer.mSDInsertView != nullptr; }));
//     restart();                          // a new start-up on the same root (notes kept)
//   }
//
// Details:
// - The session's threads are not started. pump*() run the loop's steps on the test thread:
//   every queued message is dispatched and an invalidated frame rendered exactly as the main
//   loop does (the loop itself runs until a VM_QUIT the pump queued), and each step also
//   runs one pass of the view timers and the timing tasks (key repeat, power manager,
//   optical poll) on the real clock. Waits are real time with deadlines.
// - Scanner workers and the media engine run on their own threads as on the device and
//   post to the one queue; pumpUntil() waits for what they post.
// - "reboot -p" is replaced in the copied root by a stub that records the request in
//   ROOT/sim/power-requests (powerRequests()) instead of killing the test process.
// - A message dialog (Player::messageView) runs a nested loop inside a handler; the pump
//   answers it from inside that loop with the next of answerDialogs(). A dialog still
//   open 10 s after its answer fails the test and its loop is ended.
// - TearDown takes gPlayer apart again (screens, playing list, managers, databases), so
//   the cases of one program can run in one process.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DeviceRootFixture.h"

namespace zelio::test {

class PlayerTest : public ::testing::Test {
 protected:
  PlayerTest();
  ~PlayerTest() override;
  void SetUp() override;
  void TearDown() override;

  // ---- before or around start-up ----
  // Stores a note in the root's note store (opened for it when needed).
  void setNote(const char* name, int value);
  // The note's value, or `fallback` when it is absent.
  int note(const char* name, int fallback = -1);
  // Cards (slot 1 internal, 2 external) as the simulator makes them: a host folder linked
  // at the slot's block devices. The player sees them at its next look at the slots (start
  // up, or a card event). insertCard returns the folder.
  std::string insertCard(int slot);
  void removeCard(int slot);
  std::string cardFolder(int slot) const;
  void writeCardFile(int slot, const std::string& relativePath, const std::string& content);
  // The value of a card event for the slot (card number in bits 8 to 15).
  static uint32_t cardEventValue(int slot) { return static_cast<uint32_t>(slot << 8 | slot); }
  // gPlayer's start-up sequence up to the first screen (no threads, no endless loop).
  void start();
  // The usual case: a language already chosen (0 unless a note says otherwise), started,
  // the loop idle with the now-playing screen on top.
  void startOnNowPlaying();
  // Takes gPlayer apart and starts it again on the same root, as the next power-on.
  void restart();
  bool started() const { return mStarted; }

  // ---- input, as the touch, key and hotplug threads deliver it ----
  // A touch sample at screen coordinates (pressed or lifted), through the session's touch
  // dispatch: hit test, the top strip, the gesture flags.
  static void touch(int x, int y, bool pressed);
  // Down, then up 60 ms of pumping later.
  void tap(int x, int y);
  // Down at the start, `steps` moves to the end with pumping between, up at the end.
  void drag(int x1, int y1, int x2, int y2, int steps = 6);
  // One VM_KEY to the focus view with these flags (held = bit 0, time since the press).
  static void keyEvent(uint32_t keyCode, uint32_t flags);
  // A press and an immediate release.
  static void key(uint32_t keyCode);
  // A real hold through the key task: press, pump for `holdMs` (repeats arrive), release,
  // pump until idle.
  void holdKey(uint32_t keyCode, int holdMs);
  // VM_SYSDEVICECHANGE without a target, as the hotplug listener posts it.
  static void deviceEvent(uint32_t code, uint32_t value);
  // Answers for the next message dialogs (VIEW_ID_YES / VIEW_ID_NO), in order, given by a
  // touch on the dialog's button; a dialog that finds none is answered NO and fails the test.
  void answerDialogs(const std::vector<int>& answers);
  int dialogsAnswered() const;
  // Player::messageView called from the test itself (answered as above).
  int messageView(int textId, uint32_t style);

  // ---- library and playing list ----
  // Scans the card's mount point as the card question's YES does, waits for the scan's
  // worker to end and handles what it posted. The card must be mounted: inserted before
  // start(), or announced with a card event.
  void scanCard(int slot);
  // Replaces the playing list with the whole library in path order; starts row `playIndex`
  // when it is 0 or more. Returns the list's length.
  int loadLibrary(int playIndex = -1);

  // ---- the loop ----
  // The deadlines are generous (a passing wait ends as soon as its condition holds): on a
  // machine busy with other work a scan or a start-up may take many times its usual time.
  static constexpr int kPumpDeadlineMs = 60000;
  // Runs the loop until nothing is queued and nothing waits to be drawn; false when the
  // deadline passed first.
  bool pumpUntilIdle(int timeoutMs = kPumpDeadlineMs);
  // Runs the loop until `done` holds (checked between steps); false on the deadline.
  bool pumpUntil(const std::function<bool()>& done, int timeoutMs = kPumpDeadlineMs);
  // Runs the loop for `ms` milliseconds.
  void pumpFor(int ms);

  // ---- what is shown ----
  // The presented frame's pixel (0xAARRGGBB) and the whole frame (480 x 800).
  static uint32_t pixel(int x, int y);
  static std::vector<uint32_t> frame();
  // The requests "reboot" got, one a line ("-p" for a power-off).
  std::string powerRequests() const;

  const std::string& root() const { return mRoot; }
  std::string hostPath(const std::string& devicePath) const { return mRoot + devicePath; }
  void writeFile(const std::string& devicePath, const std::string& content) const;
  std::string readFile(const std::string& devicePath) const;

 private:
  // One step: handle what is queued (rendering as the loop does), then one timer pass.
  // Returns true when the step found nothing to do.
  bool step();

  class Probe;
  std::unique_ptr<Probe> mProbe;
  TempDir mTemp;
  std::string mRoot;
  std::string mPreviousRoot;
  bool mStarted = false;
};

}  // namespace zelio::test
