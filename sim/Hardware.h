#pragma once

// The simulated hardware of the player: the touch screen and the keys (input event FIFOs
// the session's threads read), kernel uevents for the hotplug listener, memory cards,
// the headset switch, the USB connection and the battery.

#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace zelio::sim {

// Key codes of the device's keys.
enum KeyCode : int {
  KEY_CODE_VOLUME_DOWN = 114,
  KEY_CODE_VOLUME_UP = 115,
  KEY_CODE_POWER = 116,
  KEY_CODE_PREVIOUS = 160,
  KEY_CODE_PLAY_PAUSE = 161,
  KEY_CODE_NEXT = 162,
};

// The host path of a device path below `root`.
std::string hostPath(const std::string& root, const std::string& devicePath);

// One input device: a FIFO written with the host's struct input_event. It is held open
// for reading and writing, so opening never blocks and the reader never sees an end of
// file while the simulator runs.
class InputDevice {
 public:
  InputDevice() = default;
  ~InputDevice();
  InputDevice(const InputDevice&) = delete;
  InputDevice& operator=(const InputDevice&) = delete;

  bool open(const std::string& path, std::string& error);
  // Writes the events as one block, so a reader never sees half of a report.
  struct Event {
    uint16_t type;
    uint16_t code;
    int32_t value;
  };
  bool send(const std::vector<Event>& events);

 private:
  int mFd = -1;
  std::mutex mMutex;
};

// Multi-touch reports as the touch thread reads them: position (type 3, codes 53 and 54),
// finger down (code 48), finger up (type 1, code 330) and a report (type 0).
class TouchScreen {
 public:
  InputDevice& device() { return mDevice; }
  bool press(int x, int y);
  bool move(int x, int y);
  bool release();
  bool isPressed() const { return mPressed; }

 private:
  bool sendPosition(int x, int y);

  InputDevice mDevice;
  std::atomic<bool> mPressed{false};
  std::atomic<int> mX{0};
  std::atomic<int> mY{0};
};

// Key presses (value 1) and releases (value 0), each followed by a report.
class KeyPad {
 public:
  InputDevice& device() { return mDevice; }
  bool press(int code);
  bool release(int code);

 private:
  InputDevice mDevice;
};

// Everything that plays the hardware below one device root.
class Hardware {
 public:
  static constexpr int kCardCount = 2;

  explicit Hardware(std::string root);

  const std::string& root() const { return mRoot; }
  // What a device starts with: empty card slots and nothing mounted (block-node links,
  // mount-point links and mount table entries left by an earlier run are dropped).
  void powerOn();
  // The device powered on again after a power-off: the cards stay in their slots, while
  // what the last run left (mounts, the bridge's node, the power record, the presented
  // frame's state, the uevent socket) goes.
  void powerOnAgain();
  // Opens the input FIFOs (made by the device image).
  bool openInputs(std::string& error);
  TouchScreen& touch() { return mTouch; }
  KeyPad& keys() { return mKeys; }

  // The process whose hotplug listener receives the uevents.
  void setListenerPid(pid_t pid) { mListenerPid = pid; }
  // Removes a stale uevent socket of an earlier run, so a send waits for the new one.
  void forgetUeventSocket();
  // Sends one uevent ("ACTION@DEVPATH" then the KEY=VALUE strings) to the listener, to
  // its unix socket below the root, else by netlink to its port. Retries until the
  // listener is there or `timeoutMs` passed.
  bool sendUevent(const std::string& header, const std::vector<std::string>& values, int timeoutMs,
                  std::string& error);

  // Card slot 1 is the internal card, 2 the external one. Insertion links the block
  // nodes to the host folder and, when `announce` is set, sends the uevent of the first
  // partition (a card present at power-on is found without one).
  bool insertCard(int slot, const std::string& folder, bool announce, std::string& error);
  bool removeCard(int slot, std::string& error);
  bool isCardInserted(int slot) const;
  // A card that lies beside slot `slot`, for toggleCard.
  void placeCardBeside(int slot, const std::string& folder);
  // Takes the card out of the slot, or puts back in the last card the slot held (or the
  // one placed beside it), with its uevent. False when there is no such card.
  bool toggleCard(int slot, std::string& error);

  // USB storage on the OTG port: ROOT/dev/block/sda links to the host folder.
  bool insertUsbStorage(const std::string& folder, std::string& error);
  bool removeUsbStorage(std::string& error);
  // A USB audio device on the OTG port: its playback node and the sound card's uevent.
  bool attachUsbAudio(bool attached, std::string& error);
  // The optical output's cable state, which the player polls (no uevent).
  bool setOptical(int state, std::string& error);
  // Follows what the player wrote: while the USB multiplexer is in the XMOS host mode (2)
  // the bridge's playback node exists, as the bridge enumerates. Called periodically.
  void followMux();

  bool setHeadset(int state, std::string& error);
  bool setUsbConnected(bool connected, std::string& error);
  // `status` is the kernel's text ("Charging", "Discharging").
  bool setBattery(int level, const std::string& status, std::string& error);

  // Device files (paths below the root). read gives false for a missing file; the
  // text loses the zero bytes the device manager writes after its numbers.
  bool writeDeviceFile(const std::string& devicePath, const std::string& text,
                       std::string& error) const;
  bool readDeviceFile(const std::string& devicePath, std::string& text) const;

  static int ueventTimeoutMs() { return 5000; }

 private:
  bool sendUnix(const std::string& datagram, std::string& error);
  bool sendNetlink(const std::string& datagram, std::string& error);

  std::string mRoot;
  TouchScreen mTouch;
  KeyPad mKeys;
  std::atomic<pid_t> mListenerPid{0};
  std::string mCardFolder[kCardCount];
  std::string mSpareFolder[kCardCount];  // what toggleCard puts in
  bool mUsbStorage = false;
  bool mUsbAudio = false;    // a USB audio device is attached
  bool mBridgeNode = false;  // the playback node was made for the XMOS bridge
  int mMuxHostPolls = 0;     // polls seen in the XMOS host mode
  mutable std::mutex mCardMutex;
};

class Program;

// Powers the device on again once the program powered it off: the hardware as after
// powerOnAgain, and the program started again with its listener.
bool powerOnAgain(Hardware& hardware, Program& program, std::string& error);

}  // namespace zelio::sim
