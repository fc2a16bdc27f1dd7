/*
 * Checks DeviceManager against a folder tree that plays the device's file system: a test writes
 * the state files the manager reads, calls it, then looks at the files, saved notes and queued
 * messages it leaves behind. Mounting is seen through small shell scripts that log their
 * arguments, and waits through a sleeper that merely adds them up. The message queue, the sleeper
 * and the clock are global, so the fixture sets or clears them around each test. Deleting a file
 * before a call and finding it still missing afterwards is the way the tests show that nothing was
 * written.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DeviceRootFixture.h"
#include "LogCapture.h"
#include "party/MessageQueue.h"
#include "party/Party.h"
#include "party/Time.h"
#include "player/device/deviceManger.h"

namespace zelio {
namespace {

// These are paths as the device sees them. hostPath turns them into paths inside the test's own
// root, which direct calls such as unlink and access need.
constexpr const char* kVolume = "/sys/class/codec/cs4398_volume";
constexpr const char* kCodecMute = "/sys/class/codec/codec_mute";
constexpr const char* kLineMute = "/sys/class/codec/line_mute";
constexpr const char* kCodecMode = "/sys/class/codec/codec_mode";
constexpr const char* kFilter = "/sys/class/codec/codec_filt";
constexpr const char* kSpif = "/sys/class/codec/codec_spif";
constexpr const char* kHeadset = "/sys/class/switch/h2w/state";
constexpr const char* kBacklight = "/sys/devices/backlight.15/backlight/rk28_bl/brightness";
constexpr const char* kCpuMin = "/sys/devices/system/cpu/cpu0/cpufreq/scaling_min_freq";
constexpr const char* kCpuMax = "/sys/devices/system/cpu/cpu0/cpufreq/scaling_max_freq";
constexpr const char* kUsbState = "/sys/class/android_usb/android0/state";
constexpr const char* kBatteryStatus = "/sys/class/power_supply/rk-bat/status";
constexpr const char* kBatteryCapacity = "/sys/class/power_supply/rk-bat/capacity";
constexpr const char* kLun0 = "/sys/class/android_usb/f_mass_storage/lun/file";
constexpr const char* kLun1 = "/sys/class/android_usb/f_mass_storage/lun1/file";

// Microseconds, as Time expects; it moves only when a test changes it.
uint64_t gNow = 0;
uint64_t testClock() { return gNow; }

uint32_t gSlept = 0;
// Returns at once and keeps the sum in milliseconds, so a test can check long waits without
// spending them.
void noSleep(uint32_t milliseconds) { gSlept += milliseconds; }

// The parts of a message that the tests compare. The defaulted equality lets whole lists be
// checked with one EXPECT_EQ, order included.
struct Posted {
  uint32_t id;
  uint32_t parameter1;
  uint32_t parameter2;
  bool operator==(const Posted&) const = default;
};

// Empties the queue and returns what was in it, so a second call shows only what was posted in
// between. Messages about device changes must come without a target view.
std::vector<Posted> takeMessages() {
  std::vector<Posted> posted;
  Message message;
  while (gMessageQueue.peek(message) != 0) {
    EXPECT_EQ(message.mView, nullptr);
    posted.push_back({message.mId, message.mParameter1, message.mParameter2});
  }
  return posted;
}

class DeviceManagerTest : public test::DeviceRootTest {
 protected:
  void SetUp() override {
    // The base class goes first: the folders and files below are made inside the root it prepares.
    DeviceRootTest::SetUp();
    makeDir("/data");
    makeDir("/system/bin");
    makeDir("/sys/class/codec");
    makeDir("/sys/devices/backlight.15/backlight/rk28_bl");
    makeDir("/sys/devices/system/cpu/cpu0/cpufreq");
    // Quiet starting state: nothing in the headset jack, no optical cable, no computer. A test
    // overwrites a file when it needs something else.
    writeFile(kHeadset, "0\n");
    writeFile(kSpif, "0\n");
    writeFile(kUsbState, "DISCONNECTED\n");
    ASSERT_EQ(mApp.mNote.initialize(), 1);
    gMessageQueue.clear();
    gSlept = 0;
    // The sleeper belongs to the class, not to one manager, so it also serves further managers
    // made in a test and has to be reset in TearDown.
    DeviceManager::setSleeper(noSleep);
    // Connects the manager's optical poll to mTasks, which a test then drives with timingProcess.
    mManager.setTimingTaskManger(&mTasks);
  }
  void TearDown() override {
    DeviceManager::setSleeper(nullptr);
    // Done for every test, so that a clock installed by one test cannot leak into the next.
    Time::setSource(nullptr);
    gMessageQueue.clear();
    mApp.mNote.unintialize();
    DeviceRootTest::TearDown();
  }

  // The number a device file holds; -1 when the file is missing.
  int value(const char* path) const {
    if (access(hostPath(path).c_str(), F_OK) != 0) return -1;
    // stoi stops at the first character that is not a digit, so a trailing newline or zero byte
    // does no harm. An empty file makes it throw, which fails the test.
    return std::stoi(readFile(path));
  }
  // Gives -1 for a note that was not saved. A note that really holds -1 would look the same.
  int note(const char* name) {
    int result = -1;
    return mApp.getNoteVariable(name, result) != 0 ? result : -1;
  }
  // Puts an executable script into the device root's /system/bin. The execute bits are needed for
  // it to be run as a command.
  void writeTool(const std::string& name, const std::string& body) const {
    const std::string path = "/system/bin/" + name;
    writeFile(path, "#!/bin/sh\n" + body);
    chmod(hostPath(path).c_str(), 0755);
  }
  // mount and umount that only record their arguments, one line per call.
  void writeRecordingMountTools() const {
    writeTool("mount", "echo \"mount $*\" >> \"$ZELIO_ROOT/data/mount.log\"\n");
    writeTool("umount", "echo \"umount $*\" >> \"$ZELIO_ROOT/data/mount.log\"\n");
  }
  // A card as the simulator inserts one: a host folder linked from the block nodes.
  void insertCard(const std::string& node, const char* platform) const {
    // Both links lead to the same folder: one is the plain block node, the other sits below the
    // controller's name and ties the node to a slot. A failed ASSERT leaves only this helper, not
    // the calling test.
    const std::string card = root() + "/cards/" + node;
    makeDir("/cards/" + node);
    makeDir("/dev/block/platform/" + std::string(platform));
    ASSERT_EQ(symlink(card.c_str(), hostPath("/dev/block/" + node).c_str()), 0);
    ASSERT_EQ(
        symlink(card.c_str(),
                hostPath("/dev/block/platform/" + std::string(platform) + "/" + node).c_str()),
        0);
  }
  // Splits the log at newlines. A last line without a newline is kept too, as find then returns
  // npos and substr takes the rest.
  std::vector<std::string> mountLog() const {
    std::vector<std::string> lines;
    const std::string log = readFile("/data/mount.log");
    for (size_t start = 0; start < log.size();) {
      const size_t end = log.find('\n', start);
      lines.push_back(log.substr(start, end - start));
      start = end == std::string::npos ? log.size() : end + 1;
    }
    return lines;
  }

  // Members are destroyed in reverse order, so the manager goes before the task manager it was
  // given a pointer to.
  Party mApp;
  TimingTaskManger mTasks;
  DeviceManager mManager;
};

// Controller names that decide the slot: cards below the first are mounted at /mnt/firstsd, those
// below the second at /mnt/external_sd.
constexpr const char* kInternal = "10214000.rksdmmc";
constexpr const char* kExternal = "10218000.rksdmmc";

// expected is the number in the volume file: the first channel times 1000 plus the second. A
// positive balance lowers the first channel, a negative one the second, and gain 0 takes 12 off
// both.
struct VolumeCase {
  int volume;
  int balance;
  int gain;
  int expected;
};

class VolumeRuleTest : public DeviceManagerTest,
                       public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(VolumeRuleTest, WritesBothChannelsAndTheNotes) {
  const VolumeCase& c = GetParam();
  mManager.setGainFilter(c.gain);
  mManager.setLRBalance(c.balance);
  // Volume comes last, so the value left in the file is built from all three settings.
  mManager.setVolume(c.volume);
  EXPECT_EQ(value(kVolume), c.expected);
  // The decimal text goes to the driver with its terminating zero byte.
  EXPECT_EQ(readFile(kVolume), std::to_string(c.expected) + std::string(1, '\0'));
  EXPECT_EQ(note("system_volume"), c.volume);
  EXPECT_EQ(note("system_lr_balance"), c.balance);
  EXPECT_EQ(note("system_gaingital_filter"), c.gain);
  EXPECT_EQ(mManager.getVolume(), c.volume);
  EXPECT_EQ(mManager.getLRBalance(), c.balance);
  EXPECT_EQ(mManager.getGainFilter(), c.gain);
}

// Worked through for {200, 10, 0}: 200 - 12 = 188 for both channels, the first then loses 10, and
// 178 * 1000 + 188 = 178188. For {5, 10, 1} the first channel would be -5 and is held at 0, which
// leaves just 5.
INSTANTIATE_TEST_SUITE_P(Table, VolumeRuleTest,
                         ::testing::Values(VolumeCase{200, 10, 1, 190200},
                                           VolumeCase{200, -10, 1, 200190},
                                           VolumeCase{200, 0, 0, 188188},
                                           VolumeCase{200, 10, 0, 178188},
                                           VolumeCase{5, 0, 0, 0},  // below 0 is written as 0
                                           VolumeCase{5, 10, 1, 5}, VolumeCase{255, -10, 1, 255245},
                                           VolumeCase{0, 0, 1, 0}));

TEST_F(DeviceManagerTest, OutOfRangeSettersChangeNothing) {
  mManager.setVolume(120);
  mManager.setLRBalance(3);
  mManager.setLineOutVolume(100);
  // Made by the line-out level, the last write: 100 with balance 3 gives 97 and 100.
  ASSERT_EQ(value(kVolume), 97100);
  // With the file gone, a rejected setter that still wrote would bring it back.
  unlink(hostPath(kVolume).c_str());
  mManager.setVolume(256);
  mManager.setVolume(-1);
  mManager.setLRBalance(11);
  mManager.setLRBalance(-11);
  mManager.setLineOutVolume(256);
  mManager.setLineOutVolume(-1);
  EXPECT_EQ(value(kVolume), -1);  // never written again
  EXPECT_EQ(mManager.getVolume(), 120);
  EXPECT_EQ(mManager.getLRBalance(), 3);
  EXPECT_EQ(mManager.mLineoutVolume, 100);
  EXPECT_EQ(note("system_volume"), 120);
  EXPECT_EQ(note("system_lr_balance"), 3);
}

TEST_F(DeviceManagerTest, LineOutLevelKeepsBalanceWithoutGainReductionAndIsNotSaved) {
  mManager.setGainFilter(0);
  mManager.setLRBalance(-10);
  mManager.setLineOutVolume(255);
  // Gain 0 would give 243 and 233 for a user volume; the line-out level stays at 255 and only the
  // balance takes its 10.
  EXPECT_EQ(value(kVolume), 255245);
  EXPECT_EQ(mManager.mLineoutVolume, 255);
  EXPECT_EQ(note("system_volume"), -1);
  // The stored user volume comes back with the routing's _setVolume.
  mManager.mVolume = 100;
  mManager._setVolume();
  // Here the gain does count: 100 - 12 = 88, and the balance takes the second channel to 78.
  EXPECT_EQ(value(kVolume), 88078);
}

TEST_F(DeviceManagerTest, GainChangeOnLineOutLeavesTheLevel) {
  // Jack states 2 and 3 both count as line out: the new gain is saved, but the codec's level is
  // left alone.
  for (const char* state : {"2\n", "3\n"}) {
    writeFile(kHeadset, state);
    unlink(hostPath(kVolume).c_str());
    mManager.setGainFilter(0);
    EXPECT_EQ(value(kVolume), -1) << state;
    EXPECT_EQ(note("system_gaingital_filter"), 0);
  }
  writeFile(kHeadset, "1\n");
  mManager.setGainFilter(0);
  // In state 1 the level is written at once. 116 is 12 below 128, the volume of a manager that has
  // not been initialised.
  EXPECT_EQ(value(kVolume), 116116);
}

TEST_F(DeviceManagerTest, MuteWritesOnlyTheRequestedLines) {
  mManager.mute(1, 0);
  EXPECT_EQ(value(kLineMute), 1);
  EXPECT_EQ(value(kCodecMute), 0);
  // MUTE_NULL means leave this line as it is, so the line mute keeps the 1 from the call before.
  mManager.mute(MUTE_NULL, MUTE_EANBLE);
  EXPECT_EQ(value(kLineMute), 1);
  EXPECT_EQ(value(kCodecMute), 1);
  mManager.mute(0, MUTE_NULL);
  EXPECT_EQ(value(kLineMute), 0);
  EXPECT_EQ(value(kCodecMute), 1);
}

TEST_F(DeviceManagerTest, DigitalFilterIsWrittenAndSaved) {
  // 0 is the telling value, since start-up without a note writes 1.
  mManager.setDigitalFilter(0);
  EXPECT_EQ(value(kFilter), 0);
  EXPECT_EQ(note("system_digital_filter"), 0);
  EXPECT_EQ(mManager.getDigitalFilter(), 0);
}

// The register is percent * 171 / 100 + 30 in whole numbers, after the percentage is held to 0 to
// 100. For 70 that is 119 + 30 = 149, for 99 it is 169 + 30 = 199. Zero percent still writes 30.
struct BacklightCase {
  int percent;
  int expectedRegister;
  int expectedPercent;
};

class BacklightTest : public DeviceManagerTest,
                      public ::testing::WithParamInterface<BacklightCase> {};

TEST_P(BacklightTest, ClampsWritesAndSaves) {
  const BacklightCase& c = GetParam();
  mManager.setBacklightBrightness(c.percent);
  EXPECT_EQ(value(kBacklight), c.expectedRegister);
  EXPECT_EQ(mManager.getBacklightBrightness(), c.expectedPercent);
  // The note changes only with the stored level (70 at construction).
  EXPECT_EQ(note("system_bright"), c.expectedPercent == 70 ? -1 : c.expectedPercent);
}

INSTANTIATE_TEST_SUITE_P(Table, BacklightTest,
                         ::testing::Values(BacklightCase{0, 30, 0}, BacklightCase{70, 149, 70},
                                           BacklightCase{100, 201, 100}, BacklightCase{99, 199, 99},
                                           BacklightCase{150, 201, 100}, BacklightCase{-5, 30, 0}));

TEST_F(DeviceManagerTest, TurnOnBacklightCorrectsAnOutOfRangeNote) {
  // A stored 150 is held to 100, and the corrected value goes back into the note as well as to the
  // panel.
  mApp.setNoteVariable("system_bright", 150);
  mManager.mBacklightIsTurnedOn = false;
  mManager.turnOnBacklight();
  EXPECT_EQ(value(kBacklight), 201);
  EXPECT_EQ(mManager.getBacklightBrightness(), 100);
  EXPECT_EQ(note("system_bright"), 100);
  EXPECT_TRUE(mManager.mBacklightIsTurnedOn);
}

TEST_F(DeviceManagerTest, TurnOnBacklightWithoutANoteKeepsTheLevel) {
  // 40 differs from the built-in 70, so the test can tell a kept level from a reset one. The
  // expected register is 68 + 30 = 98.
  mManager.mBacklightBrightness = 40;
  mManager.mBacklightIsTurnedOn = false;
  test::LogCapture log;
  mManager.turnOnBacklight();
  EXPECT_EQ(value(kBacklight), 40 * 171 / 100 + 30);
  EXPECT_EQ(mManager.getBacklightBrightness(), 40);
  EXPECT_EQ(note("system_bright"), -1);
  EXPECT_TRUE(mManager.mBacklightIsTurnedOn);
  EXPECT_TRUE(log.contains("turnOnBacklight mBacklightBrightness=40"));
}

TEST_F(DeviceManagerTest, StartUpOnAFreshDeviceUsesTheDefaults) {
  mManager.initialize();
  EXPECT_EQ(value(kVolume), 165165);
  EXPECT_EQ(value(kFilter), 1);
  EXPECT_EQ(value(kCodecMode), USB_JACK_MUX_OTG);
  EXPECT_EQ(value(kCodecMute), 0);
  EXPECT_EQ(value(kLineMute), 1);
  EXPECT_EQ(value(kBacklight), 149);
  EXPECT_EQ(value(kCpuMin), 216000);
  EXPECT_EQ(value(kCpuMax), 408000);
  // Start-up itself saves gain and USB mode, while the default volume and brightness are applied
  // without creating a note.
  EXPECT_EQ(note("system_gaingital_filter"), 1);
  EXPECT_EQ(note("system_usb_mode"), 1);
  EXPECT_EQ(note("system_volume"), -1);
  EXPECT_EQ(note("system_bright"), -1);
  EXPECT_EQ(mManager.getUSBComputerConnectionMode(), USB_COMPUTER_CONNECTION_AS_STORAGE);
  EXPECT_EQ(mManager.getHotplugDeviceStatus(HOTPLUG_DEVICE_SPIF), 0);
  EXPECT_EQ(mManager.getBacklightBrightness(), 70);
  EXPECT_TRUE(takeMessages().empty());
}

TEST_F(DeviceManagerTest, StartUpAppliesTheStoredSettings) {
  // Every value differs from its default, so a setting that is not loaded shows. Volume 120 with
  // gain 0 and balance -3 becomes 108 and 105.
  mApp.setNoteVariable("system_volume", 120);
  mApp.setNoteVariable("system_lr_balance", -3);
  mApp.setNoteVariable("system_gaingital_filter", 0);
  mApp.setNoteVariable("system_digital_filter", 0);
  mApp.setNoteVariable("system_usb_mode", 3);
  mApp.setNoteVariable("system_bright", 150);
  writeFile(kUsbState, "CONFIGURED\n");
  writeFile(kSpif, "1\n");
  mManager.initialize();
  EXPECT_EQ(value(kVolume), 108105);
  EXPECT_EQ(value(kFilter), 0);
  EXPECT_EQ(value(kBacklight), 201);
  EXPECT_EQ(note("system_bright"), 100);
  EXPECT_EQ(note("system_usb_mode"), 3);
  EXPECT_EQ(mManager.getUSBComputerConnectionMode(), USB_COMPUTER_CONNECTION_AS_CHARGE);
  EXPECT_EQ(mManager.getHotplugDeviceStatus(HOTPLUG_DEVICE_SPIF), 1);
  EXPECT_EQ(mManager.mTimingTask.mSPIFState, 1);
  // A computer already connected is handled like one plugged in later.
  EXPECT_EQ(takeMessages(), (std::vector<Posted>{{VM_SYSDEVICECHANGE, DBT_ANDROID_USB_CHANGE, 0}}));
}

TEST_F(DeviceManagerTest, StartUpWithoutDeviceFilesLogsAndGoesOn) {
  // A device root with nothing but the notes: every file is missing.
  std::error_code ignored;
  std::filesystem::remove_all(hostPath("/sys"), ignored);
  test::LogCapture log;
  mManager.initialize();
  // The log has to name both the failing function and the file, for a write and for a read.
  EXPECT_TRUE(log.contains("setDeviceValue"));
  EXPECT_TRUE(log.contains("/sys/class/codec/cs4398_volume"));
  EXPECT_TRUE(log.contains("getDeviceText"));
  EXPECT_TRUE(log.contains("/sys/class/switch/h2w/state"));
  // An unreadable optical file counts as a cable.
  EXPECT_EQ(mManager.getHotplugDeviceStatus(HOTPLUG_DEVICE_SPIF), 1);
  // The raw readers report a missing file as -1; the optical hotplug status above turns that same
  // failure into 1.
  EXPECT_EQ(mManager.getHeadsetState(), -1);
  EXPECT_EQ(mManager.getSPIFState(), -1);
  EXPECT_EQ(mManager.getBatteryCapactity(), -1);
  EXPECT_EQ(mManager.getUsbComputerConnectState(), 0);
  EXPECT_EQ(mManager.getVolume(), 165);
  EXPECT_TRUE(takeMessages().empty());
}

TEST_F(DeviceManagerTest, GarbageAndEmptyFilesReadAsZero) {
  writeFile(kHeadset, "");
  EXPECT_EQ(mManager.getHeadsetState(), 0);
  writeFile(kHeadset, "\x01\xff junk");
  test::LogCapture log;
  EXPECT_EQ(mManager.getHeadsetState(), 0);
  EXPECT_TRUE(log.contains("holds no number"));
  writeFile(kBatteryCapacity, std::string(200, '9'));  // only 20 bytes are read
  // Twenty nines do not fit an int, so the result stops at the largest one instead of wrapping.
  EXPECT_EQ(mManager.getBatteryCapactity(), 2147483647);
  writeFile(kBatteryCapacity, "57\n");
  EXPECT_EQ(mManager.getBatteryCapactity(), 57);
  // A node that cannot be read (here a folder) is a failed read.
  unlink(hostPath(kHeadset).c_str());
  makeDir(kHeadset);
  EXPECT_EQ(mManager.getHeadsetState(), -1);
  // Numbers outside the known slots answer 0.
  EXPECT_EQ(mManager.getHotplugDeviceStatus(-1), 0);
  EXPECT_EQ(mManager.getHotplugDeviceStatus(5), 0);
}

TEST_F(DeviceManagerTest, BatteryStatusFromItsText) {
  // Letter case does not matter. "Discharging" and "Not charging" both contain "charging", so a
  // plain search for that word would give the wrong status. An empty text or a missing file is
  // unknown, not "not charging".
  const struct {
    const char* text;
    int status;
  } cases[] = {{"Charging\n", BAT_CHARGING},
               {"charging", BAT_CHARGING},
               {"Full\n", BAT_FULL},
               {"FULL", BAT_FULL},
               {"Unknown\n", BAT_UNKNOWN},
               {"Discharging\n", BAT_NOT_CHARGING},
               {"Not charging\n", BAT_NOT_CHARGING},
               {"", BAT_UNKNOWN}};
  for (const auto& c : cases) {
    writeFile(kBatteryStatus, c.text);
    EXPECT_EQ(mManager.getBatteryStatus(), c.status) << c.text;
  }
  unlink(hostPath(kBatteryStatus).c_str());
  EXPECT_EQ(mManager.getBatteryStatus(), BAT_UNKNOWN);
}

TEST_F(DeviceManagerTest, ComputerConnectionFromTheGadgetState) {
  // "DISCONNECTED" contains "CONNECTED", so the text cannot be judged by a simple search for the
  // latter. An empty or missing file counts as no computer.
  const struct {
    const char* text;
    int connected;
  } cases[] = {{"DISCONNECTED\n", 0}, {"CONFIGURED\n", 1}, {"CONNECTED\n", 1}, {"", 0}};
  for (const auto& c : cases) {
    writeFile(kUsbState, c.text);
    EXPECT_EQ(mManager.getUsbComputerConnectState(), c.connected) << c.text;
  }
  unlink(hostPath(kUsbState).c_str());
  EXPECT_EQ(mManager.getUsbComputerConnectState(), 0);
}

TEST_F(DeviceManagerTest, CpuRangeIsBoundedAndAnEmptyRangeIgnored) {
  // Both ends are pulled into 216000 to 1320000 before they are written.
  mManager.setCpuFreqRange(100000, 2000000);
  EXPECT_EQ(value(kCpuMin), 216000);
  EXPECT_EQ(value(kCpuMax), 1320000);
  mManager.setCpuFreqRange(600000, 1320000);
  EXPECT_EQ(value(kCpuMin), 600000);
  EXPECT_EQ(value(kCpuMax), 1320000);
  unlink(hostPath(kCpuMin).c_str());
  unlink(hostPath(kCpuMax).c_str());
  // A minimum above the maximum is dropped as a whole; neither file is touched.
  mManager.setCpuFreqRange(600000, 408000);
  EXPECT_EQ(value(kCpuMin), -1);
  EXPECT_EQ(value(kCpuMax), -1);
}

TEST_F(DeviceManagerTest, CardsAreMountedOncePerSlot) {
  writeRecordingMountTools();
  // The internal card shows as partition and whole disk, the external one as a whole disk
  // only, plus USB storage and a block node that belongs to no slot.
  insertCard("mmcblk1p1", kInternal);
  insertCard("mmcblk1", kInternal);
  insertCard("mmcblk2", kExternal);
  makeDir("/cards/sda");
  ASSERT_EQ(symlink((root() + "/cards/sda").c_str(), hostPath("/dev/block/sda").c_str()), 0);
  makeDir("/cards/mmcblk2p1");
  ASSERT_EQ(
      symlink((root() + "/cards/mmcblk2p1").c_str(), hostPath("/dev/block/mmcblk2p1").c_str()), 0);
  mManager.initHotplugDeviceStatus();
  // One mount per slot, in a fixed order. mmcblk1 is absent because its partition already filled
  // the slot, and mmcblk2p1 because no controller folder links to it.
  EXPECT_EQ(mountLog(),
            (std::vector<std::string>{"mount -o utf8=1 -t vfat /dev/block/mmcblk1p1 /mnt/firstsd",
                                      "mount -o utf8=1 -t vfat /dev/block/mmcblk2 /mnt/external_sd",
                                      "mount -o utf8=1 -t vfat /dev/block/sda /mnt/usb_storage"}));
  EXPECT_EQ(mManager.getHotplugDeviceStatus(HOTPLUG_DEVICE_SDCARD1), 1);
  EXPECT_EQ(mManager.getHotplugDeviceStatus(HOTPLUG_DEVICE_SDCARD2), 1);
  EXPECT_EQ(mManager.getHotplugDeviceStatus(HOTPLUG_DEVICE_USB_OTG), 1);
  EXPECT_EQ(mManager.getHotplugDeviceStatus(HOTPLUG_DEVICE_OTG_AUDIO), 0);
}

TEST_F(DeviceManagerTest, NoCardsNoMounts) {
  writeRecordingMountTools();
  mManager.initHotplugDeviceStatus();
  // The logging tools are installed, so an empty log means that mount was not called.
  EXPECT_TRUE(mountLog().empty());
  // Relies on the slot constants being consecutive numbers.
  for (int slot = HOTPLUG_DEVICE_SDCARD1; slot <= HOTPLUG_DEVICE_SPIF; ++slot) {
    EXPECT_EQ(mManager.getHotplugDeviceStatus(slot), 0);
  }
}

TEST_F(DeviceManagerTest, CardsAreExportedToAComputerAndTakenBack) {
  writeRecordingMountTools();
  // SetUp does not make the gadget's folders, and a write cannot create its file without them.
  makeDir("/sys/class/android_usb/f_mass_storage/lun");
  makeDir("/sys/class/android_usb/f_mass_storage/lun1");
  insertCard("mmcblk1p1", kInternal);
  insertCard("mmcblk1", kInternal);
  insertCard("mmcblk2p1", kExternal);
  mManager.initUsbComputerLun();
  // One unmount per slot, although the first slot shows two nodes.
  EXPECT_EQ(mountLog(),
            (std::vector<std::string>{"umount /mnt/firstsd", "umount /mnt/external_sd"}));
  // The whole card's command comes after its partition's and wins.
  EXPECT_EQ(readFile(kLun0), "/dev/block/mmcblk1\n");
  EXPECT_EQ(readFile(kLun1), "/dev/block/mmcblk2p1\n");

  // Starts a fresh log, so that the check below sees only the commands of the way back.
  unlink(hostPath("/data/mount.log").c_str());
  mManager.exitUsbComputerLun();
  // A bare newline takes the card away from the computer. The mounts that follow use the partition
  // again, not the whole disk that was exported.
  EXPECT_EQ(readFile(kLun0), "\n");
  EXPECT_EQ(readFile(kLun1), "\n");
  EXPECT_EQ(mountLog(), (std::vector<std::string>{
                            "mount -o utf8=1 -t vfat /dev/block/mmcblk1p1 /mnt/firstsd",
                            "mount -o utf8=1 -t vfat /dev/block/mmcblk2p1 /mnt/external_sd"}));
}

TEST_F(DeviceManagerTest, OpticalPollReportsEachChangeOnce) {
  // Installed before initialize, so that the poll's second is measured from the test's 5 s.
  Time::setSource(testClock);
  gNow = 5000000ull;  // 5 s
  mManager.initialize();
  ASSERT_EQ(mManager.mTimingTask.mSPIFState, 0);
  // Discards whatever start-up posted, leaving only the poll's messages for the checks below.
  takeMessages();

  writeFile(kSpif, "1\n");
  gNow += 999000;
  mTasks.timingProcess();
  EXPECT_TRUE(takeMessages().empty()) << "the poll runs once a second";
  gNow += 1000;
  // 999,000 + 1,000 microseconds make exactly one second, which is enough for the poll to run.
  mTasks.timingProcess();
  EXPECT_EQ(takeMessages(), (std::vector<Posted>{{VM_SYSDEVICECHANGE, DBT_SPIF_ARRIVAL, 0}}));
  gNow += 1000000;
  mTasks.timingProcess();
  EXPECT_TRUE(takeMessages().empty());

  // An empty file reads as 0, so this is a cable being pulled out.
  writeFile(kSpif, "");
  gNow += 1000000;
  mTasks.timingProcess();
  EXPECT_EQ(takeMessages(), (std::vector<Posted>{{VM_SYSDEVICECHANGE, DBT_SPIF_REMOVE, 0}}));

  // A missing file reports a cable.
  unlink(hostPath(kSpif).c_str());
  gNow += 1000000;
  mTasks.timingProcess();
  EXPECT_EQ(takeMessages(), (std::vector<Posted>{{VM_SYSDEVICECHANGE, DBT_SPIF_ARRIVAL, 0}}));
  EXPECT_EQ(mManager.mTimingTask.mSPIFState, 1);
}

TEST_F(DeviceManagerTest, UsbDacModeIsSwitchedOnlyOnce) {
  mManager.setVolume(150);
  mManager.setUSBComputerConnectionMode(USB_COMPUTER_CONNECTION_AS_AUDIO);
  EXPECT_EQ(value(kCodecMode), USB_JACK_MUX_XMOS);
  EXPECT_EQ(value(kCodecMute), 1);
  EXPECT_EQ(value(kVolume), 150150);
  // One wait of 100 ms for the switch. The total must stay the same after the repeated call below.
  EXPECT_EQ(gSlept, 100u);
  // If the second request switched again, at least one of these files would come back.
  for (const char* path : {kCodecMode, kCodecMute, kVolume}) unlink(hostPath(path).c_str());
  mManager.setUSBComputerConnectionMode(USB_COMPUTER_CONNECTION_AS_AUDIO);
  for (const char* path : {kCodecMode, kCodecMute, kVolume}) EXPECT_EQ(value(path), -1) << path;
  EXPECT_EQ(gSlept, 100u);
  EXPECT_EQ(mManager.getUSBComputerConnectionMode(), USB_COMPUTER_CONNECTION_AS_AUDIO);
  EXPECT_EQ(note("system_usb_mode"), -1) << "the DAC mode is not kept over a restart";

  mManager.setUSBComputerConnectionMode(USB_COMPUTER_CONNECTION_AS_CHARGE);
  EXPECT_EQ(value(kCodecMode), USB_JACK_MUX_OTG);
  EXPECT_EQ(note("system_usb_mode"), 3);
  // Charging already selected this port, so going on to storage saves the new mode without writing
  // the codec's file again.
  unlink(hostPath(kCodecMode).c_str());
  mManager.setUSBComputerConnectionMode(USB_COMPUTER_CONNECTION_AS_STORAGE);
  EXPECT_EQ(value(kCodecMode), -1) << "already on the system-on-chip's port";
  EXPECT_EQ(note("system_usb_mode"), 1);
}

TEST_F(DeviceManagerTest, JackMultiplexerModes) {
  // The null mode and the number 4 are refused.
  EXPECT_FALSE(mManager.setUSBJackMux(USB_JACK_MUX_NULL));
  EXPECT_FALSE(mManager.setUSBJackMux(4));
  EXPECT_TRUE(mManager.setUSBJackMux(USB_JACK_MUX_OTG));
  EXPECT_EQ(value(kCodecMode), 1);
  unlink(hostPath(kCodecMode).c_str());
  // Asking for the present mode succeeds without a write, which the deleted file shows.
  EXPECT_TRUE(mManager.setUSBJackMux(USB_JACK_MUX_OTG));
  EXPECT_EQ(value(kCodecMode), -1);

  // The bridge's playback node is there: one attempt.
  makeDir("/dev/snd");
  // The node that mode 2 waits for. With it in place from the start, the waits are 1700 ms in all.
  writeFile("/dev/snd/pcmC3D0p", "");
  gSlept = 0;
  EXPECT_TRUE(mManager.setUSBJackMux(USB_HOST_XMOS));
  EXPECT_EQ(value(kCodecMode), 2);
  EXPECT_EQ(gSlept, 100u + 1500u + 100u);

  EXPECT_TRUE(mManager.setUSBJackMux(USB_JACK_MUX_XMOS));
  EXPECT_EQ(value(kCodecMode), 3);
  EXPECT_EQ(value(kCodecMute), 1);
}

TEST_F(DeviceManagerTest, BridgeThatNeverAppearsFailsAfterThreeAttempts) {
  gSlept = 0;
  EXPECT_FALSE(mManager.setUSBJackMux(USB_HOST_XMOS));
  EXPECT_EQ(value(kCodecMode), 1) << "back on the system-on-chip's port";
  // Each attempt takes 1500 + 3000 + 500 = 5000 ms, so with the first 100 ms the failure comes
  // after 15,100 ms.
  EXPECT_EQ(gSlept, 100u + 3u * (1500u + 6u * 500u + 500u));
  // The manager still believes in mode 2.
  gSlept = 0;
  EXPECT_TRUE(mManager.setUSBJackMux(USB_HOST_XMOS));
  // No waiting shows that this call returned early, without a new attempt.
  EXPECT_EQ(gSlept, 0u);

  // Without the codec's folder the switch reports failure.
  DeviceManager other;
  std::error_code ignored;
  std::filesystem::remove_all(hostPath("/sys/class/codec"), ignored);
  EXPECT_FALSE(other.setUSBJackMux(USB_JACK_MUX_OTG));
}

}  // namespace
}  // namespace zelio
