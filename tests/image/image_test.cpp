// Checks the device image built by the device_image fixture: its tree, the code page
// tables and the command stand-ins. The image itself is only read; whatever a case
// changes lives in a fresh device root.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "DeviceRootFixture.h"
#include "party/Charset.h"
#include "party/DeviceRoot.h"

namespace zelio {
namespace {

namespace fs = std::filesystem;

// Gives an empty string when the variable is unset. The fixtures assert on that, so a missing
// image fails the test at once.
std::string imagePath() {
  const char* image = std::getenv("ZELIO_TEST_IMAGE");
  return image ? image : "";
}

struct ShellResult {
  // The command's exit code, or -1 when the pipe could not be opened or the shell did not exit
  // normally.
  int status;
  std::string output;
};

// Runs `command` the way the player's shell does under a device root: only the image's
// system/bin on PATH, the root in ZELIO_ROOT. Standard error is folded into the output.
ShellResult runShell(const std::string& root, const std::string& command, pid_t playerPid = 0) {
  // env -i empties the environment, so the command sees just the variables named here, and env and
  // sh need absolute paths. The root, the image path and the command are wrapped in single quotes,
  // so none of them may contain one. A playerPid of 0 leaves ZELIO_PLAYER_PID out altogether.
  std::string line = "/usr/bin/env -i ZELIO_ROOT='" + root + "' PATH='" + imagePath() +
                     "/system/bin'" +
                     (playerPid ? " ZELIO_PLAYER_PID=" + std::to_string(playerPid) : "") +
                     " /bin/sh -c '" + command + "' 2>&1";
  ShellResult result{-1, ""};
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return result;
  char buffer[256];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  // The output is read to its end first, then pclose waits for the shell. It returns a wait
  // status, not an exit code: on Linux exit code 1 arrives as 256, and WEXITSTATUS turns it back
  // into 1.
  int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

class ImageTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the cases can rely on the image
  // folder being there.
  void SetUp() override {
    ASSERT_FALSE(imagePath().empty()) << "ZELIO_TEST_IMAGE is not set";
    ASSERT_TRUE(fs::is_directory(imagePath()));
  }
};

TEST_F(ImageTest, HasTheDeviceTree) {
  const fs::path image = imagePath();
  // The names have no leading slash because joining an absolute path with fs::path would replace
  // the image path and check the host's own folders.
  for (const char* folder :
       {"data", "mnt/firstsd", "mnt/external_sd", "mnt/usb_storage", "cache/recovery",
        "system/zelio/apps", "system/zelio/font", "system/zelio/cwidth", "system/zelio/codepage",
        "system/bin", "sys", "dev/graphics", "dev/block/platform/10214000.rksdmmc",
        "dev/block/platform/10218000.rksdmmc", "proc"}) {
    EXPECT_TRUE(fs::is_directory(image / folder)) << folder;
  }
  for (const char* fifo : {"dev/input/event0", "dev/input/event1"}) {
    EXPECT_TRUE(fs::is_fifo(image / fifo)) << fifo;
  }
  // access with X_OK asks whether this process may execute the tool, which mere existence would
  // not show.
  for (const char* tool : {"mount", "umount", "sync", "reboot", "busybox", "hifiEmpty"}) {
    EXPECT_EQ(access((image / "system/bin" / tool).c_str(), X_OK), 0) << tool;
  }
}

// Each table, and one character of it: a two-byte character where the code page has
// them, else a byte that stands for itself.
struct CodePageCase {
  const char* file;
  std::vector<unsigned char> bytes;
  wchar_t expected;
};

// gtest calls this to show a parameter in its messages. It finds the function through the type's
// namespace, so it has to stay beside CodePageCase.
void PrintTo(const CodePageCase& c, std::ostream* out) { *out << c.file; }

// ImageTest already derives from testing::Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second Test base.
class CodePageTest : public ImageTest, public ::testing::WithParamInterface<CodePageCase> {};

TEST_P(CodePageTest, TableHasTheFormatAndConverts) {
  const CodePageCase& c = GetParam();
  const std::string path = std::string("/system/zelio/codepage/") + c.file;
  // The path begins with a slash, so it is joined as a string; the fs::path operator would drop
  // the image path.
  EXPECT_EQ(fs::file_size(imagePath() + path), static_cast<uintmax_t>(Charset::kCodePageBytes));

  // Loaded the way the session loads it: by device path below the image as root.
  const std::string previousRoot = deviceRoot();
  // The device root is global. It is put back before the first ASSERT after the load, because an
  // ASSERT returns at once and would leave later tests working inside the image.
  setDeviceRoot(imagePath());
  std::vector<uint16_t> table(Charset::kCodePageEntries);
  int loaded = Charset::loadCodePageTable(path.c_str(), table.data());
  setDeviceRoot(previousRoot);
  ASSERT_EQ(loaded, 1);
  // The table is installed for a single conversion and removed before the results are checked, so
  // a failed check cannot leave it installed when the local vector is gone.
  Charset::setCodePageTable(table.data());
  wchar_t wide[4] = {};
  int count = Charset::multiByteToWideChar(0, reinterpret_cast<const char*>(c.bytes.data()),
                                           static_cast<int>(c.bytes.size()), wide, 4);
  Charset::setCodePageTable(nullptr);
  // Two bytes must become one character where the case is a pair: 0xC4 0xE3 in c_936.bin gives
  // 0x4F60. In the single-byte tables one byte gives one character.
  ASSERT_EQ(count, 1);
  EXPECT_EQ(static_cast<uint32_t>(wide[0]), static_cast<uint32_t>(c.expected));
}

// In the c_950.bin pair the second byte, 0x41, is also the ASCII letter A, so this case fails if
// the two bytes are converted separately.
INSTANTIATE_TEST_SUITE_P(Tables, CodePageTest,
                         ::testing::Values(CodePageCase{"c_936.bin", {0xC4, 0xE3}, 0x4F60},
                                           CodePageCase{"c_950.bin", {0xA7, 0x41}, 0x4F60},
                                           CodePageCase{"c_932.bin", {0x93, 0xFA}, 0x65E5},
                                           CodePageCase{"c_949_kr.bin", {0xC7, 0xD1}, 0xD55C},
                                           CodePageCase{"c_874_th.bin", {0x41}, 0x41},
                                           CodePageCase{"c_866_ru.bin", {0x80}, 0x80},
                                           CodePageCase{"c_850_la.bin", {0xE9}, 0xE9},
                                           CodePageCase{"c_860_pu.bin", {0x41}, 0x41},
                                           CodePageCase{"c_20280_it.bin", {0xC1}, 0xC1}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so the name
                           // is cut at the dot: "c_936.bin" becomes "c_936".
                           std::string name = info.param.file;
                           return name.substr(0, name.find('.'));
                         });

TEST_F(ImageTest, SingleByteTablesHoldNoLeadBytes) {
  for (const char* file :
       {"c_874_th.bin", "c_866_ru.bin", "c_850_la.bin", "c_860_pu.bin", "c_20280_it.bin"}) {
    std::vector<uint16_t> table(Charset::kCodePageEntries);
    std::ifstream in(imagePath() + "/system/zelio/codepage/" + file, std::ios::binary);
    // The file is read directly by its host path, without the loader. A file shorter than
    // kCodePageBytes makes the read fail.
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(table.data()), Charset::kCodePageBytes)) << file;
    // The first 256 entries belong to the single byte values. A lead byte mark in one of them
    // would make that byte swallow the one after it.
    for (int b = 0; b < 256; ++b) ASSERT_NE(table[b], Charset::kLeadByte) << file << " " << b;
  }
}

// The stand-ins run against a fresh root, never the image.
class StandInTest : public test::DeviceRootTest {
 protected:
  void SetUp() override {
    test::DeviceRootTest::SetUp();
    ASSERT_FALSE(imagePath().empty()) << "ZELIO_TEST_IMAGE is not set";
    for (const char* folder : {"/mnt/firstsd", "/mnt/external_sd", "/mnt/usb_storage", "/proc",
                               "/dev/block/platform/10214000.rksdmmc"}) {
      makeDir(folder);
    }
    // The mount table starts out empty, so the tests can compare its whole content.
    writeFile("/proc/mounts", "");
  }

  // Inserts card 1: the card folder linked at its block nodes.
  void insertCard(const std::string& card) {
    // Both links point at the card's folder on the host. create_symlink throws if the link exists
    // already, so a test can insert one card only.
    fs::create_symlink(card, hostPath("/dev/block/mmcblk1p1"));
    fs::create_symlink(card, hostPath("/dev/block/platform/10214000.rksdmmc/mmcblk1p1"));
  }
};

TEST_F(StandInTest, PowerOffKillsThePlayerAndRecordsIt) {
  pid_t player = fork();
  ASSERT_GE(player, 0);
  if (player == 0) {
    // The child plays the player. pause returns after a handled signal, so the loop keeps it
    // waiting until a signal ends it.
    for (;;) pause();
  }
  ShellResult result = runShell(root(), "sync; reboot -p", player);
  int status = 0;
  // Waits for the child to end and reaps it. This comes before the checks, since an ASSERT that
  // returned earlier would leave the child behind.
  pid_t waited = waitpid(player, &status, 0);
  if (waited != player || !WIFSIGNALED(status)) kill(player, SIGKILL);
  EXPECT_EQ(result.status, 0) << result.output;
  ASSERT_EQ(waited, player);
  // WTERMSIG has a meaning only for a process ended by a signal, so that is asserted first.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_EQ(readFile("/sim/power"), "poweroff");
}

TEST_F(StandInTest, PlainRebootRecordsReboot) {
  ShellResult result = runShell(root(), "reboot");
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(readFile("/sim/power"), "reboot");
}

TEST_F(StandInTest, MountAndUmountACardFolder) {
  test::TempDir card;
  // The unnamed stream is closed at the end of the statement, so the file is complete before the
  // card is mounted.
  std::ofstream(card.path() + "/01.flac") << "x";
  insertCard(card.path());

  ShellResult mounted =
      runShell(root(), "mount -o utf8=1 -t vfat /dev/block/mmcblk1p1 /mnt/firstsd");
  EXPECT_EQ(mounted.status, 0);
  EXPECT_EQ(mounted.output, "");
  // Mounting is imitated by turning the mount point into a symlink, which is how the card's file
  // becomes visible under /mnt/firstsd.
  EXPECT_TRUE(fs::is_symlink(hostPath("/mnt/firstsd")));
  EXPECT_TRUE(fs::exists(hostPath("/mnt/firstsd/01.flac")));
  // The line gives node, mount point, type and options. The utf8=1 passed to mount is not
  // recorded; the options read just "rw".
  EXPECT_EQ(readFile("/proc/mounts"), "/dev/block/mmcblk1p1 /mnt/firstsd vfat rw 0 0\n");

  // A second mount on the same folder must fail with exit code 1 and the usual busy message.
  ShellResult again = runShell(root(), "mount -t vfat /dev/block/mmcblk1p1 /mnt/firstsd");
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.output.find("Device or resource busy"), std::string::npos) << again.output;

  ShellResult unmounted = runShell(root(), "umount /mnt/firstsd");
  EXPECT_EQ(unmounted.status, 0) << unmounted.output;
  // After umount the link has to be a real, empty folder again, so that the next mount finds its
  // mount point.
  EXPECT_FALSE(fs::is_symlink(hostPath("/mnt/firstsd")));
  EXPECT_TRUE(fs::is_directory(hostPath("/mnt/firstsd")));
  EXPECT_TRUE(fs::is_empty(hostPath("/mnt/firstsd")));
  EXPECT_EQ(readFile("/proc/mounts"), "");
  EXPECT_TRUE(fs::exists(card.path() + "/01.flac"));  // the card keeps its files

  ShellResult twice = runShell(root(), "umount /mnt/firstsd");
  EXPECT_EQ(twice.status, 1);
  EXPECT_NE(twice.output.find("Invalid argument"), std::string::npos);
}

TEST_F(StandInTest, NodeThatIsNotACardGivesInvalidArgument) {
  writeFile("/dev/block/sda", "");  // a node that is no card folder
  // The first node is a plain file and the second does not exist. Both must give the same message.
  for (const char* node : {"/dev/block/sda", "/dev/block/mmcblk2p1"}) {
    std::string command = std::string("mount -t exfat ") + node + " /mnt/usb_storage";
    ShellResult result = runShell(root(), command);
    EXPECT_EQ(result.status, 1) << node;
    EXPECT_EQ(result.output, std::string("mount: mounting ") + node +
                                 " on /mnt/usb_storage failed: Invalid argument\n");
  }
  // A failed mount must change neither the mount point nor the mount table.
  EXPECT_FALSE(fs::is_symlink(hostPath("/mnt/usb_storage")));
  EXPECT_EQ(readFile("/proc/mounts"), "");
}

TEST_F(StandInTest, BusyboxResolvesDevicePathsBelowTheRoot) {
  writeFile("/data/.album_img/a.jpg", "x");
  writeFile("/data/keep", "y");
  // The copy runs only if the removal succeeded. /data/keep has to survive the removal, or there
  // would be nothing to copy.
  ShellResult result =
      runShell(root(), "busybox rm -rf /data/.album_img/ && busybox cp /data/keep /data/copy");
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_FALSE(fs::exists(hostPath("/data/.album_img")));
  EXPECT_EQ(readFile("/data/copy"), "y");
}

TEST_F(StandInTest, ImageBuildIsIdempotentAndKeepsAMountedCard) {
  // The inner quotes keep the shell from expanding the step pattern, so the script receives it as
  // written; it matches names that begin with "00-" or "10-". The command runs through std::system
  // in the test's own environment, not through runShell, whose PATH holds only the image's tools.
  const std::string script = std::string(ZELIO_SOURCE_DIR) + "/scripts/device-image";
  const std::string build = script + " " + root() + " --tools " + ZELIO_TOOLS_BIN +
                            " --steps \"[01]0-*\" >/dev/null 2>&1";
  ASSERT_EQ(std::system(build.c_str()), 0);
  // Kept to show that the second build leaves the same table content.
  const std::string table = readFile("/system/zelio/codepage/c_936.bin");
  {
    // The card's folder lives only inside this block, which ends before the last build.
    test::TempDir card;
    insertCard(card.path());
    ASSERT_EQ(runShell(root(), "mount /dev/block/mmcblk1p1 /mnt/firstsd").status, 0);

    ASSERT_EQ(std::system(build.c_str()), 0);
    EXPECT_TRUE(fs::is_symlink(hostPath("/mnt/firstsd")));
    EXPECT_TRUE(fs::is_fifo(hostPath("/dev/input/event0")));
    // The mount command named no type, and the table says vfat.
    EXPECT_EQ(readFile("/proc/mounts"), "/dev/block/mmcblk1p1 /mnt/firstsd vfat rw 0 0\n");
    EXPECT_EQ(readFile("/system/zelio/codepage/c_936.bin"), table);
  }
  // The card folder is gone, its mount point dangles: the build still succeeds.
  EXPECT_EQ(std::system(build.c_str()), 0);
  // is_symlink looks at the link itself, so it holds for a dangling link, where exists would be
  // false.
  EXPECT_TRUE(fs::is_symlink(hostPath("/mnt/firstsd")));
}

}  // namespace
}  // namespace zelio
