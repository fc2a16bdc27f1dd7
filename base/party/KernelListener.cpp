/*
 * Receives kernel device events on its own thread and posts them to the application as
 * VM_SYSDEVICECHANGE messages. start creates a stop pipe and the thread; listen opens the sockets
 * and waits on them together with the pipe. receiveFrom reads one datagram, and processInfo
 * matches its header against the path patterns to choose the code and value. stop wakes the thread
 * through the pipe and joins it before closing the descriptors, because the thread uses them until
 * then.
 */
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

constexpr const char* kCardPartAdd =
    "add@/devices/????????.rksdmmc/mmc_host/mmc?/mmc?:???\?/block/mmcblk?/mmcblk?p1";
constexpr const char* kCardPartRemove =
    "remove@/devices/????????.rksdmmc/mmc_host/mmc?/mmc?:???\?/block/mmcblk?/mmcblk?p1";
constexpr const char* kCardAdd =
    "add@/devices/????????.rksdmmc/mmc_host/mmc?/mmc?:???\?/block/mmcblk?";
constexpr const char* kCardRemove =
    "remove@/devices/????????.rksdmmc/mmc_host/mmc?/mmc?:???\?/block/mmcblk?";
constexpr const char* kCardTwoLevelAdd =
    "add@/devices/????????.rksdmmc/mmc_host/mmc?/mmc?:???\?/block/mmcblk?/mmcblk?";
constexpr const char* kCardTwoLevelRemove =
    "remove@/devices/????????.rksdmmc/mmc_host/mmc?/mmc?:???\?/block/mmcblk?/mmcblk?";
constexpr const char* kHeadset = "change@/devices/virtual/switch/h2w";
// In the patterns with '*', the star stands for a run of digits, which only strmatch understands;
// strcmp_ki would compare it literally.
constexpr const char* kOtgStorageAdd =
    "add@/devices/10180000.usb/usb3/3-1/3-1:1.0/host*/target*:0:0/*:0:0:0/bsg/*:0:0:0";
constexpr const char* kOtgStorageRemove =
    "remove@/devices/10180000.usb/usb3/3-1/3-1:1.0/host*/target*:0:0/*:0:0:0/bsg/*:0:0:0";
constexpr const char* kBattery = "change@/devices/*.i2c/i2c-?/?-*/power_supply/rk-bat";
constexpr const char* kAndroidUsb = "change@/devices/virtual/android_usb/android0";
constexpr const char* kOtgAudioAdd =
    "add@/devices/10180000.usb/usb3/3-1/3-1:1.0/sound/card3/pcmC3D0p";
constexpr const char* kOtgAudioRemove =
    "remove@/devices/10180000.usb/usb3/3-1/3-1:1.0/sound/card3/pcmC3D0p";

// The scan formats mirror the card patterns and are applied only after a pattern has matched. They
// read the numbers as hexadecimal.
constexpr const char* kScanPartAdd =
    "add@/devices/%x.rksdmmc/mmc_host/mmc%x/mmc%x:%x/block/mmcblk%x/mmcblk%xp1";
constexpr const char* kScanPartRemove =
    "remove@/devices/%x.rksdmmc/mmc_host/mmc%x/mmc%x:%x/block/mmcblk%x/mmcblk%xp1";
constexpr const char* kScanAdd = "add@/devices/%x.rksdmmc/mmc_host/mmc%x/mmc%x:%x/block/mmcblk%x";
constexpr const char* kScanRemove =
    "remove@/devices/%x.rksdmmc/mmc_host/mmc%x/mmc%x:%x/block/mmcblk%x";
constexpr const char* kScanTwoLevelAdd =
    "add@/devices/%x.rksdmmc/mmc_host/mmc%x/mmc%x:%x/block/mmcblk%x/mmcblk%x";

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

// Returns the code it posted, or DBT_NULL when nothing matched and nothing was posted. Only card
// events carry a value; the others post 0.
uint32_t KernelListener::processInfo(const char* text) {
  if (!text) return DBT_NULL;
  ZLOGI("Message from kernel:%s", text);
  uint32_t code = DBT_NULL;
  uint32_t value = 0;
  if (strcmp_ki(text, kCardPartAdd) == 0) {
    const CardNumbers n = scanCard(text, kScanPartAdd);
    logCard("sdcard insert mmc %x %x:%x block %x %x:%x", n);
    code = DBT_SDCARD_ARRIVAL;
    // A partition's value has no flag bits, which sets it apart from the whole-device events
    // below.
    value = n.eventValue();
  } else if (strcmp_ki(text, kCardPartRemove) == 0) {
    mSDAddCount = 0;
    const CardNumbers n = scanCard(text, kScanPartRemove);
    logCard("sdcard eject mmc %x %x:%x block %x %x:%x", n);
    code = DBT_SDCARD_REMOVE;
    value = n.eventValue();
  } else if (strcmp_ki(text, kCardAdd) == 0) {
    ++mSDAddCount;
    ZLOGI("mSDAddCount=%d", mSDAddCount);
    mSDAddCount = 0;
    ZLOGI("HOTPLUG_ADD_MMC2");
    const CardNumbers n = scanCard(text, kScanAdd);
    logCard("sdcard insert mmc %x %x:%x block %x %x:%x", n);
    code = DBT_SDCARD_ARRIVAL;
    value = kCardWholeDevice | n.eventValue();
  } else if (strcmp_ki(text, kCardRemove) == 0) {
    ZLOGI("sdcard eject HOTPLUG_REMOVE_MMC2s");
    mSDAddCount = 0;
    const CardNumbers n = scanCard(text, kScanRemove);
    logCard("sdcard eject mmc %x %x:%x block %x %x:%x", n);
    code = DBT_SDCARD_REMOVE;
    value = kCardWholeDevice | n.eventValue();
  } else if (strcmp_ki(text, kCardTwoLevelAdd) == 0) {
    mSDAddCount = 0;
    ZLOGI("HOTPLUG_ADD_MMC3");
    const CardNumbers n = scanCard(text, kScanTwoLevelAdd);
    logCard("sdcard insert mmc %x %x:%x block %x %x:%x", n);
    code = DBT_SDCARD_ARRIVAL;
    value = kCardWholeDevice | kCardTwoLevel | n.eventValue();
  } else if (strcmp_ki(text, kCardTwoLevelRemove) == 0) {
    ZLOGI("sdcard eject HOTPLUG_REMOVE_MMC3");
    mSDAddCount = 0;
    // This format stops after the fifth number, which is enough for host and block; the sixth is
    // logged as 0.
    const CardNumbers n = scanCard(text, kScanRemove);
    logCard("sdcard eject mmc %x %x:%x block %x %x:%x", n);
    code = DBT_SDCARD_REMOVE;
    value = kCardWholeDevice | n.eventValue();
  } else if (strcmp_ki(text, kHeadset) == 0) {
    ZLOGI("headset change");
    code = DBT_CHANGE_HEADSET;
  } else if (strmatch(kOtgStorageAdd, text) == 0) {
    ZLOGI("otg storage add");
    // The wait comes before the post, so receivers hear of the storage only after the settling
    // time. Removals are posted at once.
    Thread::sleep(mSettleMilliseconds);
    code = DBT_OTG_STORAGE_ARRIVAL;
  } else if (strmatch(kOtgStorageRemove, text) == 0) {
    ZLOGI("otg storage remove");
    code = DBT_OTG_STORAGE_REMOVE;
  } else if (strmatch(kBattery, text) == 0) {
    ZLOGI("battery change");
    code = DBT_BATTERY_CHANGE;
  } else if (strmatch(kAndroidUsb, text) == 0) {
    ZLOGI("android usb change");
    code = DBT_ANDROID_USB_CHANGE;
  } else if (strmatch(kOtgAudioAdd, text) == 0) {
    ZLOGI("otg storage add");
    Thread::sleep(mSettleMilliseconds);
    code = DBT_OTG_AUDIO_ARRIVAL;
  } else if (strmatch(kOtgAudioRemove, text) == 0) {
    ZLOGI("otg storage remove");
    code = DBT_OTG_AUDIO_REMOVE;
  } else {
    return DBT_NULL;
  }
  ZLOGI("Message from kernel:%s dbt=%d", text, static_cast<int>(code));
  gMessageQueue.post(nullptr, VM_SYSDEVICECHANGE, code, value);
  return code;
}

}  // namespace zelio
