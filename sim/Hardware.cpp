/*
 * Plays the device's hardware below a root folder: input events go into FIFOs, cards and USB
 * storage are symbolic links to host folders, and switches, battery and the like are plain files.
 * Most changes follow one path: alter the file or link first, then announce it with sendUevent(),
 * which tries the program's Unix socket and then netlink. mCardMutex guards the card, USB and
 * bridge state and is released before a uevent is sent, as delivery may wait. After a restart the
 * free powerOnAgain() cleans up, starts the program and records its new pid, in that order.
 */
#include "Hardware.h"

#include <fcntl.h>
#include <linux/input.h>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "Program.h"

namespace zelio::sim {

namespace fs = std::filesystem;

namespace {

// Input event types and codes the session reads.
constexpr uint16_t kTypeSync = 0;
constexpr uint16_t kTypeKey = 1;
constexpr uint16_t kTypeAbsolute = 3;
constexpr uint16_t kCodeReport = 0;
constexpr uint16_t kCodeTouchMajor = 48;
constexpr uint16_t kCodePositionX = 53;
constexpr uint16_t kCodePositionY = 54;
constexpr uint16_t kCodeTouchButton = 330;

// The card slots as the kernel names them: controller, host and block numbers.
struct CardSlot {
  const char* controller;
  int number;  // mmc host n and mmcblk n
};
// Slots count from 1 and this table from 0, hence the slot - 1 at every use. Callers check the
// range first.
constexpr CardSlot kCardSlots[Hardware::kCardCount] = {{"10214000", 1}, {"10218000", 2}};

// Slot 1 gives /devices/10214000.rksdmmc/mmc_host/mmc1/mmc1:0001/block/mmcblk1/mmcblk1p1. The path
// appears in uevents only; no such folder is made below the root.
std::string cardDevicePath(int slot) {
  const CardSlot& card = kCardSlots[slot - 1];
  std::ostringstream out;
  out << "/devices/" << card.controller << ".rksdmmc/mmc_host/mmc" << card.number << "/mmc"
      << card.number << ":0001/block/mmcblk" << card.number << "/mmcblk" << card.number << "p1";
  return out.str();
}

constexpr const char* kUsbStoragePath =
    "/devices/10180000.usb/usb3/3-1/3-1:1.0/host0/target0:0:0/0:0:0:0/bsg/0:0:0:0";
constexpr const char* kUsbAudioPath = "/devices/10180000.usb/usb3/3-1/3-1:1.0/sound/card3/pcmC3D0p";
// Shared by two owners: an attached USB audio device (mUsbAudio) and the bridge (mBridgeNode).
// attachUsbAudio() and followMux() keep them from removing each other's node.
constexpr const char* kPlaybackNode = "/dev/snd/pcmC3D0p";
// The bridge enumerates a few hundred milliseconds after the multiplexer switched.
constexpr int kBridgePolls = 6;

// Call it right after the failing call and before any close(), since later calls may overwrite
// errno.
std::string errorText(const std::string& what) { return what + ": " + strerror(errno); }

}  // namespace

// Joins by plain text because the / operator of fs::path drops the left side when the right one is
// absolute: "/tmp/r" and "/dev/x" must give "/tmp/r/dev/x", not the host's "/dev/x".
std::string hostPath(const std::string& root, const std::string& devicePath) {
  if (devicePath.empty() || devicePath[0] != '/') return root + "/" + devicePath;
  return root + devicePath;
}

InputDevice::~InputDevice() {
  if (mFd >= 0) ::close(mFd);
}

bool InputDevice::open(const std::string& path, std::string& error) {
  struct stat info {};
  // The FIFO must exist already. Without this check a regular file would be accepted and events
  // would pile up in it unread.
  if (stat(path.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode)) {
    error = path + " is not a FIFO";
    return false;
  }
  // On Linux, opening a FIFO for reading and writing does not wait for a reader. It also keeps a
  // read end open here, so a write between two runs of the program does not fail with a broken
  // pipe.
  mFd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (mFd < 0) {
    error = errorText("cannot open " + path);
    return false;
  }
  return true;
}

// Sends a whole report with one write: pipe writes up to PIPE_BUF arrive in one piece, so a reader
// does not find another sender's events in the middle. All events of the block carry the same
// time.
bool InputDevice::send(const std::vector<Event>& events) {
  std::vector<input_event> block(events.size());
  timeval now{};
  gettimeofday(&now, nullptr);
  for (size_t i = 0; i < events.size(); ++i) {
    block[i] = input_event{};
    block[i].input_event_sec = now.tv_sec;  // the one spelling of every time layout
    block[i].input_event_usec = now.tv_usec;
    block[i].type = events[i].type;
    block[i].code = events[i].code;
    block[i].value = events[i].value;
  }
  const size_t bytes = block.size() * sizeof(input_event);
  std::lock_guard<std::mutex> lock(mMutex);
  if (mFd < 0) return false;
  return ::write(mFd, block.data(), bytes) == static_cast<ssize_t>(bytes);
}

// Press and move send the same four events; the difference lies in mPressed alone. The sync event
// comes last because it closes the report.
bool TouchScreen::sendPosition(int x, int y) {
  mX = x;
  mY = y;
  return mDevice.send({{kTypeAbsolute, kCodePositionX, x},
                       {kTypeAbsolute, kCodePositionY, y},
                       {kTypeAbsolute, kCodeTouchMajor, 1},
                       {kTypeSync, kCodeReport, 0}});
}

bool TouchScreen::press(int x, int y) {
  mPressed = true;
  return sendPosition(x, y);
}

bool TouchScreen::move(int x, int y) {
  if (!mPressed) return false;
  return sendPosition(x, y);
}

// A second release, or one without a press, sends nothing and returns false, so each touch ends
// once.
bool TouchScreen::release() {
  if (!mPressed) return false;
  mPressed = false;
  // The touch button ends the touch whatever its value; the report keeps the last point.
  return mDevice.send({{kTypeKey, kCodeTouchButton, 0}, {kTypeSync, kCodeReport, 0}});
}

bool KeyPad::press(int code) {
  return mDevice.send({{kTypeKey, static_cast<uint16_t>(code), 1}, {kTypeSync, kCodeReport, 0}});
}

bool KeyPad::release(int code) {
  return mDevice.send({{kTypeKey, static_cast<uint16_t>(code), 0}, {kTypeSync, kCodeReport, 0}});
}

Hardware::Hardware(std::string root) : mRoot(std::move(root)) {}

// A cold start: also drops card and USB links left in the root by an earlier run. It does not
// reset mCardFolder, so call it before cards are inserted, or isCardInserted() would report cards
// whose links are gone.
void Hardware::powerOn() {
  std::error_code ignored;
  for (const CardSlot& card : kCardSlots) {
    const std::string node = "mmcblk" + std::to_string(card.number) + "p1";
    fs::remove(hostPath(mRoot, "/dev/block/" + node), ignored);
    fs::remove(
        hostPath(mRoot, std::string("/dev/block/platform/") + card.controller + ".rksdmmc/" + node),
        ignored);
  }
  fs::remove(hostPath(mRoot, "/dev/block/sda"), ignored);
  powerOnAgain();
}

// Clears what the ended run left behind but keeps inserted cards and USB storage, as a real device
// would across a power cycle. Call it while no program runs, since it removes that program's
// socket and frame state.
void Hardware::powerOnAgain() {
  std::error_code ignored;
  fs::remove(hostPath(mRoot, "/sim/power"), ignored);
  // The panel shows nothing until the new run presents its first frame.
  fs::remove(hostPath(mRoot, "/dev/graphics/fb0.state"), ignored);
  // With the old socket file gone, sendUnix() fails quickly until the new run creates its own, and
  // sendUevent() keeps trying meanwhile.
  forgetUeventSocket();
  {
    // The bridge enumerates again once the new run selects its mode; an attached USB
    // audio device keeps its node.
    std::lock_guard<std::mutex> lock(mCardMutex);
    if (!mUsbAudio) fs::remove(hostPath(mRoot, kPlaybackNode), ignored);
    mBridgeNode = false;
    mMuxHostPolls = 0;
  }
  for (const char* mountPoint : {"/mnt/firstsd", "/mnt/external_sd", "/mnt/usb_storage"}) {
    const fs::path path = hostPath(mRoot, mountPoint);
    // symlink_status looks at the link itself, and remove deletes the link, not the folder it
    // points to, so the card's content on the host stays. An empty folder takes its place; a mount
    // point that is a real folder is left alone.
    if (fs::is_symlink(fs::symlink_status(path, ignored))) {
      fs::remove(path, ignored);
      fs::create_directories(path, ignored);
    }
  }
  // Opening with trunc empties the file: the new run starts with nothing mounted.
  std::ofstream(hostPath(mRoot, "/proc/mounts"), std::ios::trunc);
}

bool Hardware::openInputs(std::string& error) {
  return mTouch.device().open(hostPath(mRoot, "/dev/input/event0"), error) &&
         mKeys.device().open(hostPath(mRoot, "/dev/input/event1"), error);
}

void Hardware::forgetUeventSocket() {
  std::error_code ignored;
  fs::remove(hostPath(mRoot, "/dev/uevent-sock"), ignored);
}

bool Hardware::sendUnix(const std::string& datagram, std::string& error) {
  const std::string path = hostPath(mRoot, "/dev/uevent-sock");
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) {
    error = "no uevent socket " + path;
    return false;
  }
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = errorText("unix socket");
    return false;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  int folder = -1;
  std::string target = path;
  // The path must fit sun_path with its closing NUL. With the 108 bytes of Linux a path of 107
  // characters is used directly, while one of 108 goes through /proc/self/fd. The folder's
  // descriptor has to stay open until sendto() is done.
  if (target.size() >= sizeof address.sun_path) {
    // A long root: reach the socket through its folder's descriptor.
    folder = ::open(hostPath(mRoot, "/dev").c_str(), O_PATH | O_CLOEXEC);
    target = "/proc/self/fd/" + std::to_string(folder) + "/uevent-sock";
  }
  memcpy(address.sun_path, target.c_str(), std::min(target.size() + 1, sizeof address.sun_path));
  const ssize_t sent = sendto(fd, datagram.data(), datagram.size(), 0,
                              reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (sent != static_cast<ssize_t>(datagram.size())) error = errorText("send to " + path);
  ::close(fd);
  if (folder >= 0) ::close(folder);
  return sent == static_cast<ssize_t>(datagram.size());
}

bool Hardware::sendNetlink(const std::string& datagram, std::string& error) {
  const pid_t pid = mListenerPid;
  // Netlink port 0 is the kernel itself, so a pid that is not set must not be used as an address.
  if (pid <= 0) {
    error = "no listener process";
    return false;
  }
  const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
  if (fd < 0) {
    error = errorText("netlink socket");
    return false;
  }
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  // The address is a port id, not really a process. The kernel by default gives a process's first
  // netlink socket its pid as the port, which is why the pid must be renewed after every restart.
  address.nl_pid = static_cast<uint32_t>(pid);
  const ssize_t sent = sendto(fd, datagram.data(), datagram.size(), 0,
                              reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (sent != static_cast<ssize_t>(datagram.size())) error = errorText("netlink send");
  ::close(fd);
  return sent == static_cast<ssize_t>(datagram.size());
}

bool Hardware::sendUevent(const std::string& header, const std::vector<std::string>& values,
                          int timeoutMs, std::string& error) {
  std::string datagram = header;
  // The kernel's uevent layout: the header and each KEY=value end in a NUL, as in
  // "add@/devices/x\0ACTION=add\0". The NULs are pushed one by one because appending a C string
  // would leave them out.
  datagram.push_back('\0');
  for (const std::string& value : values) {
    datagram += value;
    datagram.push_back('\0');
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // One route is enough, so netlink is tried only when the socket failed. At least one attempt is
  // made even with a timeout of 0, and a new one follows every 20 ms, which bridges the time until
  // a starting program listens.
  for (;;) {
    std::string unixError;
    std::string netlinkError;
    if (sendUnix(datagram, unixError)) return true;
    if (sendNetlink(datagram, netlinkError)) return true;
    if (std::chrono::steady_clock::now() >= deadline) {
      error = "uevent not delivered (" + unixError + "; " + netlinkError + ")";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Links the folder under both names of the slot's partition, then announces it unless announce is
// false. If only the uevent fails the result is false but the card stays inserted, so a repeated
// call reports "already inserted".
bool Hardware::insertCard(int slot, const std::string& folder, bool announce, std::string& error) {
  if (slot < 1 || slot > kCardCount) {
    error = "no card slot " + std::to_string(slot);
    return false;
  }
  std::error_code code;
  // The link needs an absolute target: a relative one would be resolved from the link's own
  // folder, not from the simulator's working folder.
  const fs::path target = fs::absolute(folder, code);
  if (code || !fs::is_directory(target)) {
    error = "card folder " + folder + " is not a folder";
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(mCardMutex);
    if (!mCardFolder[slot - 1].empty()) {
      error = "card " + std::to_string(slot) + " is already inserted";
      return false;
    }
    const CardSlot& card = kCardSlots[slot - 1];
    const std::string node = "mmcblk" + std::to_string(card.number) + "p1";
    const fs::path links[] = {hostPath(mRoot, "/dev/block/" + node),
                              hostPath(mRoot, std::string("/dev/block/platform/") +
                                                  card.controller + ".rksdmmc/" + node)};
    for (const fs::path& link : links) {
      fs::create_directories(link.parent_path(), code);
      // Creating a link fails where one exists, so a leftover goes first. Errors of this and the
      // line above are overwritten by the next call, whose result decides.
      fs::remove(link, code);
      fs::create_directory_symlink(target, link, code);
      if (code) {
        error = "cannot link " + link.string() + ": " + code.message();
        return false;
      }
    }
    mCardFolder[slot - 1] = target.string();
    // Remembered beyond removeCard(), which clears mCardFolder only, so that toggleCard() can put
    // the same card back.
    mSpareFolder[slot - 1] = target.string();
  }
  if (!announce) return true;
  return sendUevent(
      "add@" + cardDevicePath(slot),
      {"ACTION=add", "DEVPATH=" + cardDevicePath(slot), "SUBSYSTEM=block", "DEVTYPE=partition"},
      ueventTimeoutMs(), error);
}

// The links go before the uevent, so a program that looks on hearing it no longer finds the card.
bool Hardware::removeCard(int slot, std::string& error) {
  if (slot < 1 || slot > kCardCount) {
    error = "no card slot " + std::to_string(slot);
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(mCardMutex);
    if (mCardFolder[slot - 1].empty()) {
      error = "card " + std::to_string(slot) + " is not inserted";
      return false;
    }
    const CardSlot& card = kCardSlots[slot - 1];
    const std::string node = "mmcblk" + std::to_string(card.number) + "p1";
    std::error_code ignored;
    fs::remove(hostPath(mRoot, "/dev/block/" + node), ignored);
    fs::remove(
        hostPath(mRoot, std::string("/dev/block/platform/") + card.controller + ".rksdmmc/" + node),
        ignored);
    mCardFolder[slot - 1].clear();
  }
  return sendUevent(
      "remove@" + cardDevicePath(slot),
      {"ACTION=remove", "DEVPATH=" + cardDevicePath(slot), "SUBSYSTEM=block", "DEVTYPE=partition"},
      ueventTimeoutMs(), error);
}

bool Hardware::isCardInserted(int slot) const {
  std::lock_guard<std::mutex> lock(mCardMutex);
  return slot >= 1 && slot <= kCardCount && !mCardFolder[slot - 1].empty();
}

// Makes no link and sends no uevent. The folder is not checked here but in insertCard(), once
// toggleCard() puts the card in.
void Hardware::placeCardBeside(int slot, const std::string& folder) {
  if (slot < 1 || slot > kCardCount) return;
  std::error_code ignored;
  std::lock_guard<std::mutex> lock(mCardMutex);
  mSpareFolder[slot - 1] = fs::absolute(folder, ignored).string();
}

bool Hardware::toggleCard(int slot, std::string& error) {
  if (isCardInserted(slot)) return removeCard(slot, error);
  std::string folder;
  {
    // Held just long enough to copy the folder: insertCard() and removeCard() lock the same mutex,
    // which is not recursive, so calling them under it would deadlock.
    std::lock_guard<std::mutex> lock(mCardMutex);
    if (slot >= 1 && slot <= kCardCount) folder = mSpareFolder[slot - 1];
  }
  if (folder.empty()) {
    error = "no card for slot " + std::to_string(slot);
    return false;
  }
  return insertCard(slot, folder, true, error);
}

bool Hardware::insertUsbStorage(const std::string& folder, std::string& error) {
  std::error_code code;
  const fs::path target = fs::absolute(folder, code);
  if (code || !fs::is_directory(target)) {
    error = "USB storage folder " + folder + " is not a folder";
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(mCardMutex);
    if (mUsbStorage) {
      error = "USB storage is already inserted";
      return false;
    }
    const fs::path link = hostPath(mRoot, "/dev/block/sda");
    fs::remove(link, code);
    fs::create_directory_symlink(target, link, code);
    if (code) {
      error = "cannot link " + link.string() + ": " + code.message();
      return false;
    }
    mUsbStorage = true;
  }
  return sendUevent(std::string("add@") + kUsbStoragePath,
                    {"ACTION=add", std::string("DEVPATH=") + kUsbStoragePath, "SUBSYSTEM=bsg"},
                    ueventTimeoutMs(), error);
}

bool Hardware::removeUsbStorage(std::string& error) {
  {
    std::lock_guard<std::mutex> lock(mCardMutex);
    if (!mUsbStorage) {
      error = "no USB storage is inserted";
      return false;
    }
    std::error_code ignored;
    fs::remove(hostPath(mRoot, "/dev/block/sda"), ignored);
    mUsbStorage = false;
  }
  return sendUevent(std::string("remove@") + kUsbStoragePath,
                    {"ACTION=remove", std::string("DEVPATH=") + kUsbStoragePath, "SUBSYSTEM=bsg"},
                    ueventTimeoutMs(), error);
}

bool Hardware::attachUsbAudio(bool attached, std::string& error) {
  {
    std::lock_guard<std::mutex> lock(mCardMutex);
    if (attached == mUsbAudio) {
      error =
          attached ? "a USB audio device is already attached" : "no USB audio device is attached";
      return false;
    }
    // Taking ownership under the lock comes before the node is written or removed: from here on
    // followMux() leaves an attached device's node alone.
    mUsbAudio = attached;
    mBridgeNode = false;
  }
  if (attached) {
    if (!writeDeviceFile(kPlaybackNode, "", error)) return false;
  } else {
    std::error_code ignored;
    fs::remove(hostPath(mRoot, kPlaybackNode), ignored);
  }
  const std::string action = attached ? "add" : "remove";
  return sendUevent(
      action + "@" + kUsbAudioPath,
      {"ACTION=" + action, std::string("DEVPATH=") + kUsbAudioPath, "SUBSYSTEM=sound"},
      ueventTimeoutMs(), error);
}

bool Hardware::setOptical(int state, std::string& error) {
  return writeDeviceFile("/sys/class/codec/codec_spif", std::to_string(state) + "\n", error);
}

// Meant to be called again and again: it counts successive calls that find mode 2 and creates the
// bridge's playback node at the sixth. A missing mode file leaves the text empty, which counts as
// another mode.
void Hardware::followMux() {
  std::string mode;
  readDeviceFile("/sys/class/codec/codec_mode", mode);
  const bool hostMode = mode.rfind('2', 0) == 0;
  std::lock_guard<std::mutex> lock(mCardMutex);
  if (mUsbAudio) return;  // the node belongs to the attached device
  std::error_code ignored;
  if (hostMode) {
    // A failed write leaves mBridgeNode false with the count still at 6 or more, so the next call
    // tries again.
    if (!mBridgeNode && ++mMuxHostPolls >= kBridgePolls) {
      std::string error;
      mBridgeNode = writeDeviceFile(kPlaybackNode, "", error);
    }
    return;
  }
  // Leaving mode 2 starts the count afresh, so a brief switch away costs the full wait again.
  mMuxHostPolls = 0;
  if (mBridgeNode) {
    fs::remove(hostPath(mRoot, kPlaybackNode), ignored);
    mBridgeNode = false;
  }
}

// The && order matters: the file holds the new state before the uevent goes out, and nothing is
// announced when the write failed.
bool Hardware::setHeadset(int state, std::string& error) {
  return writeDeviceFile("/sys/class/switch/h2w/state", std::to_string(state) + "\n", error) &&
         sendUevent("change@/devices/virtual/switch/h2w",
                    {"ACTION=change", "DEVPATH=/devices/virtual/switch/h2w", "SUBSYSTEM=switch",
                     "SWITCH_NAME=h2w", "SWITCH_STATE=" + std::to_string(state)},
                    ueventTimeoutMs(), error);
}

bool Hardware::setUsbConnected(bool connected, std::string& error) {
  const std::string state = connected ? "CONFIGURED" : "DISCONNECTED";
  return writeDeviceFile("/sys/class/android_usb/android0/state", state + "\n", error) &&
         sendUevent("change@/devices/virtual/android_usb/android0",
                    {"ACTION=change", "DEVPATH=/devices/virtual/android_usb/android0",
                     "SUBSYSTEM=android_usb", "USB_STATE=" + state},
                    ueventTimeoutMs(), error);
}

// Both files are written before the single uevent, so a program that rereads them on hearing it
// finds level and status together. Neither value is checked here.
bool Hardware::setBattery(int level, const std::string& status, std::string& error) {
  const std::string path = "/devices/20072000.i2c/i2c-0/0-0062/power_supply/rk-bat";
  return writeDeviceFile("/sys/class/power_supply/rk-bat/capacity", std::to_string(level) + "\n",
                         error) &&
         writeDeviceFile("/sys/class/power_supply/rk-bat/status", status + "\n", error) &&
         sendUevent(
             "change@" + path,
             {"ACTION=change", "DEVPATH=" + path, "SUBSYSTEM=power_supply",
              "POWER_SUPPLY_STATUS=" + status, "POWER_SUPPLY_CAPACITY=" + std::to_string(level)},
             ueventTimeoutMs(), error);
}

bool Hardware::writeDeviceFile(const std::string& devicePath, const std::string& text,
                               std::string& error) const {
  const fs::path path = hostPath(mRoot, devicePath);
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closed before the test because buffered text may reach the disk only now; a full disk would go
  // unnoticed otherwise. Empty text is valid and makes an empty file, as for the playback node.
  out.close();
  if (!out) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

// Returns false and leaves text alone when the file cannot be opened; an empty file gives true and
// empty text. NUL bytes are removed because std::string would keep them and comparisons would
// fail.
bool Hardware::readDeviceFile(const std::string& devicePath, std::string& text) const {
  std::ifstream in(hostPath(mRoot, devicePath), std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  text = content.str();
  std::erase(text, '\0');
  return true;
}

bool powerOnAgain(Hardware& hardware, Program& program, std::string& error) {
  if (!program.hasEnded()) {
    error = "the device is still on";
    return false;
  }
  // Must come before the restart: afterwards it could delete the socket or frame state the new run
  // has just made.
  hardware.powerOnAgain();
  if (!program.restart(error)) return false;
  hardware.setListenerPid(program.pid());
  return true;
}

}  // namespace zelio::sim
