// Device changes reaching the application without a target: cards arriving and leaving
// (with the playing list, the library, the scan and the card question), headphones and
// line out, USB storage, USB audio, the optical output, the battery and a computer.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Corpus.h"
#include "LogCapture.h"
#include "PlayerFixture.h"
#include "party/KernelListener.h"
#include "party/Session.h"
#include "player/library/MediaScanner.h"
#include "player/shell/Player.h"
#include "player/screens/SDInsertView.h"
#include "player/library/mediaprovider.h"
#include "player/screens/playingView.h"
#include "player/playback/playlist.h"
#include "player/screens/usbView.h"

namespace zelio {
namespace {

// A plain view that records the device changes broadcast to every view.
class BroadcastRecorder : public View {
 public:
  // The recorder gets a 0 by 0 rectangle, since it is there to receive broadcasts and has nothing
  // to draw.
  BroadcastRecorder() : View(L"recorder", nullptr, &kNoArea, 0, VIEW_SHOW_HIDE) {}
  // Repeats are appended too, so comparing the whole vector checks how many broadcasts came and in
  // what order, not just their values.
  int onDeviceChange(uint32_t code, uint32_t value) override {
    seen.push_back({code, value});
    return 0;
  }
  struct Change {
    uint32_t code;
    uint32_t value;
    // Lets the tests compare whole vectors of changes with EXPECT_EQ.
    bool operator==(const Change&) const = default;
  };
  std::vector<Change> seen;

 private:
  // Static because its address goes to the View constructor, which runs before any non-static
  // member of this class is initialised.
  static inline const Rect kNoArea{0, 0, 0, 0};
};

// Each test first puts the device files or cards into the new state, then sends the event with
// deviceEvent and pumps until idle. The event is just the announcement, so sending it before the
// state is changed would test the old state.
class DeviceChangeTest : public test::PlayerTest {
 protected:
  // The recorder is created after the player has started, so `seen` holds nothing from the
  // start-up itself.
  void startWithRecorder() {
    startOnNowPlaying();
    recorder = std::make_unique<BroadcastRecorder>();
  }
  // The recorder is a View, so it must be gone before the fixture takes the player down. Left to
  // the member's destructor, it would outlive PlayerTest::TearDown.
  void TearDown() override {
    recorder.reset();
    PlayerTest::TearDown();
  }
  int slot(int id) const { return gPlayer.mDeviceManager.mHotplugDeviceStatus[id]; }
  // Strips newlines and NUL bytes from the end, so "408000\n" and "408000" followed by a NUL both
  // compare equal to "408000". An empty file gives an empty string.
  std::string fileValue(const std::string& devicePath) const {
    std::string text = readFile(devicePath);
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) text.pop_back();
    return text;
  }

  // Null until startWithRecorder runs, so a test must call that before reading `seen`.
  std::unique_ptr<BroadcastRecorder> recorder;
};

TEST_F(DeviceChangeTest, ACardArrivalAsksOnceAndARepeatedEventShowsNothing) {
  startWithRecorder();
  insertCard(2);
  test::LogCapture log;
  deviceEvent(DBT_SDCARD_ARRIVAL, cardEventValue(2));
  ASSERT_TRUE(pumpUntil([] { return gPlayer.mSDInsertView != nullptr; }));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(log.contains("sdcard arrive"));
  EXPECT_EQ(slot(HOTPLUG_DEVICE_SDCARD2), 1);
  EXPECT_TRUE(gPlayer.mSDinsertViewShow);
  EXPECT_EQ(gPlayer.mSDInsertView->getSDType(), 2);
  EXPECT_EQ(gSession.mViewZAxis.getFocus(), gPlayer.mSDInsertView);
  const std::vector<BroadcastRecorder::Change> once{{DBT_SDCARD_ARRIVAL, cardEventValue(2)}};
  EXPECT_EQ(recorder->seen, once);

  // Without the clear, the "sdcard arrive" of the first event would still be captured and the
  // check for its absence would fail.
  log.clear();
  deviceEvent(DBT_SDCARD_ARRIVAL, cardEventValue(2));
  ASSERT_TRUE(pumpUntilIdle());
  // Shows that the repeated event did reach the handler, so the missing question and broadcast are
  // not just an event that got lost.
  EXPECT_TRUE(log.contains("deviceChange id=1"));
  EXPECT_FALSE(log.contains("sdcard arrive"));
  EXPECT_EQ(recorder->seen, once);
}

// Starts with two scanned cards: card 1, mounted at /mnt/firstsd, holds one track, and card 2, at
// /mnt/external_sd, holds two. The tests pull card 2, so one track has to remain in the list and
// the library.
class CardRemovalTest : public DeviceChangeTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    insertCard(1);
    insertCard(2);
    ASSERT_TRUE(corpus::makeFormat(cardFolder(1) + "/keep.wav", "wav16", 20.0));
    for (const char* name : {"a.wav", "b.wav"}) {
      ASSERT_TRUE(corpus::makeFormat(cardFolder(2) + "/album/" + name, "wav16", 20.0));
    }
    startWithRecorder();
    scanCard(1);
    scanCard(2);
    // One track from card 1 plus two from card 2. The tests rely on both cards having a row in the
    // playing list.
    ASSERT_EQ(loadLibrary(-1), 3);
  }
  // Index of the first list row on the card.
  static int rowOn(const char* mount) {
    for (int i = 0; i < gPlaylist->getCount(); ++i) {
      // A plain prefix match, which is enough because neither mount path is a prefix of the other.
      if (std::string(gPlaylist->getItem(i)->path).starts_with(mount)) return i;
    }
    return -1;
  }
};

TEST_F(CardRemovalTest, RemovingThePlayingCardStopsDropsItsTracksAndClosesItsQuestion) {
  gPlaylist->moveToPosition(rowOn("/mnt/external_sd"));
  gPlaylist->startPlay();
  ASSERT_TRUE(pumpUntil([] { return gPlaylist->isPlaying() == 1; }));
  // Sets the flag that a real arrival leaves set, then opens the question directly, so the removal
  // meets the same state without an arrival event.
  gPlayer.mSDinsertViewShow = true;
  gPlayer.showSDInsertView(2);
  ASSERT_TRUE(pumpUntilIdle());

  test::LogCapture log;
  removeCard(2);
  deviceEvent(DBT_SDCARD_REMOVE, cardEventValue(2));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(log.contains("callShell: umount /mnt/external_sd"));
  EXPECT_EQ(gPlaylist->isPlaying(), 0);
  EXPECT_EQ(gPlaylist->inPause, 0);
  ASSERT_EQ(gPlaylist->getCount(), 1);
  EXPECT_EQ(std::string(gPlaylist->getItem(0)->path), "/mnt/firstsd/keep.wav");
  EXPECT_EQ(gmediaprovider.queryMusicNum(), 1);
  EXPECT_EQ(slot(HOTPLUG_DEVICE_SDCARD2), 0);
  EXPECT_EQ(slot(HOTPLUG_DEVICE_SDCARD1), 1);
  EXPECT_FALSE(gPlayer.mSDinsertViewShow);
  EXPECT_NE(gSession.mViewZAxis.getFocus(), gPlayer.mSDInsertView);
  // The card number sits above the low byte of the value: 2 << 8 is 512 for card 2.
  const std::vector<BroadcastRecorder::Change> removed{{DBT_SDCARD_REMOVE, 2u << 8}};
  EXPECT_EQ(recorder->seen, removed);
}

TEST_F(CardRemovalTest, RemovingTheOtherCardKeepsPlayingAndKeepsTheQuestionOfThePlayingCard) {
  gPlaylist->moveToPosition(rowOn("/mnt/firstsd"));
  gPlaylist->startPlay();
  ASSERT_TRUE(pumpUntil([] { return gPlaylist->isPlaying() == 1; }));
  // The question is about card 1 while card 2 is pulled, so closing it on just any removal would
  // fail the checks at the end.
  gPlayer.mSDinsertViewShow = true;
  gPlayer.showSDInsertView(1);
  ASSERT_TRUE(pumpUntilIdle());
  removeCard(2);
  deviceEvent(DBT_SDCARD_REMOVE, cardEventValue(2));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(gPlaylist->isPlaying(), 1);
  EXPECT_EQ(gPlaylist->getCount(), 1);
  EXPECT_TRUE(gPlayer.mSDinsertViewShow);
  EXPECT_EQ(gSession.mViewZAxis.getFocus(), gPlayer.mSDInsertView);
}

TEST_F(CardRemovalTest, ACardRemovedDuringItsScanLeavesNoRowOfIt) {
  // A large card keeps the scan busy while it is pulled.
  ASSERT_GT(corpus::makeLibrary(cardFolder(2) + "/many", 400, 20), 0);
  gmediaprovider.externVolumeScanner("/mnt/external_sd");
  // Into its file loop (a stop asked before the loop starts is not kept by the scanner).
  ASSERT_TRUE(pumpUntil(
      [] { return gmediaprovider.mediaCanStop() && gmediaprovider.queryMusicNum() > 0; }, 10000));
  test::LogCapture log;
  removeCard(2);
  deviceEvent(DBT_SDCARD_REMOVE, cardEventValue(2));
  ASSERT_TRUE(pumpUntilIdle(10000));
  EXPECT_TRUE(log.contains("stopMediaScanner"));
  // The scan must have ended before the rows are counted, or a row written late could slip past
  // the check.
  gmediaprovider.waitForScanners();
  ASSERT_TRUE(pumpUntilIdle());
  ArrayMediaInfo rows;
  // The pattern matches /mnt/external_sd/album/a.wav but not /mnt/firstsd/keep.wav, so rows from
  // the earlier scan of the card count as well as those of the interrupted one.
  gmediaprovider.queryMusicArray("where path like ?", &rows, {"/mnt/external_sd/%"});
  EXPECT_EQ(rows.getCount(), 0);
  EXPECT_EQ(gmediaprovider.queryMusicNum(), 1);
}

TEST_F(DeviceChangeTest, HeadphonesAndLineOut) {
  startWithRecorder();
  test::LogCapture log;
  // The event below carries 0, yet the broadcast is expected to carry 2: the value comes from this
  // file, which must be written first.
  writeFile("/sys/class/switch/h2w/state", "2");
  deviceEvent(DBT_CHANGE_HEADSET, 0);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(log.contains("DBT_CHANGE_HEADSET paramter2=2"));
  EXPECT_EQ(gPlayer.mDeviceManager.mLineoutVolume, 255);
  writeFile("/sys/class/switch/h2w/state", "1");
  deviceEvent(DBT_CHANGE_HEADSET, 0);
  ASSERT_TRUE(pumpUntilIdle());
  const std::vector<BroadcastRecorder::Change> seen{{DBT_CHANGE_HEADSET, 2},
                                                    {DBT_CHANGE_HEADSET, 1}};
  EXPECT_EQ(recorder->seen, seen);
}

TEST_F(DeviceChangeTest, SlotsAndClockOfUsbStorageUsbAudioAndOpticalOutput) {
  startWithRecorder();
  // A USB stick as the simulator links one: a folder at its block node.
  std::filesystem::create_directories(hostPath("/dev/block/sda"));
  // The rows run in order on one running player, each arrival before its removal, so a `present`
  // of 0 is a real change from 1 and not the initial state.
  struct Case {
    uint32_t code;
    int slotId;
    int present;
    const char* minFreq;  // null: left alone
    const char* maxFreq;
  };
  const Case cases[] = {
      {DBT_OTG_AUDIO_ARRIVAL, HOTPLUG_DEVICE_OTG_AUDIO, 1, "1320000", "1320000"},
      {DBT_OTG_AUDIO_REMOVE, HOTPLUG_DEVICE_OTG_AUDIO, 0, "216000", "408000"},
      {DBT_SPIF_ARRIVAL, HOTPLUG_DEVICE_SPIF, 1, nullptr, nullptr},
      {DBT_SPIF_REMOVE, HOTPLUG_DEVICE_SPIF, 0, nullptr, nullptr},
      {DBT_OTG_STORAGE_ARRIVAL, HOTPLUG_DEVICE_USB_OTG, 1, nullptr, nullptr},
      {DBT_OTG_STORAGE_REMOVE, HOTPLUG_DEVICE_USB_OTG, 0, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // Cleared at the start of each round, not at the end, so the last row's broadcast is still
    // there for the comparison after the loop.
    recorder->seen.clear();
    // The 7 is an arbitrary marker that has to arrive unchanged in the broadcast.
    deviceEvent(c.code, 7);
    ASSERT_TRUE(pumpUntilIdle());
    EXPECT_EQ(slot(c.slotId), c.present) << "code " << c.code;
    const std::vector<BroadcastRecorder::Change> once{{c.code, 7}};
    EXPECT_EQ(recorder->seen, once) << "code " << c.code;
    // USB audio pins the clock by setting minimum and maximum both to 1320000; its removal opens
    // the range again to 216000 through 408000. Rows with null skip the check.
    if (c.minFreq != nullptr) {
      EXPECT_EQ(fileValue("/sys/devices/system/cpu/cpu0/cpufreq/scaling_min_freq"), c.minFreq);
      EXPECT_EQ(fileValue("/sys/devices/system/cpu/cpu0/cpufreq/scaling_max_freq"), c.maxFreq);
    }
  }
  test::LogCapture log;
  deviceEvent(DBT_BATTERY_CHANGE, 0);
  deviceEvent(DBT_COMPUTER_ARRIVAL, 0);
  deviceEvent(99, 0);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(log.contains("DBT_BATTERY_CHANGE"));
  // The last of the table, then the battery; nothing for the computer or an unknown code.
  const std::vector<BroadcastRecorder::Change> last{{DBT_OTG_STORAGE_REMOVE, 7},
                                                    {DBT_BATTERY_CHANGE, 0}};
  EXPECT_EQ(recorder->seen, last);
}

TEST_F(DeviceChangeTest, AComputerInCardReaderModeShowsTheUsbScreenUntilItLeaves) {
  startWithRecorder();
  // The event value is 0 here too; whether a computer is connected is told by this file.
  writeFile("/sys/class/android_usb/android0/state", "CONFIGURED\n");
  deviceEvent(DBT_ANDROID_USB_CHANGE, 0);
  ASSERT_TRUE(pumpUntilIdle());
  ASSERT_NE(gPlayer.mUSBView, nullptr);
  EXPECT_EQ(gSession.mViewZAxis.findToppestFullView(), gPlayer.mUSBView);
  EXPECT_EQ(fileValue("/sys/devices/system/cpu/cpu0/cpufreq/scaling_max_freq"), "1320000");

  writeFile("/sys/class/android_usb/android0/state", "DISCONNECTED\n");
  deviceEvent(DBT_ANDROID_USB_CHANGE, 0);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(gSession.mViewZAxis.findToppestFullView(), gPlayer.mPlayingView);
  EXPECT_EQ(fileValue("/sys/devices/system/cpu/cpu0/cpufreq/scaling_max_freq"), "408000");
}

// A computer taking the cards as a card reader in the middle of a scan: the scan ends
// before the cards are unmounted (nothing is written into a bare mount point) and runs
// again once they are back, so the card's library is whole.
TEST_F(DeviceChangeTest, ACardReaderMidScanEndsTheScanAndItRunsAgainAfterwards) {
  insertCard(2);
  constexpr int kFiles = 40;
  const std::string seed = cardFolder(2) + "/a/t0.wav";
  ASSERT_TRUE(corpus::makeFormat(seed, "wav16", 0.2));
  // Copies the seed to t1 through t39, which with t0 makes the 40 files of kFiles.
  for (int i = 1; i < kFiles; ++i) {
    std::filesystem::copy_file(seed, cardFolder(2) + "/a/t" + std::to_string(i) + ".wav");
  }
  startWithRecorder();
  // The files from the fifth on wait until the computer has the cards.
  static std::atomic<int> analysed;
  // Static, so the hook can use them without a capture. They keep their values if the test is
  // repeated in one process, hence the resets below.
  static std::atomic<bool> lent;
  analysed = 0;
  lent = false;
  setAnalysisHook([](const std::string&) {
    // The count goes up before the wait, so once the test sees 5, a file is being held and the
    // scan cannot have finished.
    if (++analysed < 5) return;
    while (!lent) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  test::LogCapture log;
  gmediaprovider.externVolumeScanner("/mnt/external_sd");
  ASSERT_TRUE(pumpUntil([] { return analysed >= 5; }, 60000));
  writeFile("/sys/class/android_usb/android0/state", "CONFIGURED\n");
  deviceEvent(DBT_ANDROID_USB_CHANGE, 0);
  ASSERT_TRUE(pumpUntil([] { return gPlayer.mUSBView != nullptr; }, 60000));
  // Released after the USB screen is up, so the scan is still under way when the computer's
  // arrival is handled.
  lent = true;
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(log.contains("the scan of /mnt/external_sd stops while a computer reads the cards"));
  EXPECT_FALSE(gmediaprovider.mediaCanStop());
  const std::string point = hostPath("/mnt/external_sd");
  EXPECT_FALSE(std::filesystem::is_symlink(point));  // unmounted, and left bare
  EXPECT_TRUE(std::filesystem::is_empty(point));

  // The hook is still installed, but `lent` stays true, so the second scan passes through it
  // without waiting.
  writeFile("/sys/class/android_usb/android0/state", "DISCONNECTED\n");
  deviceEvent(DBT_ANDROID_USB_CHANGE, 0);
  ASSERT_TRUE(pumpUntil([] { return gmediaprovider.queryMusicNum() == kFiles; }, 120000));
  gmediaprovider.waitForScanners();
  ASSERT_TRUE(pumpUntilIdle());
  // Removed after the scanners have ended, as a running scan calls the hook, and before the next
  // test could inherit it.
  setAnalysisHook(nullptr);
  EXPECT_TRUE(log.contains("the scan of /mnt/external_sd runs again"));
  // The wait above ends the moment the count touches 40; checking again after the scan has ended
  // catches files that were added twice.
  EXPECT_EQ(gmediaprovider.queryMusicNum(), kFiles);
}

TEST_F(DeviceChangeTest, ARemovalOfAnUnknownCardIsLoggedAndIgnored) {
  startWithRecorder();
  test::LogCapture log;
  // 7 << 8 is 1792, the removal value for a card numbered 7, which must neither change state nor
  // be broadcast.
  deviceEvent(DBT_SDCARD_REMOVE, 7u << 8);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(log.contains("card removal for unknown card 7 ignored"));
  EXPECT_TRUE(recorder->seen.empty());
}

}  // namespace
}  // namespace zelio
