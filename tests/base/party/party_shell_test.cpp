/*
 * Runs Party's static shell and mount calls with a real shell inside a temporary device root.
 * Small scripts placed in the image's system/bin stand in for device programs, and the cases judge
 * a command by its result, its captured text and the files it leaves below the root. The mount
 * cases replace mount with a script that logs each attempt, which shows the order in which file
 * systems are tried.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "DeviceRootFixture.h"
#include "party/CString.h"
#include "party/DeviceRoot.h"
#include "party/Party.h"

namespace zelio {
namespace {

class PartyShellTest : public test::DeviceRootTest {
 protected:
  void SetUp() override {
    DeviceRootTest::SetUp();
    makeDir("/system/bin");
    makeDir("/data");
  }

  // An executable stand-in in the image's system/bin.
  void writeTool(const std::string& name, const std::string& body) const {
    // The path is one inside the image; chmod is a plain system call and needs the host path.
    // Without the execute bit the shell could not run the script.
    const std::string path = "/system/bin/" + name;
    writeFile(path, "#!/bin/sh\n" + body);
    chmod(hostPath(path).c_str(), 0755);
  }
  // A mount that logs its file system type and answers from a table of outputs.
  void writeMount(const std::string& vfat, const std::string& exfat,
                  const std::string& ntfs) const {
    // The word naming a file system selects the answer and starts the log line. An empty answer
    // means success; other text goes to the error output with status 1. The log path relies on
    // ZELIO_ROOT being set by the caller. Answers are pasted between single quotes, so they must
    // not contain one.
    writeTool("mount",
              "for a in \"$@\"; do case \"$a\" in vfat|exfat|ntfs) t=$a;; esac; done\n"
              "echo \"$t $*\" >> \"$ZELIO_ROOT/data/mount.log\"\n"
              "case $t in\n"
              "  vfat) out='" +
                  vfat +
                  "';;\n"
                  "  exfat) out='" +
                  exfat +
                  "';;\n"
                  "  ntfs) out='" +
                  ntfs +
                  "';;\n"
                  "esac\n"
                  "[ -z \"$out\" ] && exit 0\n"
                  "echo \"$out\" >&2\n"
                  "exit 1\n");
  }
  // Also expects 0 from the call. A null text counts as empty, since a std::string must not be
  // built from a null pointer.
  std::string output(const char* command) const {
    CString text;
    EXPECT_EQ(Party::callShell(command, text), 0);
    return text.getString() != nullptr ? text.getString() : "";
  }
};

// The two answers differ only in the reason at the end: this one makes callMount try the next file
// system, the busy one makes it give up.
constexpr const char* kInvalid = "mount: mounting DEV on DIR failed: Invalid argument";
constexpr const char* kBusy = "mount: mounting DEV on DIR failed: Device or resource busy";

struct MountCase {
  const char* name;
  const char* vfat;
  const char* exfat;
  const char* ntfs;
  int result;
  const char* tried;  // file system types run, in order
};

class CallMountTest : public PartyShellTest, public ::testing::WithParamInterface<MountCase> {};

TEST_P(CallMountTest, TriesFileSystemsInTurn) {
  const MountCase& c = GetParam();
  writeMount(c.vfat, c.exfat, c.ntfs);
  EXPECT_EQ(Party::callMount("/dev/block/mmcblk1p1", "/mnt/firstsd"), c.result);
  std::string tried;
  std::string log = readFile("/data/mount.log");
  // Collects the first word of each log line. If the last line has no line break, end is npos,
  // substr takes the rest and start jumps to the end of the log.
  for (size_t start = 0; start < log.size();) {
    const size_t end = log.find('\n', start);
    const std::string line = log.substr(start, end - start);
    if (!tried.empty()) tried += ' ';
    tried += line.substr(0, line.find(' '));
    start = end == std::string::npos ? log.size() : end + 1;
  }
  EXPECT_EQ(tried, c.tried);
  EXPECT_NE(log.find("/dev/block/mmcblk1p1 /mnt/firstsd"), std::string::npos) << log;
}

// In "exfat" the first attempt is refused as invalid and the second succeeds, so ntfs is not run;
// in "busy" the first answer already ends the search with 0.
INSTANTIATE_TEST_SUITE_P(
    Outputs, CallMountTest,
    ::testing::Values(MountCase{"vfat", "", "", "", 1, "vfat"},
                      MountCase{"exfat", kInvalid, "", "", 1, "vfat exfat"},
                      MountCase{"ntfs", kInvalid, kInvalid, "", 1, "vfat exfat ntfs"},
                      MountCase{"none", kInvalid, kInvalid, kInvalid, 0, "vfat exfat ntfs"},
                      MountCase{"busy", kBusy, "", "", 0, "vfat"},
                      MountCase{"exfatOtherError", kInvalid, kBusy, "", 0, "vfat exfat"}),
    [](const ::testing::TestParamInfo<MountCase>& info) { return std::string(info.param.name); });

// The log holds the device name with its semicolon in one piece, so it reached mount as an
// argument and was not split into a second command.
TEST_F(PartyShellTest, MountArgumentsCannotAddCommands) {
  writeMount("", "", "");
  EXPECT_EQ(Party::callMount("/dev/block/sda; touch /data/owned", "/mnt/usb_storage"), 1);
  EXPECT_NE(access(hostPath("/data/owned").c_str(), F_OK), 0);
  EXPECT_NE(readFile("/data/mount.log").find("/dev/block/sda; touch /data/owned"),
            std::string::npos);
}

TEST_F(PartyShellTest, OutputIsCapturedAndCut) {
  EXPECT_EQ(output("echo hello; echo world"), "hello\nworld\n");
  EXPECT_EQ(output("true"), "");
  // Lines of 100 characters: the second one takes the total over 127 and is dropped.
  const std::string line(100, 'x');
  // Each line counts 101 characters with its line break; two would make 202.
  EXPECT_EQ(output(("for i in 1 2 3 4 5; do echo " + line + "; done").c_str()), line + "\n");
  // A longer line is read in pieces of 126 characters.
  const std::string longLine(300, 'y');
  // The first piece of 126 fits, the next would make 252. In the case after this one, eleven lines
  // of 11 characters give 121, and a twelfth would give 132.
  EXPECT_EQ(output(("echo " + longLine).c_str()), std::string(126, 'y'));
  // A command writing far more than is read still ends.
  EXPECT_EQ(output("i=0; while [ $i -lt 20000 ]; do echo zzzzzzzzzz; i=$((i+1)); done"),
            "zzzzzzzzzz\nzzzzzzzzzz\nzzzzzzzzzz\nzzzzzzzzzz\nzzzzzzzzzz\nzzzzzzzzzz\n"
            "zzzzzzzzzz\nzzzzzzzzzz\nzzzzzzzzzz\nzzzzzzzzzz\nzzzzzzzzzz\n");
}

// With a text to fill, the call returns 0 even though ls is not found; without one, the same
// failure gives -1. ZELIO_PLAYER_PID is the process id of the caller, not of the shell.
TEST_F(PartyShellTest, OnlyTheImageProgramsAreOnThePath) {
  writeTool("hello", "echo \"hi $1\"\n");
  EXPECT_EQ(output("hello there"), "hi there\n");
  EXPECT_NE(output("ls / 2>&1").find("not found"), std::string::npos);
  EXPECT_EQ(Party::callShell("ls /"), -1);
  EXPECT_EQ(output("echo $PATH"), root() + "/system/bin\n");
  EXPECT_EQ(output("echo $ZELIO_ROOT $ZELIO_PLAYER_PID"),
            root() + " " + std::to_string(getpid()) + "\n");
}

// Covers a target with and without a space before it, and one behind 2>&1, which is left as it is.
// The three lines in one file show that >> still appends.
TEST_F(PartyShellTest, RedirectionsToDevicePathsLandBelowTheRoot) {
  EXPECT_EQ(Party::callShell("echo 1 > /data/out.txt"), 0);
  EXPECT_EQ(Party::callShell("echo 2 >>/data/out.txt"), 0);
  EXPECT_EQ(Party::callShell("echo 3 2>&1 >> /data/out.txt"), 0);
  EXPECT_EQ(readFile("/data/out.txt"), "1\n2\n3\n");
  EXPECT_EQ(Party::callShell("echo gone > /dev/null"), 0);
  // Quoted text is not a redirection.
  EXPECT_EQ(output("echo 'a > /data/x' \"b >> /data/y\""), "a > /data/x b >> /data/y\n");
  EXPECT_NE(access(hostPath("/data/x").c_str(), F_OK), 0);
}

// Any failure becomes -1: the status 3 is not passed on, and a shell ended by a signal gives the
// same result.
TEST_F(PartyShellTest, ExitStatusDecidesTheResult) {
  EXPECT_EQ(Party::callShell("exit 0"), 0);
  EXPECT_EQ(Party::callShell("exit 3"), -1);
  EXPECT_EQ(Party::callShell("kill -9 $$"), -1);
  EXPECT_EQ(Party::callShell("echo 7 > /data/seven"), 0);
  EXPECT_EQ(readFile("/data/seven"), "7\n");
}

TEST_F(PartyShellTest, OnTheDeviceCommandsRunAsGiven) {
  const std::string previous = deviceRoot();
  setDeviceRoot("");
  // Already a full host path, because the command is not rewritten in this mode; ls is found here
  // too.
  const std::string target = hostPath("/data/direct.txt");
  const int status = Party::callShell(("echo direct > " + target + "; ls / > /dev/null").c_str());
  // Restored before the checks, so reading the file and the tear-down work with the fixture's root
  // again.
  setDeviceRoot(previous);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readFile("/data/direct.txt"), "direct\n");
}

}  // namespace
}  // namespace zelio
