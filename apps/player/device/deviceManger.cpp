#include "player/device/deviceManger.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "party/DeviceRoot.h"
#include "party/Log.h"
#include "party/Message.h"
#include "party/MessageQueue.h"
#include "party/MountTable.h"
#include "party/Note.h"
#include "party/Party.h"
#include "party/Session.h"

namespace zelio {
namespace {

constexpr const char* kCodecVolume = "/sys/class/codec/cs4398_volume";
constexpr const char* kCodecMute = "/sys/class/codec/codec_mute";
constexpr const char* kLineMute = "/sys/class/codec/line_mute";
constexpr const char* kCodecMode = "/sys/class/codec/codec_mode";
constexpr const char* kCodecFilter = "/sys/class/codec/codec_filt";
constexpr const char* kCodecPower = "/sys/class/codec/codec_power";
constexpr const char* kCodecSpif = "/sys/class/codec/codec_spif";
constexpr const char* kHeadsetState = "/sys/class/switch/h2w/state";
constexpr const char* kBacklight = "/sys/devices/backlight.15/backlight/rk28_bl/brightness";
constexpr const char* kCpuMinFreq = "/sys/devices/system/cpu/cpu0/cpufreq/scaling_min_freq";
constexpr const char* kCpuMaxFreq = "/sys/devices/system/cpu/cpu0/cpufreq/scaling_max_freq";
constexpr const char* kUsbState = "/sys/class/android_usb/android0/state";
constexpr const char* kBatteryStatus = "/sys/class/power_supply/rk-bat/status";
constexpr const char* kBatteryCapacity = "/sys/class/power_supply/rk-bat/capacity";
constexpr const char* kXmosPlayback = "/dev/snd/pcmC3D0p";

constexpr const char* kInternalPrefix = "/dev/block/platform/10214000.rksdmmc/";
constexpr const char* kExternalPrefix = "/dev/block/platform/10218000.rksdmmc/";
constexpr const char* kInternalMount = "/mnt/firstsd";
constexpr const char* kExternalMount = "/mnt/external_sd";
constexpr const char* kUsbMount = "/mnt/usb_storage";
constexpr const char* kUsbDisk = "/dev/block/sda";

constexpr const char* kNoteVolume = "system_volume";
constexpr const char* kNoteBalance = "system_lr_balance";
constexpr const char* kNoteGain = "system_gaingital_filter";
constexpr const char* kNoteFilter = "system_digital_filter";
constexpr const char* kNoteUsbMode = "system_usb_mode";
constexpr const char* kNoteBright = "system_bright";

constexpr int kReducedGainSteps = 12;
constexpr int kDefaultVolume = 165;
constexpr int kDefaultBrightness = 70;
constexpr uint32_t kPollPeriod = 1000;

void realSleep(uint32_t milliseconds) { usleep(static_cast<useconds_t>(milliseconds) * 1000); }
DeviceManager::Sleeper gSleeper = realSleep;

bool deviceExists(const char* devicePath) {
  return access(rootPath(devicePath).c_str(), F_OK) == 0;
}

// The slot a block device belongs to, by the platform folder that also lists its name.
enum class CardSlot { kNone, kInternal, kExternal };

// Mounts `node` on `point`: true when it is mounted there now (also when it already was:
// a repeated arrival event finds the mount busy). A failed mount is logged; its folder is
// not a volume, so it is neither marked present nor scanned.
bool mountVolume(const char* node, const char* point) {
  if (mountedDevice(point) == node) return true;
  if (Party::callMount(node, point) == 1) return true;
  ZLOGE("mounting %s on %s failed: the volume is left out", node, point);
  return false;
}

CardSlot slotOf(const char* node) {
  const char* name = std::strrchr(node, '/') + 1;
  if (deviceExists((std::string(kInternalPrefix) + name).c_str())) return CardSlot::kInternal;
  if (deviceExists((std::string(kExternalPrefix) + name).c_str())) return CardSlot::kExternal;
  return CardSlot::kNone;
}

bool isLineOut(int headsetState) { return headsetState == 2 || headsetState == 3; }

void postDeviceChange(uint32_t code) { gMessageQueue.post(nullptr, VM_SYSDEVICECHANGE, code, 0); }

}  // namespace

int DeviceStateTimingTask::process(uint32_t /*tickCount*/) {
  const int state = DeviceManager::getDeviceValue(kCodecSpif);
  if (state == 0) {
    if (mSPIFState == 1) {
      mSPIFState = 0;
      postDeviceChange(DBT_SPIF_REMOVE);
    }
  } else if (mSPIFState == 0) {
    mSPIFState = 1;
    postDeviceChange(DBT_SPIF_ARRIVAL);
  }
  return 0;
}

DeviceManager::DeviceManager() = default;

DeviceManager::~DeviceManager() {
  if (mAddedTo != nullptr) mAddedTo->del(&mTimingTask);
}

void DeviceManager::setSleeper(Sleeper sleeper) { gSleeper = sleeper ? sleeper : realSleep; }

void DeviceManager::sleepMs(uint32_t milliseconds) { gSleeper(milliseconds); }

Note* DeviceManager::notes() {
  Party* application = Party::application();
  return application != nullptr ? &application->mNote : nullptr;
}

int DeviceManager::getNote(const char* name, int& value) {
  Note* note = notes();
  return note != nullptr ? note->get(name, value) : 0;
}

void DeviceManager::setNote(const char* name, int value) {
  if (Note* note = notes()) note->set(name, value);
}

bool DeviceManager::setDeviceValue(const char* path, int value) {
  FILE* file = fopen(rootPath(path).c_str(), "wt");
  if (file == nullptr) {
    ZLOGE("%s", path);
    return false;
  }
  char text[16];
  const int length = snprintf(text, sizeof text, "%d", value);
  // The driver takes the text with its terminating zero byte.
  const size_t bytes = static_cast<size_t>(length) + 1;
  const bool written = fwrite(text, 1, bytes, file) == bytes;
  return fclose(file) == 0 && written;
}

int DeviceManager::getDeviceText(const char* path, char* text) {
  text[0] = '\0';
  FILE* file = fopen(rootPath(path).c_str(), "rt");
  if (file == nullptr) {
    ZLOGE("%s", path);
    return -1;
  }
  const size_t bytes = fread(text, 1, 20, file);
  const bool failed = ferror(file) != 0;
  fclose(file);
  text[failed ? 0 : bytes] = '\0';
  if (failed) {
    ZLOGE("%s", path);
    return -1;
  }
  return static_cast<int>(bytes);
}

int DeviceManager::getDeviceValue(const char* path) {
  char text[21];
  const int bytes = getDeviceText(path, text);
  if (bytes < 0) return -1;
  if (bytes == 0) return 0;
  // As "%d" reads it, but a number too long for an int saturates instead of wrapping.
  char* end = nullptr;
  const long value = strtol(text, &end, 10);
  if (end == text) {
    ZLOGE("%s holds no number", path);
    return 0;
  }
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

int DeviceManager::backlightRegister(int percent) {
  const int level = percent * 171 / 100 + 30;
  return level > 200 ? 201 : level;
}

int DeviceManager::getHotplugDeviceStatus(int hotplugDeviceId) const {
  if (hotplugDeviceId < 0 || hotplugDeviceId >= kHotplugDeviceCount) return 0;
  return mHotplugDeviceStatus[hotplugDeviceId];
}

void DeviceManager::writeVolume(int level) {
  int left = level;
  int right = level;
  if (mLRBalance >= 0) {
    left = level - mLRBalance;
  } else {
    right = level + mLRBalance;
  }
  left = std::clamp(left, 0, 255);
  right = std::clamp(right, 0, 255);
  setDeviceValue(kCodecVolume, left * 1000 + right);
}

void DeviceManager::_setVolume() {
  log(LOG_INFO, nullptr, __FILE__, "_setVolume", __LINE__, "mVolume=%d", mVolume);
  writeVolume(mGainFilter == 0 ? mVolume - kReducedGainSteps : mVolume);
}

void DeviceManager::setVolume(int volume) {
  if (volume < 0 || volume > 255) return;
  mVolume = volume;
  _setVolume();
  setNote(kNoteVolume, mVolume);
}

void DeviceManager::setLineOutVolume(int volume) {
  if (volume < 0 || volume > 255) return;
  mLineoutVolume = volume;
  writeVolume(volume);
}

void DeviceManager::setLRBalance(int balance) {
  if (balance < -10 || balance > 10) return;
  mLRBalance = balance;
  _setVolume();
  setNote(kNoteBalance, mLRBalance);
}

void DeviceManager::mute(int lineOutMute, int relayMute) {
  if (relayMute == 0 || relayMute == 1) setDeviceValue(kCodecMute, relayMute);
  if (lineOutMute == 0 || lineOutMute == 1) setDeviceValue(kLineMute, lineOutMute);
}

int DeviceManager::getHeadsetState() { return getDeviceValue(kHeadsetState); }

int DeviceManager::getSPIFState() { return getDeviceValue(kCodecSpif); }

void DeviceManager::setDigitalFilter(int filter) {
  mDigitalFilter = filter;
  setNote(kNoteFilter, filter);
  setDeviceValue(kCodecFilter, filter);
}

void DeviceManager::setGainFilter(int filter) {
  mGainFilter = filter;
  setNote(kNoteGain, filter);
  if (!isLineOut(getHeadsetState())) _setVolume();
}

void DeviceManager::codecPower(bool enable) { setDeviceValue(kCodecPower, enable ? 1 : 0); }

bool DeviceManager::switchMuxToOtg() {
  mUsbMuxMode = USB_JACK_MUX_OTG;
  sleepMs(100);
  return setDeviceValue(kCodecMode, USB_JACK_MUX_OTG);
}

bool DeviceManager::switchMuxToXmos() {
  mUsbMuxMode = USB_JACK_MUX_XMOS;
  // The relay stays muted while the port changes hands.
  setDeviceValue(kCodecMute, 1);
  sleepMs(100);
  const bool written = setDeviceValue(kCodecMode, USB_JACK_MUX_XMOS);
  _setVolume();
  return written;
}

bool DeviceManager::setUSBJackMux(int mode) {
  if (mode != USB_JACK_MUX_OTG && mode != USB_HOST_XMOS && mode != USB_JACK_MUX_XMOS) {
    return false;
  }
  if (mode == mUsbMuxMode) return true;
  if (mode == USB_JACK_MUX_OTG) return switchMuxToOtg();
  if (mode == USB_JACK_MUX_XMOS) return switchMuxToXmos();
  mUsbMuxMode = mode;
  // The bridge needs a while to show up as a playback device; retry the switch a few times.
  sleepMs(100);
  for (int attempt = 0; attempt < 3; ++attempt) {
    setDeviceValue(kCodecMode, USB_HOST_XMOS);
    sleepMs(1500);
    for (int test = 0; test < 6; ++test) {
      if (deviceExists(kXmosPlayback)) {
        sleepMs(100);
        return true;
      }
      sleepMs(500);
    }
    setDeviceValue(kCodecMode, USB_JACK_MUX_OTG);
    sleepMs(500);
  }
  return false;
}

void DeviceManager::setUSBComputerConnectionMode(int mode) {
  mUSBComputerConnectionMode = mode;
  switch (mode) {
    case USB_COMPUTER_CONNECTION_AS_AUDIO:
      ZLOGI("------------>set usb hifi");
      // Not persisted: after a restart the previous storage or charge mode applies.
      if (mUsbMuxMode != USB_JACK_MUX_XMOS) switchMuxToXmos();
      break;
    case USB_COMPUTER_CONNECTION_AS_STORAGE:
      ZLOGI("------------>set usb mass_storage");
      if (mUsbMuxMode != USB_JACK_MUX_OTG) switchMuxToOtg();
      setNote(kNoteUsbMode, USB_COMPUTER_CONNECTION_AS_STORAGE);
      break;
    case USB_COMPUTER_CONNECTION_AS_CHARGE:
      ZLOGI("------------>set usb adb");
      if (mUsbMuxMode != USB_JACK_MUX_OTG) switchMuxToOtg();
      setNote(kNoteUsbMode, USB_COMPUTER_CONNECTION_AS_CHARGE);
      break;
    default:
      break;
  }
}

void DeviceManager::initHotplugDeviceStatus() {
  int& internal = mHotplugDeviceStatus[HOTPLUG_DEVICE_SDCARD1];
  int& external = mHotplugDeviceStatus[HOTPLUG_DEVICE_SDCARD2];
  // First partitions, then whole cards for cards without a partition table.
  for (const char* node : {"/dev/block/mmcblk1p1", "/dev/block/mmcblk2p1"}) {
    if (!deviceExists(node)) continue;
    const CardSlot slot = slotOf(node);
    if (slot == CardSlot::kInternal) {
      if (mountVolume(node, kInternalMount)) internal = 1;
    } else if (slot == CardSlot::kExternal) {
      if (mountVolume(node, kExternalMount)) external = 1;
    }
  }
  for (const char* node : {"/dev/block/mmcblk1", "/dev/block/mmcblk2"}) {
    if (!deviceExists(node)) continue;
    const CardSlot slot = slotOf(node);
    if (slot == CardSlot::kInternal && internal == 0) {
      if (mountVolume(node, kInternalMount)) internal = 1;
    } else if (slot == CardSlot::kExternal && external == 0) {
      if (mountVolume(node, kExternalMount)) external = 1;
    }
  }
  if (deviceExists(kUsbDisk) && mountVolume(kUsbDisk, kUsbMount)) {
    mHotplugDeviceStatus[HOTPLUG_DEVICE_USB_OTG] = 1;
  }
}

bool DeviceManager::mountUsbStorage() {
  if (!mountVolume(kUsbDisk, kUsbMount)) return false;
  mHotplugDeviceStatus[HOTPLUG_DEVICE_USB_OTG] = 1;
  return true;
}

void DeviceManager::initUsbComputerLun() {
  // Both slots are unmounted whether they hold a card or not; for an empty slot the shell's
  // "run shell script fail" that follows is expected, and said so first in the log.
  const struct {
    const char* command;
    int status;
  } unmounts[] = {{"umount /mnt/firstsd", mHotplugDeviceStatus[HOTPLUG_DEVICE_SDCARD1]},
                  {"umount /mnt/external_sd", mHotplugDeviceStatus[HOTPLUG_DEVICE_SDCARD2]}};
  for (const auto& unmount : unmounts) {
    if (unmount.status == 0) {
      log(LOG_INFO, nullptr, __FILE__, "initUsbComputerLun", __LINE__,
          "%s: no card mounted there, its failure is harmless", unmount.command + 7);
    }
    Party::callShell(unmount.command);
  }
  struct Export {
    const char* node;
    const char* toInternal;
    const char* toExternal;
  };
  // Fixed commands: device names never come from outside. When a partition and its whole
  // card both exist, the later command for the same unit wins.
  static constexpr Export kExports[] = {
      {"/dev/block/mmcblk1p1",
       "echo /dev/block/mmcblk1p1 > /sys/class/android_usb/f_mass_storage/lun/file",
       "echo /dev/block/mmcblk1p1 > /sys/class/android_usb/f_mass_storage/lun1/file"},
      {"/dev/block/mmcblk1",
       "echo /dev/block/mmcblk1 > /sys/class/android_usb/f_mass_storage/lun/file",
       "echo /dev/block/mmcblk1 > /sys/class/android_usb/f_mass_storage/lun1/file"},
      {"/dev/block/mmcblk2",
       "echo /dev/block/mmcblk2 > /sys/class/android_usb/f_mass_storage/lun/file",
       "echo /dev/block/mmcblk2 > /sys/class/android_usb/f_mass_storage/lun1/file"},
      {"/dev/block/mmcblk2p1",
       "echo /dev/block/mmcblk2p1 > /sys/class/android_usb/f_mass_storage/lun/file",
       "echo /dev/block/mmcblk2p1 > /sys/class/android_usb/f_mass_storage/lun1/file"},
  };
  for (const Export& entry : kExports) {
    if (!deviceExists(entry.node)) continue;
    const CardSlot slot = slotOf(entry.node);
    if (slot == CardSlot::kInternal) {
      Party::callShell(entry.toInternal);
    } else if (slot == CardSlot::kExternal) {
      Party::callShell(entry.toExternal);
    }
  }
}

void DeviceManager::exitUsbComputerLun() {
  Party::callShell("echo \"\" > /sys/class/android_usb/f_mass_storage/lun/file");
  Party::callShell("echo \"\" > /sys/class/android_usb/f_mass_storage/lun1/file");
  initHotplugDeviceStatus();
}

int DeviceManager::getUsbComputerConnectState() {
  char text[21];
  if (getDeviceText(kUsbState, text) <= 0) return 0;
  return std::strcmp(text, "DISCONNECTED\n") != 0 ? 1 : 0;
}

void DeviceManager::turnOnBacklight() {
  getNote(kNoteBright, mBacklightBrightness);
  ZLOGI("turnOnBacklight mBacklightBrightness=%d", mBacklightBrightness);
  const int percent = std::clamp(mBacklightBrightness, 0, 100);
  setDeviceValue(kBacklight, backlightRegister(percent));
  if (percent != mBacklightBrightness) {
    mBacklightBrightness = percent;
    setNote(kNoteBright, percent);
  }
  mBacklightIsTurnedOn = true;
}

void DeviceManager::setBacklightBrightness(int brightness) {
  const int percent = std::clamp(brightness, 0, 100);
  setDeviceValue(kBacklight, backlightRegister(percent));
  if (percent != mBacklightBrightness) {
    mBacklightBrightness = percent;
    setNote(kNoteBright, percent);
  }
}

int DeviceManager::getBatteryStatus() {
  char text[21];
  int status = BAT_UNKNOWN;
  if (getDeviceText(kBatteryStatus, text) > 0) {
    if (strncasecmp(text, "Unknown", 7) == 0) {
      status = BAT_UNKNOWN;
    } else if (strncasecmp(text, "Charging", 8) == 0) {
      status = BAT_CHARGING;
    } else if (strncasecmp(text, "Full", 4) == 0) {
      status = BAT_FULL;
    } else {
      status = BAT_NOT_CHARGING;
    }
  }
  ZLOGI("status = %d", status);
  return status;
}

int DeviceManager::getBatteryCapactity() { return getDeviceValue(kBatteryCapacity); }

void DeviceManager::setCpuFreqRange(int minFreq, int maxFreq) {
  minFreq = std::max(minFreq, static_cast<int>(DM_CPU_MIN_FREQ));
  maxFreq = std::min(maxFreq, static_cast<int>(DM_CPU_MAX_FREQ));
  if (minFreq > maxFreq) return;
  // The lowest minimum first, so that any maximum is accepted.
  setDeviceValue(kCpuMinFreq, DM_CPU_MIN_FREQ);
  setDeviceValue(kCpuMaxFreq, maxFreq);
  setDeviceValue(kCpuMinFreq, minFreq);
}

void DeviceManager::initialize() {
  mVolume = kDefaultVolume;
  mLRBalance = 0;
  mGainFilter = 1;
  getNote(kNoteVolume, mVolume);
  getNote(kNoteBalance, mLRBalance);
  getNote(kNoteGain, mGainFilter);
  _setVolume();

  mDigitalFilter = 1;
  getNote(kNoteFilter, mDigitalFilter);
  setNote(kNoteGain, mGainFilter);
  if (!isLineOut(getHeadsetState())) _setVolume();
  setDeviceValue(kCodecFilter, mDigitalFilter);

  int usbMode = USB_COMPUTER_CONNECTION_AS_STORAGE;
  getNote(kNoteUsbMode, usbMode);
  setUSBComputerConnectionMode(usbMode);

  initHotplugDeviceStatus();
  // The line output stays muted until a track starts.
  setDeviceValue(kCodecMute, 0);
  setDeviceValue(kLineMute, 1);

  int stored = kDefaultBrightness;
  const bool haveNote = getNote(kNoteBright, stored) != 0;
  const int percent = std::clamp(stored, 0, 100);
  setDeviceValue(kBacklight, backlightRegister(percent));
  mBacklightBrightness = percent;
  if (haveNote && stored != percent) setNote(kNoteBright, percent);

  setDeviceValue(kCpuMinFreq, DM_CPU_MIN_FREQ);
  setDeviceValue(kCpuMaxFreq, DM_CPU_MUSIC_MAX_FREQ);
  setDeviceValue(kCpuMinFreq, DM_CPU_MIN_FREQ);

  // A computer connected at power-on is handled like one plugged in later.
  if (getUsbComputerConnectState() == 1) postDeviceChange(DBT_ANDROID_USB_CHANGE);

  const int spif = getSPIFState() == 0 ? 0 : 1;
  mHotplugDeviceStatus[HOTPLUG_DEVICE_SPIF] = spif;
  mTimingTask.mSPIFState = spif;

  TimingTaskManger* manager = mTaskManger != nullptr ? mTaskManger : &gSession.mTaskManger;
  if (mAddedTo != nullptr) mAddedTo->del(&mTimingTask);
  mTimingTask.setElapse(kPollPeriod);
  manager->add(&mTimingTask);
  mAddedTo = manager;
  mTimingTask.setStatus(TIMINGTASK_STAUS_RUNING);
}

void DeviceManager::uninitialize() {}

}  // namespace zelio
