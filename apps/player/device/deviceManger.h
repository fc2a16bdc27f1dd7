#pragma once

#include <cstdint>

#include "party/KernelListener.h"
#include "party/Object.h"
#include "party/TimingTask.h"

namespace zelio {

class Note;

// What the USB port does when a computer is connected.
enum USBComputerConnectionMode {
  USB_COMPUTER_NOT_CONNECTED = 0,
  USB_COMPUTER_CONNECTION_AS_STORAGE = 1,  // card reader
  USB_COMPUTER_CONNECTION_AS_AUDIO = 2,    // USB DAC
  USB_COMPUTER_CONNECTION_AS_CHARGE = 3,   // charging only
};

// Where the USB jack is switched to.
enum USBJackMuxMode {
  USB_JACK_MUX_NULL = 0,  // unknown
  USB_JACK_MUX_OTG = 1,   // the system-on-chip's port
  USB_HOST_XMOS = 2,      // the XMOS bridge as a host-side playback device
  USB_JACK_MUX_XMOS = 3,  // the XMOS bridge as a USB audio device for a computer
};

enum MuteState {
  MUTE_NULL = -1,  // leave unchanged
  MUTE_DISBALE = 0,
  MUTE_EANBLE = 1,
};

enum BatteryStatus {
  BAT_UNKNOWN = 0,
  BAT_CHARGING = 1,
  BAT_DISCHARGING = 2,
  BAT_NOT_CHARGING = 3,
  BAT_FULL = 4,
};

// CPU frequency limits in kHz.
enum CpuFrequency {
  DM_CPU_MIN_FREQ = 216000,
  DM_CPU_MUSIC_MAX_FREQ = 408000,
  DM_CPU_MUSIC_OTG_AUDIO_MIN_FREQ = 600000,
  DM_CPU_MUSIC_OTG_AUDIO_MAX_FREQ = 1320000,
  DM_CPU_MAX_FREQ = 1320000,
};

constexpr int kHotplugDeviceCount = 5;  // slots of HOTPLUG_DEVICE_ID

// Polls the optical output once a period on the timer thread and posts
// VM_SYSDEVICECHANGE (DBT_SPIF_ARRIVAL / DBT_SPIF_REMOVE) when the cable state changes.
class DeviceStateTimingTask : public TimingTask {
 public:
  int process(uint32_t tickCount) override;

  int mSPIFState = 0;  // 1 while the optical output reports a cable
};

// The one place that touches the codec, the USB multiplexer, the card slots, the
// backlight, the battery and the CPU clock, all through small kernel text files. Keeps the
// user's audio settings and the brightness, persisted as notes of the application.
class DeviceManager : public Object {
 public:
  DeviceManager();
  // Takes its poll task off the timing-task manager it was added to.
  ~DeviceManager() override;
  DeviceManager(const DeviceManager&) = delete;
  DeviceManager& operator=(const DeviceManager&) = delete;

  // Start-up: settings from the notes, codec, USB mode, cards, mutes, backlight, CPU,
  // a computer already connected, the optical state and the poll task.
  void initialize();
  void uninitialize();

  int getVolume() const { return mVolume; }
  int getLRBalance() const { return mLRBalance; }
  int getDigitalFilter() const { return mDigitalFilter; }
  int getGainFilter() const { return mGainFilter; }
  int getBacklightBrightness() const { return mBacklightBrightness; }
  int getUSBComputerConnectionMode() const { return mUSBComputerConnectionMode; }
  // 1 when the device in the slot is present; 0 for an id outside the slots.
  int getHotplugDeviceStatus(int hotplugDeviceId) const;

  // 0..255; other values are ignored.
  void setVolume(int volume);
  // Writes the codec level for the stored volume, balance and gain.
  void _setVolume();
  // 0..255, written with the balance and without gain reduction; not persisted.
  void setLineOutVolume(int volume);
  // -10..10; other values are ignored. Positive values lower the left channel.
  void setLRBalance(int balance);
  // Each argument that is 0 or 1 is written (relay first); MUTE_NULL leaves it.
  void mute(int lineOutMute, int relayMute);
  // Numbers read from the device: 0 for an empty file, -1 when unreadable.
  int getHeadsetState();
  int getSPIFState();
  void setDigitalFilter(int filter);
  // 1 normal gain, 0 reduced; applied at once unless the line output is in use.
  void setGainFilter(int filter);
  void codecPower(bool enable);

  // True when the multiplexer is (now) in `mode` (1, 2 or 3). The switch to the XMOS
  // host may block for about 15 seconds when the bridge does not appear.
  bool setUSBJackMux(int mode);
  void setUSBComputerConnectionMode(int mode);

  // Detects the cards and USB storage, mounts them and marks their slots.
  // A volume whose mount fails is logged and stays absent (its folder is not scanned).
  void initHotplugDeviceStatus();
  // "/dev/block/sda" on "/mnt/usb_storage", marked present when mounted.
  bool mountUsbStorage();
  // Exports the cards to a computer as USB mass storage / takes them back and remounts.
  void initUsbComputerLun();
  void exitUsbComputerLun();
  // 1 while a computer holds the USB gadget, else 0.
  int getUsbComputerConnectState();

  void turnOnBacklight();
  // Clamped to 0..100 percent, applied at once and persisted.
  void setBacklightBrightness(int brightness);

  int getBatteryStatus();
  // Percent; 0 for an empty file, -1 when unreadable.
  int getBatteryCapactity();
  // Raised to at least DM_CPU_MIN_FREQ and lowered to at most DM_CPU_MAX_FREQ (kHz).
  void setCpuFreqRange(int minFreq, int maxFreq);

  // Kernel files. Writes the decimal number with its terminating zero byte; true when
  // the whole text was written.
  static bool setDeviceValue(const char* path, int value);
  // Reads at most 20 bytes into `text` (terminated, at least 21 bytes); the byte count,
  // or -1 when the file cannot be opened.
  static int getDeviceText(const char* path, char* text);
  // The number in the file: 0 for an empty file or one without a number, -1 when it
  // cannot be read.
  static int getDeviceValue(const char* path);

  // The register value for a backlight percentage (0..100): 30..201.
  static int backlightRegister(int percent);

  // Where the poll task is added (the session's manager unless set before initialize).
  void setTimingTaskManger(TimingTaskManger* manager) { mTaskManger = manager; }
  // Replaces the pause used between hardware steps (tests); null restores real sleeping.
  typedef void (*Sleeper)(uint32_t milliseconds);
  static void setSleeper(Sleeper sleeper);

  int mHotplugDeviceStatus[kHotplugDeviceCount] = {0, 0, 0, 0, 0};
  DeviceStateTimingTask mTimingTask;
  int mVolume = 128;
  int mLineoutVolume = 0;
  int mLRBalance = 0;
  int mDigitalFilter = 1;
  int mGainFilter = 1;
  int mUSBComputerConnectionMode = USB_COMPUTER_CONNECTION_AS_STORAGE;
  int mUsbMuxMode = USB_JACK_MUX_NULL;
  int mBacklightBrightness = 70;
  bool mBacklightIsTurnedOn = true;

 private:
  // The codec level register for `level` with the balance applied.
  void writeVolume(int level);
  bool switchMuxToOtg();
  bool switchMuxToXmos();
  static void sleepMs(uint32_t milliseconds);
  static Note* notes();
  static int getNote(const char* name, int& value);
  static void setNote(const char* name, int value);

  TimingTaskManger* mTaskManger = nullptr;
  TimingTaskManger* mAddedTo = nullptr;
};

}  // namespace zelio
