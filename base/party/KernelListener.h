#pragma once

#include <atomic>
#include <cstdint>

#include "party/Object.h"
#include "party/Thread.h"

namespace zelio {

// Device-change codes: parameter 1 of VM_SYSDEVICECHANGE and VM_DEVICECHANGE.
enum DeviceChangeCode : uint32_t {
  DBT_NULL = 0,
  DBT_SDCARD_ARRIVAL = 1,
  DBT_SDCARD_REMOVE = 2,
  DBT_COMPUTER_ARRIVAL = 3,
  DBT_COMPUTER_REMOVE = 4,
  DBT_CHANGE_HEADSET = 5,
  DBT_OTG_STORAGE_ARRIVAL = 6,
  DBT_OTG_STORAGE_REMOVE = 7,
  DBT_BATTERY_CHANGE = 8,
  DBT_ANDROID_USB_CHANGE = 9,
  DBT_OTG_AUDIO_ARRIVAL = 10,
  DBT_OTG_AUDIO_REMOVE = 11,
  DBT_SPIF_ARRIVAL = 12,
  DBT_SPIF_REMOVE = 13,
};

// Hot-plug device slots (indices of the device manager's status table).
enum HOTPLUG_DEVICE_ID {
  HOTPLUG_DEVICE_SDCARD1 = 0,
  HOTPLUG_DEVICE_SDCARD2 = 1,
  HOTPLUG_DEVICE_USB_OTG = 2,
  HOTPLUG_DEVICE_OTG_AUDIO = 3,
  HOTPLUG_DEVICE_SPIF = 4,
};

// Event value of card events (parameter 2): block number in bits 0-7, card host number in
// bits 8-15, kCardWholeDevice for the whole card, kCardTwoLevel (with kCardWholeDevice)
// for the two-level add event.
constexpr uint32_t kCardWholeDevice = 0x10000;
constexpr uint32_t kCardTwoLevel = 0x20000;

// Compares two strings of equal length where '?' in either matches any one character.
// Returns 0 when they match (strings of different lengths never match).
int strcmp_ki(const char* text, const char* pattern);
// Matches `text` against `pattern`: '?' matches any one character, '*' a run of decimal
// digits (possibly empty) that must be followed by the next pattern character.
// Returns 0 when they match.
int strmatch(const char* pattern, const char* text);

// Listens to kernel uevents and posts the ones that matter as VM_SYSDEVICECHANGE (no
// target view, parameter 1 a DBT_* code, parameter 2 the event value).
//
// On the device (no device root) it joins the kernel's uevent multicast group on a
// NETLINK_KOBJECT_UEVENT socket bound to the process id.
//
// Under a device root (ZELIO_ROOT set) it never joins the multicast group, so the host's
// own uevents are not seen. Instead it accepts uevents sent to it, in either of two ways
// (a simulator may use whichever works on its host):
// - a netlink datagram sent to the NETLINK_KOBJECT_UEVENT port whose id is the player's
//   process id (needs CAP_NET_ADMIN on the sender);
// - a unix datagram sent to the socket ROOT/dev/uevent-sock (kUeventSocketPath), which the
//   listener creates (replacing a stale one) when it starts.
// Either way a datagram is one uevent as the kernel sends it: "ACTION@DEVPATH", a zero
// byte, then optional "KEY=VALUE" strings each ending with a zero byte.
class KernelListener : public Object {
 public:
  static constexpr int kMessageBytes = 4096;
  static constexpr const char* kUeventSocketPath = "/dev/uevent-sock";

  KernelListener() = default;
  ~KernelListener() override;
  KernelListener(const KernelListener&) = delete;
  KernelListener& operator=(const KernelListener&) = delete;

  // Clears mSDAddCount and starts the listener thread.
  int start();
  // Tests: ends the listener thread and closes its sockets.
  void stop();

  // Opens the uevent netlink socket (see above). Returns the descriptor or -1.
  int openHotplugSocket();
  // Under a device root: the unix datagram socket ROOT/dev/uevent-sock, or -1.
  int openUnixSocket();

  // Classifies one uevent header ("ACTION@DEVPATH"); posts a recognised event and returns
  // its DBT_* code, or DBT_NULL when the event is ignored.
  uint32_t processInfo(const char* text);

  Thread mListenerThread;
  int mSDAddCount = 0;
  // How long USB storage and audio devices are given to settle before they are reported.
  uint32_t mSettleMilliseconds = 500;

 private:
  static unsigned int listenerRoutine(void* parameter);
  void listen();
  // The memory cards' part of processInfo: the event's code (DBT_NULL: no card's) and value.
  uint32_t cardEvent(const char* text, uint32_t& value);
  void receiveFrom(int fd);

  int mNetlinkFd = -1;
  int mUnixFd = -1;
  int mStopPipe[2] = {-1, -1};
  std::atomic<bool> mRunning{false};
};

}  // namespace zelio
