#include "party/KernelListener.h"

#include <fcntl.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "party/DeviceRoot.h"
#include "party/Log.h"
#include "party/Message.h"
#include "party/MessageQueue.h"

namespace zelio {

namespace {

// The thread reads nothing while processInfo sleeps, so events arriving meanwhile have to wait in
// this buffer.
constexpr int kReceiveBufferBytes = 16 * 1024 * 1024;

// The devices' paths in a uevent header, after "add@", "remove@" or "change@". A card's
// path takes '?' for any one character (strcmp_ki); the others '*' for a run of digits
// (strmatch).
constexpr const char* kCardPartPath =
    "/devices/????????.rksdmmc/mmc_host/mmc?/mmc?:???\?/block/mmcblk?/mmcblk?p1";
constexpr const char* kCardPath = "/devices/????????.rksdmmc/mmc_host/mmc?/mmc?:???\?/block/mmcblk?";
constexpr const char* kCardTwoLevelPath =
    "/devices/????????.rksdmmc/mmc_host/mmc?/mmc?:???\?/block/mmcblk?/mmcblk?";
constexpr const char* kOtgStoragePath =
    "/devices/10180000.usb/usb3/3-1/3-1:1.0/host*/target*:0:0/*:0:0:0/bsg/*:0:0:0";
constexpr const char* kOtgAudioPath = "/devices/10180000.usb/usb3/3-1/3-1:1.0/sound/card3/pcmC3D0p";

// How the numbers of a card's path are read (sscanf).
constexpr const char* kScanCardPartPath =
    "/devices/%x.rksdmmc/mmc_host/mmc%x/mmc%x:%x/block/mmcblk%x/mmcblk%xp1";
constexpr const char* kScanCardPath = "/devices/%x.rksdmmc/mmc_host/mmc%x/mmc%x:%x/block/mmcblk%x";
constexpr const char* kScanCardTwoLevelPath =
    "/devices/%x.rksdmmc/mmc_host/mmc%x/mmc%x:%x/block/mmcblk%x/mmcblk%x";

std::string header(const char* action, const char* path) {
  return std::string(action) + "@" + path;
}

// A card's event: its header, how its numbers are read, a line logged before them, the
// code and the flags of the event's value.
struct CardRule {
  const char* action;
  const char* path;
  const char* scanPath;
  const char* note;  // nullptr: none
  uint32_t code;
  uint32_t flags;
};

constexpr CardRule kCardRules[] = {
    {"add", kCardPartPath, kScanCardPartPath, nullptr, DBT_SDCARD_ARRIVAL, 0},
    {"remove", kCardPartPath, kScanCardPartPath, nullptr, DBT_SDCARD_REMOVE, 0},
    {"add", kCardPath, kScanCardPath, "HOTPLUG_ADD_MMC2", DBT_SDCARD_ARRIVAL, kCardWholeDevice},
    {"remove", kCardPath, kScanCardPath, "sdcard eject HOTPLUG_REMOVE_MMC2s", DBT_SDCARD_REMOVE,
     kCardWholeDevice},
    {"add", kCardTwoLevelPath, kScanCardTwoLevelPath, "HOTPLUG_ADD_MMC3", DBT_SDCARD_ARRIVAL,
     kCardWholeDevice | kCardTwoLevel},
    // The numbers are read as for a whole card: the last one stays 0.
    {"remove", kCardTwoLevelPath, kScanCardPath, "sdcard eject HOTPLUG_REMOVE_MMC3",
     DBT_SDCARD_REMOVE, kCardWholeDevice},
};

// Another device's event: its header, the line it logs and its code; `settle`: the
// listener waits for the device to settle before it posts the event.
struct DeviceRule {
  bool digits;  // the path's '*' stands for digits (strmatch), else '?' for one character
  const char* action;
  const char* path;
  const char* note;
  uint32_t code;
  bool settle;
};

constexpr DeviceRule kDeviceRules[] = {
    {false, "change", "/devices/virtual/switch/h2w", "headset change", DBT_CHANGE_HEADSET, false},
    {true, "add", kOtgStoragePath, "otg storage add", DBT_OTG_STORAGE_ARRIVAL, true},
    {true, "remove", kOtgStoragePath, "otg storage remove", DBT_OTG_STORAGE_REMOVE, false},
    {true, "change", "/devices/*.i2c/i2c-?/?-*/power_supply/rk-bat", "battery change",
     DBT_BATTERY_CHANGE, false},
    {true, "change", "/devices/virtual/android_usb/android0", "android usb change",
     DBT_ANDROID_USB_CHANGE, false},
    {true, "add", kOtgAudioPath, "otg storage add", DBT_OTG_AUDIO_ARRIVAL, true},
    {true, "remove", kOtgAudioPath, "otg storage remove", DBT_OTG_AUDIO_REMOVE, false},
};

// The numbers of a card header: controller, host, host again, card address, block, block.
struct CardNumbers {
  // Numbers that a shorter format doesn't supply stay 0.
  unsigned int value[6] = {};
  unsigned int host() const { return value[1]; }
  unsigned int block() const { return value[4]; }
  // Host 1 and block 0 give 0x0100; the bits above the low 16 stay free for the card flags.
  uint32_t eventValue() const { return ((host() & 0xFF) << 8) | (block() & 0xFF); }
};

CardNumbers scanCard(const char* text, const char* format) {
  CardNumbers n;
  // All six targets are passed whatever the format. One with five conversions leaves the last
  // untouched, which the language allows.
  sscanf(text, format, &n.value[0], &n.value[1], &n.value[2], &n.value[3], &n.value[4],
         &n.value[5]);
  return n;
}

void logCard(const char* format, const CardNumbers& n) {
  // The format must take six unsigned hexadecimal numbers, in the order of CardNumbers.
  ZLOGI(format, n.value[0], n.value[1], n.value[2], n.value[3], n.value[4], n.value[5]);
}

}  // namespace

// Returns 0 for a match, like strcmp. A '?' on either side matches one character, and both strings
// must end together, so a whole-card pattern doesn't accept the longer path of a partition.
int strcmp_ki(const char* text, const char* pattern) {
  if (!text || !pattern) return 1;
  for (; *text && *pattern; ++text, ++pattern) {
    if (*text == '?' || *pattern == '?') continue;
    if (*text != *pattern) return 1;
  }
  return (*text == 0 && *pattern == 0) ? 0 : 1;
}

// Also returns 0 for a match, but takes the pattern first, the reverse of strcmp_ki.
int strmatch(const char* pattern, const char* text) {
  if (!text || !pattern) return 1;
  while (*pattern) {
    // The star takes all the digits it finds, possibly none, and never gives one back, so a
    // pattern must not put a digit right after it. "target*:0:0" matches "target12:0:0".
    if (*pattern == '*') {
      while (isdigit(static_cast<unsigned char>(*text))) ++text;
      ++pattern;
      continue;
    }
    if (*text == 0) return 1;
    if (*pattern != '?' && *pattern != *text) return 1;
    ++pattern;
    ++text;
  }
  return *text == 0 ? 0 : 1;
}

KernelListener::~KernelListener() { stop(); }

int KernelListener::start() {
  mSDAddCount = 0;
  if (pipe2(mStopPipe, O_CLOEXEC) != 0) mStopPipe[0] = mStopPipe[1] = -1;
  // This must be set before the thread exists, since listen leaves its loop as soon as it sees
  // false.
  mRunning = true;
  mListenerThread.create(listenerRoutine, this);
  return 0;
}

void KernelListener::stop() {
  // The exchange lets just one call send the wake-up and join, so stop can run again from the
  // destructor.
  if (mRunning.exchange(false)) {
    // The thread waits in poll without a timeout and would not notice the cleared flag without
    // this byte.
    if (mStopPipe[1] >= 0) {
      const char byte = 1;
      (void)!write(mStopPipe[1], &byte, 1);
    }
    mListenerThread.join();
  }
  // Resetting each descriptor to -1 keeps a later stop from closing a number that has since been
  // given to something else.
  for (int* fd : {&mStopPipe[0], &mStopPipe[1], &mNetlinkFd, &mUnixFd}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

int KernelListener::openHotplugSocket() {
  const int fd = socket(PF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
  if (fd < 0) {
    ZLOGE("error getting socket: %s", strerror(errno));
    return -1;
  }
  int size = kReceiveBufferBytes;
  // The forced variant may exceed the system's limit but needs a privilege; the plain one is
  // capped at that limit.
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0) {
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);  // without the privilege
  }
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  // This is the socket's netlink address, and bind fails if another socket of the same netlink
  // protocol already uses it.
  address.nl_pid = static_cast<uint32_t>(getpid());
  // Under a device root the host's own uevents must not reach the player: no multicast.
  address.nl_groups = deviceRoot().empty() ? 1 : 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ZLOGE("bind failed: %s", strerror(errno));
    ::close(fd);
    return -1;
  }
  return fd;
}

int KernelListener::openUnixSocket() {
  const std::string path = rootPath(kUeventSocketPath);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Equal length is refused too, because the copy below includes the terminator.
  if (path.size() >= sizeof address.sun_path) {
    ZLOGE("uevent socket path too long: %s", path.c_str());
    return -1;
  }
  memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    ZLOGE("error getting socket: %s", strerror(errno));
    return -1;
  }
  unlink(path.c_str());  // a stale socket of an earlier run
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ZLOGE("bind failed: %s", strerror(errno));
    ::close(fd);
    return -1;
  }
  return fd;
}

unsigned int KernelListener::listenerRoutine(void* parameter) {
  static_cast<KernelListener*>(parameter)->listen();
  return 0;
}

void KernelListener::listen() {
  mNetlinkFd = openHotplugSocket();
  if (!deviceRoot().empty()) mUnixFd = openUnixSocket();
  // One working socket is enough to go on. If both are missing the thread ends, but mRunning stays
  // true, so stop still joins it.
  if (mNetlinkFd < 0 && mUnixFd < 0) {
    ZLOGE("hotplug socket could not be opened: no hotplug events\n");
    return;
  }
  while (mRunning) {
    // poll skips entries with a negative descriptor, so a socket that was not opened needs no
    // special case.
    pollfd fds[3] = {{mNetlinkFd, POLLIN, 0}, {mUnixFd, POLLIN, 0}, {mStopPipe[0], POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      ZLOGE("hotplug poll failed: %s\n", strerror(errno));
      return;
    }
    // The pipe is checked first, so events still waiting when stop is called are left unread.
    if (fds[2].revents) break;
    if (fds[0].revents & POLLIN) receiveFrom(mNetlinkFd);
    if (fds[1].revents & POLLIN) receiveFrom(mUnixFd);
  }
}

void KernelListener::receiveFrom(int fd) {
  char buffer[kMessageBytes + 1];
  // The zero fill ends the string even when a short datagram carries no terminator.
  memset(buffer, 0, sizeof buffer);
  // MSG_TRUNC makes recv return the datagram's full length even when it didn't fit, which is how
  // the check below notices a cut.
  const ssize_t n = recv(fd, buffer, kMessageBytes, MSG_TRUNC);
  if (n < 0) {
    if (errno != EINTR && errno != EAGAIN) ZLOGE("uevent receive failed: %s\n", strerror(errno));
    return;
  }
  if (n > kMessageBytes) {
    // The header comes first, so the part kept still classifies.
    ZLOGE("uevent of %zd bytes cut to %d\n", n, kMessageBytes);
  }
  buffer[kMessageBytes] = 0;  // the first string always ends inside the buffer
  ZLOGI("%s\n", buffer);
  processInfo(buffer);
}

// A card's event: its numbers read and logged; the event's value carries host and block.
uint32_t KernelListener::cardEvent(const char* text, uint32_t& value) {
  for (const CardRule& rule : kCardRules) {
    if (strcmp_ki(text, header(rule.action, rule.path).c_str()) != 0) continue;
    const bool arrival = rule.code == DBT_SDCARD_ARRIVAL;
    if (arrival && rule.flags == kCardWholeDevice) {
      ++mSDAddCount;
      ZLOGI("mSDAddCount=%d", mSDAddCount);
    }
    if (!arrival || rule.flags != 0) mSDAddCount = 0;
    if (rule.note != nullptr) ZLOGI("%s", rule.note);
    const CardNumbers n = scanCard(text, header(rule.action, rule.scanPath).c_str());
    logCard(arrival ? "sdcard insert mmc %x %x:%x block %x %x:%x"
                    : "sdcard eject mmc %x %x:%x block %x %x:%x",
            n);
    value = rule.flags | n.eventValue();
    return rule.code;
  }
  return DBT_NULL;
}

uint32_t KernelListener::processInfo(const char* text) {
  if (!text) return DBT_NULL;
  ZLOGI("Message from kernel:%s", text);
  uint32_t value = 0;
  uint32_t code = cardEvent(text, value);
  for (const DeviceRule& rule : kDeviceRules) {
    if (code != DBT_NULL) break;
    const std::string pattern = header(rule.action, rule.path);
    const bool matches = rule.digits ? strmatch(pattern.c_str(), text) == 0
                                     : strcmp_ki(text, pattern.c_str()) == 0;
    if (!matches) continue;
    ZLOGI("%s", rule.note);
    if (rule.settle) Thread::sleep(mSettleMilliseconds);
    code = rule.code;
  }
  if (code == DBT_NULL) return DBT_NULL;
  ZLOGI("Message from kernel:%s dbt=%d", text, static_cast<int>(code));
  gMessageQueue.post(nullptr, VM_SYSDEVICECHANGE, code, value);
  return code;
}

}  // namespace zelio
