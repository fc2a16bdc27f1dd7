/*
 * Checks how kernel device events become VM_SYSDEVICECHANGE messages in the global gMessageQueue.
 * The first tests call the pattern functions and processInfo directly on the test thread. The
 * socket tests start the listener, send it datagrams over a Unix or a netlink socket and wait for
 * the resulting message. Since the queue is shared by the whole process, tests clear it so that
 * one event is not mistaken for another.
 */
#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "DeviceRootFixture.h"
#include "LogCapture.h"
#include "party/KernelListener.h"
#include "party/MessageQueue.h"

namespace zelio {
namespace {

// The paths start at the '@', so a test puts "add" or "remove" in front to get a complete event
// header.
const std::string kCard =
    "@/devices/10214000.rksdmmc/mmc_host/mmc1/mmc1:0001/block/mmcblk1/mmcblk1p1";
const std::string kCardWhole = "@/devices/10214000.rksdmmc/mmc_host/mmc1/mmc1:0001/block/mmcblk1";
const std::string kCardTwoLevel =
    "@/devices/10218000.rksdmmc/mmc_host/mmc2/mmc2:e624/block/mmcblk2/mmcblk2";
const std::string kOtg =
    "@/devices/10180000.usb/usb3/3-1/3-1:1.0/host12/target12:0:0/12:0:0:0/bsg/12:0:0:0";
const std::string kAudio = "@/devices/10180000.usb/usb3/3-1/3-1:1.0/sound/card3/pcmC3D0p";

// Polls every 5 ms until a message arrives or the time is up. Peeking comes before the clock
// check, so a timeout of 0 still makes exactly one attempt.
bool takeMessage(Message& message, int timeoutMs = 0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (gMessageQueue.peek(message)) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Both functions return 0 for a match, like strcmp. '?' stands for exactly one character and '*'
// for a run of digits that may be empty: in "a?*" against "ab12" the '?' takes the b and the star
// takes 12.
TEST(Hotplug, PatternFunctions) {
  EXPECT_EQ(strcmp_ki("abc", "a?c"), 0);
  EXPECT_EQ(strcmp_ki("a?c", "abc"), 0);  // '?' in either string
  EXPECT_NE(strcmp_ki("abcd", "a?c"), 0);
  EXPECT_NE(strcmp_ki("ab", "a?c"), 0);
  EXPECT_EQ(strmatch("x*y", "xy"), 0);  // an empty run
  EXPECT_EQ(strmatch("x*y", "x0123y"), 0);
  EXPECT_NE(strmatch("x*y", "x01a3y"), 0);  // digits only
  EXPECT_NE(strmatch("x*", "x12z"), 0);
  EXPECT_EQ(strmatch("a?*", "ab12"), 0);
  EXPECT_NE(strmatch("abc", "ab"), 0);
}

// A header has to match a pattern over its full length, which is why rows with one character more
// or less yield DBT_NULL. For the two-level card path the add and remove values differ, 0x30202
// against 0x10202, so a receiver cannot pair the two events by comparing the whole value.
TEST(Hotplug, ClassifiesEachEventAndPostsIt) {
  struct Case {
    std::string header;
    uint32_t code;
    uint32_t value;
  } cases[] = {
      {"add" + kCard, DBT_SDCARD_ARRIVAL, 0x101},
      {"remove" + kCard, DBT_SDCARD_REMOVE, 0x101},
      {"add" + kCardWhole, DBT_SDCARD_ARRIVAL, 0x10101},
      {"remove" + kCardWhole, DBT_SDCARD_REMOVE, 0x10101},
      {"add" + kCardTwoLevel, DBT_SDCARD_ARRIVAL, 0x30202},
      {"remove" + kCardTwoLevel, DBT_SDCARD_REMOVE, 0x10202},
      {"change@/devices/virtual/switch/h2w", DBT_CHANGE_HEADSET, 0},
      {"add" + kOtg, DBT_OTG_STORAGE_ARRIVAL, 0},
      {"remove" + kOtg, DBT_OTG_STORAGE_REMOVE, 0},
      {"change@/devices/20072000.i2c/i2c-0/0-0062/power_supply/rk-bat", DBT_BATTERY_CHANGE, 0},
      {"change@/devices/1.i2c/i2c-4/4-/power_supply/rk-bat", DBT_BATTERY_CHANGE, 0},
      {"change@/devices/virtual/android_usb/android0", DBT_ANDROID_USB_CHANGE, 0},
      {"add" + kAudio, DBT_OTG_AUDIO_ARRIVAL, 0},
      {"remove" + kAudio, DBT_OTG_AUDIO_REMOVE, 0},
      // Card headers one character longer or shorter match no card pattern.
      {"add" + kCard + "0", DBT_NULL, 0},
      {("add" + kCard).substr(0, ("add" + kCard).size() - 1), DBT_NULL, 0},
      {"add" + kCardWhole + "0", DBT_NULL, 0},
      // A star stands for digits only.
      {"change@/devices/20072000.i2c/i2c-0/0-00a2/power_supply/rk-bat", DBT_NULL, 0},
      {"change@/devices/2007x000.i2c/i2c-0/0-0062/power_supply/rk-bat", DBT_NULL, 0},
      {"change@/devices/virtual/switch/h2w2", DBT_NULL, 0},
      {"add@/devices/virtual/net/wlan0", DBT_NULL, 0},
      {"", DBT_NULL, 0},
      {std::string(5000, '?'), DBT_NULL, 0},
  };
  KernelListener listener;
  listener.mSettleMilliseconds = 0;
  // Messages left over from an earlier test would otherwise be taken for the first row's event.
  gMessageQueue.clear();
  for (const Case& c : cases) {
    // Cut to 100 characters because one of the headers is 5000 long.
    SCOPED_TRACE(c.header.substr(0, 100));
    EXPECT_EQ(listener.processInfo(c.header.c_str()), c.code);
    Message message;
    // An event that is not recognised must post nothing at all. Looking once without waiting is
    // enough, as processInfo posts on the calling thread before it returns.
    if (c.code == DBT_NULL) {
      EXPECT_FALSE(takeMessage(message));
      continue;
    }
    ASSERT_TRUE(takeMessage(message));
    EXPECT_EQ(message.mView, nullptr);
    EXPECT_EQ(message.mId, VM_SYSDEVICECHANGE);
    EXPECT_EQ(message.mParameter1, c.code);
    EXPECT_EQ(message.mParameter2, c.value);
  }
}

TEST(Hotplug, CardEventsLogTheirNumbers) {
  test::LogCapture log;
  KernelListener listener;
  listener.processInfo(("add" + kCardWhole).c_str());
  EXPECT_TRUE(log.contains("mSDAddCount=1"));
  EXPECT_TRUE(log.contains("HOTPLUG_ADD_MMC2"));
  EXPECT_TRUE(log.contains("sdcard insert mmc 10214000 1:1 block 1 1:0"));
  EXPECT_TRUE(log.contains("dbt=1"));
  // The add event also posted a message, which must not stay behind in the global queue.
  gMessageQueue.clear();
}

// Runs a listener below a private device root. In TearDown the listener stops before the queue is
// cleared, so that a late event does not land in the queue after the clear, and the base class
// takes down its root last.
class HotplugSocketTest : public test::DeviceRootTest {
 protected:
  void TearDown() override {
    listener.stop();
    gMessageQueue.clear();
    test::DeviceRootTest::TearDown();
  }

  bool sendUnix(const std::string& datagram) {
    const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = hostPath(KernelListener::kUeventSocketPath);
    // Copies the terminating null too. On Linux sun_path holds 108 bytes, so the device root and
    // the socket path together have to stay below that.
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    bool sent = false;
    // The listener creates the socket on its own thread: retry until it is there.
    for (int attempt = 0; attempt < 200 && !sent; ++attempt) {
      // A datagram goes out whole or not at all, so the comparison with the full size only tells
      // success from failure. The 200 attempts with 10 ms pauses give the listener about two
      // seconds to come up.
      sent = sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&address),
                    sizeof address) == static_cast<ssize_t>(datagram.size());
      if (!sent) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(fd);
    return sent;
  }

  KernelListener listener;
};

TEST_F(HotplugSocketTest, UnderADeviceRootUeventsArriveOnTheUnixSocket) {
  makeDir("/dev");
  test::LogCapture log;
  gMessageQueue.clear();
  listener.start();
  // Garbage and an overlong datagram are logged and dropped.
  ASSERT_TRUE(sendUnix(std::string("\xff\x01garbage", 9)));
  ASSERT_TRUE(sendUnix(std::string(6000, 'x')));
  // The explicit length keeps the embedded nulls, where a plain C string would end after h2w: 34
  // characters of header, a null, 14 of SWITCH_STATE=1, a null and the literal's own terminator
  // make 51.
  ASSERT_TRUE(sendUnix(std::string("change@/devices/virtual/switch/h2w\0SWITCH_STATE=1\0", 51)));
  Message message;
  ASSERT_TRUE(takeMessage(message, 3000));
  EXPECT_EQ(message.mId, VM_SYSDEVICECHANGE);
  EXPECT_EQ(message.mParameter1, DBT_CHANGE_HEADSET);
  // Three datagrams were sent but one message arrives, so the first two posted nothing.
  EXPECT_FALSE(takeMessage(message, 50));
  EXPECT_TRUE(log.contains("uevent of 6000 bytes cut to 4096"));
}

TEST_F(HotplugSocketTest, UnderADeviceRootUnicastNetlinkUeventsArrive) {
  makeDir("/dev");
  gMessageQueue.clear();
  listener.start();
  const int fd = socket(PF_NETLINK, SOCK_DGRAM, NETLINK_KOBJECT_UEVENT);
  if (fd < 0) GTEST_SKIP() << "no uevent netlink here";
  // An explicit port of its own: an automatic one could take the process id first.
  sockaddr_nl from{};
  from.nl_family = AF_NETLINK;
  // Linux process ids stay far below bit 30, so setting it gives a port that differs from the
  // process id the datagram is addressed to.
  from.nl_pid = static_cast<uint32_t>(getpid()) | 0x40000000u;
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0) << strerror(errno);
  sockaddr_nl to{};
  to.nl_family = AF_NETLINK;
  to.nl_pid = static_cast<uint32_t>(getpid());
  // 44 characters of header plus the null that ends it.
  const std::string datagram("change@/devices/virtual/android_usb/android0\0", 45);
  bool sent = false;
  int error = 0;
  for (int attempt = 0; attempt < 200 && !sent; ++attempt) {
    sent = sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
                  sizeof to) >= 0;
    // Saved at once, because the sleep and the close below may overwrite errno before it is
    // reported.
    error = errno;
    // ECONNREFUSED means that no socket is bound to the port yet, so another try can succeed. A
    // different error, such as a missing permission, would not go away by waiting, and the test is
    // skipped.
    if (!sent && error != ECONNREFUSED) break;
    if (!sent) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  close(fd);
  if (!sent) GTEST_SKIP() << "netlink unicast not allowed: " << strerror(error);
  Message message;
  ASSERT_TRUE(takeMessage(message, 3000));
  EXPECT_EQ(message.mParameter1, DBT_ANDROID_USB_CHANGE);
}

}  // namespace
}  // namespace zelio
