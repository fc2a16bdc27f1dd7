// player-sim end to end: scripts drive sim-testapp through the input FIFOs, the session's
// threads, the message queue and the compositor into fb0, and the screenshots are decoded
// and checked pixel by pixel.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "SimulatorRun.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kBackground = 0x202020;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kYellow = 0xFFFF00;

using zelio::test::readPng;
using zelio::test::readText;
constexpr auto at = &zelio::test::pixelAt;

// Whether this process may send to another's uevent netlink port (CAP_NET_ADMIN, bit 12
// of the effective capabilities).
bool hasNetAdmin() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("CapEff:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> 12) & 1;
  }
  return false;
}

// One simulator run on a fresh copy of the device image.
class SimulatorTest : public zelio::test::SimulatorRunTest {
 protected:
  // Runs the script with sim-testapp (or `program`); returns player-sim's exit code.
  int run(const std::string& script, std::vector<std::string> program = {SIM_TESTAPP},
          bool headless = true) {
    return runProgram(script, program, headless);
  }
};

TEST_F(SimulatorTest, TouchesAndKeysReachTheScreen) {
  const int result = run(R"(# a tap, a drag, a tap in the top strip and a volume key
expect-log "testapp: ready"
tap 100 200
expect-log "touch up 100 200"
swipe 50 400 400 400 300
expect-log "touch up 400 400"
tap 240 20
expect-log "touch up 240 20"
key 114 100
expect-log "key 114 flags 1\\b"
expect-log "key 114 flags [0-9]*[02468]\\b"
settle
screenshot marks
quit
)");
  ASSERT_EQ(result, 0) << mOutput;
  const std::vector<uint32_t> pixels = shot("marks");
  struct Expected {
    int x, y;
    uint32_t colour;
    const char* what;
  };
  const Expected table[] = {
      {100, 200, kRed, "tap: the release covers the press"},
      {104, 204, kRed, "corner of the tap's 9 x 9 mark"},
      {106, 200, kBackground, "just outside the tap's mark"},
      {50, 400, kGreen, "start of the drag"},
      {400, 400, kRed, "end of the drag"},
      {240, 20, kRed, "tap in the top strip, delivered to the application"},
      {300, 600, kBackground, "untouched screen"},
      {10, 790, kYellow, "volume-down strip"},
      {470, 761, kYellow, "top row of the key strip"},
      {470, 759, kBackground, "above the key strip"},
  };
  for (const Expected& expected : table) {
    EXPECT_EQ(at(pixels, expected.x, expected.y), expected.colour) << expected.what;
  }
  // The drag's moves lie between its ends, in order along the line.
  int moves = 0;
  for (int x = 60; x < 392; ++x) moves += at(pixels, x, 400) == kBlue;
  EXPECT_GT(moves, 100);
  const std::string log = readText(logPath());
  EXPECT_NE(log.find("Open /dev/input/event0"), std::string::npos);
  EXPECT_NE(log.find("touch move"), std::string::npos);
}

// settle waits for the frame of a tap without knowing what the program logs.
TEST_F(SimulatorTest, SettleWaitsForTheNextStillScreen) {
  const int result = run(R"(expect-log "testapp: ready"
settle
tap 300 500
settle 200 3000
screenshot settled
)");
  ASSERT_EQ(result, 0) << mOutput;
  EXPECT_EQ(at(shot("settled"), 300, 500), kRed);

  // A screenshot cut short (the program killed while writing it) reads as empty: libpng's
  // error jump leaves nothing behind (the sanitizer's leak check runs over this).
  const std::string whole = mShots + "/settled.png";
  const std::string cut = mShots + "/cut.png";
  std::filesystem::copy_file(whole, cut);
  std::filesystem::resize_file(cut, std::filesystem::file_size(whole) / 2);
  int width = 0;
  int height = 0;
  EXPECT_TRUE(readPng(cut, width, height).empty());
}

TEST_F(SimulatorTest, BlankedScreenShowsDark) {
  const int result = run(R"(expect-log "testapp: ready"
tap 240 400
expect-log "drawn 2 marks"
key 161
expect-log "screen blank"
wait 300
screenshot blank
expect-file /dev/graphics/fb0.state "blank 1"
key 161
expect-log "screen on"
wait 300
screenshot unblanked
)");
  ASSERT_EQ(result, 0) << mOutput;
  const std::vector<uint32_t> blank = shot("blank");
  size_t lit = 0;
  for (uint32_t pixel : blank) lit += pixel != 0;
  EXPECT_EQ(lit, 0u);
  const std::vector<uint32_t> shown = shot("unblanked");
  EXPECT_EQ(at(shown, 240, 400), kRed);
  EXPECT_EQ(at(shown, 10, 10), kBackground);
}

TEST_F(SimulatorTest, HardwareChangesArriveAsDeviceChanges) {
  const std::string card1 = mTemp.path() + "/card1";
  const std::string card2 = mTemp.path() + "/card2";
  fs::create_directories(card1);
  fs::create_directories(card2);
  const std::string stick = mTemp.path() + "/stick";
  fs::create_directories(stick);
  const int result = run(R"(expect-log "testapp: ready"
card insert 1 )" + card1 +
                         R"(
expect-log "device change 1 0x101\\b"
card remove 1
expect-log "device change 2 0x101\\b"
card insert 2 )" + card2 +
                         R"(
expect-log "device change 1 0x202\\b"
headset 2
expect-log "device change 5 0x0"
expect-file /sys/class/switch/h2w/state ^2\b
usb connect
expect-log "device change 9 0x0"
expect-file /sys/class/android_usb/android0/state CONFIGURED
usb disconnect
expect-log "device change 9 0x0"
expect-file /sys/class/android_usb/android0/state ^DISCONNECTED
battery 42 charging
expect-log "device change 8 0x0"
expect-file /sys/class/power_supply/rk-bat/capacity ^42\b
expect-file /sys/class/power_supply/rk-bat/status ^Charging\b
uevent change@/devices/virtual/switch/h2w SWITCH_STATE=0
expect-log "device change 5 0x0"
usb-storage insert )" + stick +
                         R"(
expect-log "device change 6 0x0"
usb-audio attach
expect-log "device change 10 0x0"
expect-file /dev/snd/pcmC3D0p ""
usb-audio detach
expect-log "device change 11 0x0"
optical 1
expect-file /sys/class/codec/codec_spif ^1\b
uevent add@/devices/unknown/thing
wait 200
)");
  ASSERT_EQ(result, 0) << mOutput;
  // Card 1 is gone again; card 2 stays linked where the device manager looks for it.
  EXPECT_FALSE(fs::exists(fs::symlink_status(mRoot + "/dev/block/mmcblk1p1")));
  EXPECT_EQ(fs::read_symlink(mRoot + "/dev/block/mmcblk2p1"), fs::path(card2));
  EXPECT_EQ(fs::read_symlink(mRoot + "/dev/block/platform/10218000.rksdmmc/mmcblk2p1"),
            fs::path(card2));
  EXPECT_EQ(fs::read_symlink(mRoot + "/dev/block/sda"), fs::path(stick));
  EXPECT_FALSE(fs::exists(mRoot + "/dev/snd/pcmC3D0p"));
  // The unknown uevent reached the listener and was ignored.
  const std::string log = readText(logPath());
  EXPECT_NE(log.find("add@/devices/unknown/thing"), std::string::npos);
  EXPECT_EQ(log.find("device change 0"), std::string::npos);
}

// The XMOS bridge's playback node appears while the multiplexer is in the host mode.
TEST_F(SimulatorTest, BridgeNodeFollowsTheMultiplexer) {
  const int result = run(R"(expect-log "testapp: ready"
key 162
expect-log "usb mux 2"
expect-file /dev/snd/pcmC3D0p "" 3000
key 160
expect-log "usb mux 1"
wait 300
)");
  ASSERT_EQ(result, 0) << mOutput;
  EXPECT_FALSE(fs::exists(mRoot + "/dev/snd/pcmC3D0p"));
}

// A root too long for a unix socket address leaves netlink to the player's port.
TEST_F(SimulatorTest, LongRootGetsUeventsByNetlink) {
  if (!hasNetAdmin()) GTEST_SKIP() << "sending to a uevent netlink port needs CAP_NET_ADMIN";
  const std::string longRoot = mTemp.path() + "/" + std::string(110, 'r');
  fs::rename(mRoot, longRoot);
  mRoot = longRoot;
  const int result = run(R"(expect-log "testapp: ready"
headset 1
expect-log "device change 5 0x0"
)");
  ASSERT_EQ(result, 0) << mOutput;
  EXPECT_FALSE(fs::exists(mRoot + "/dev/uevent-sock"));
}

TEST_F(SimulatorTest, PowerKeyPowersOff) {
  const int result = run(R"(expect-log "testapp: ready"
key 116
expect-poweroff
expect-file /sim/power ^poweroff\b
)");
  EXPECT_EQ(result, 0) << mOutput;
  EXPECT_NE(mOutput.find("player-sim: powered off"), std::string::npos) << mOutput;
}

// After a power-off the device powers on again: the program starts anew on the same
// root, its log goes on in the same file, and the card stays in its slot unmounted.
TEST_F(SimulatorTest, RestartAfterPowerOff) {
  fs::create_directories(mRoot + "/sim/cards/spare");
  const int result = run(R"(expect-log "testapp: ready"
card insert 2 sim/cards/spare
expect-log "device change 1 0x202\\b"
key 116
expect-poweroff
restart
expect-log "testapp: ready" 10000
tap 30 40
expect-log "touch up 30 40"
key 116
expect-poweroff
)");
  EXPECT_EQ(result, 0) << mOutput;
  const std::string log = readText(logPath());
  size_t starts = 0;
  for (size_t at = log.find("testapp: ready"); at != std::string::npos;
       at = log.find("testapp: ready", at + 1)) {
    ++starts;
  }
  EXPECT_EQ(starts, 2u) << log;
  EXPECT_EQ(fs::read_symlink(mRoot + "/dev/block/mmcblk2p1"), fs::path(mRoot + "/sim/cards/spare"));
  EXPECT_FALSE(fs::exists(mRoot + "/sim/power") && readText(mRoot + "/sim/power") != "poweroff");
}

// Whether the process is gone (or a zombie nobody has reaped yet).
bool processGone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  const size_t close = text.rfind(')');
  return close == std::string::npos || text.substr(close + 2, 1) == "Z";
}

// player-sim killed outright (as when its window is destroyed under it) takes the program
// with it: the kernel ends the child whose parent died.
TEST_F(SimulatorTest, TheProgramEndsWithTheSimulatorWhateverKillsIt) {
  const std::string scriptPath = mTemp.path() + "/long.sim";
  std::ofstream(scriptPath) << "expect-log \"testapp: ready\"\nwait 600000\n";
  const std::string output = mTemp.path() + "/sim-output.txt";
  std::vector<std::string> command{PLAYER_SIM, "--root",     mRoot,    "--script",
                                   scriptPath, "--shots",    mShots,   "--log",
                                   logPath(),  "--headless", "--exec", SIM_TESTAPP};
  command = zelio::test::emulatedCommand(std::move(command));
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t simulator = -1;
  ASSERT_EQ(posix_spawn(&simulator, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The program's pid, from the line player-sim writes once it started it.
  pid_t program = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (program < 0 && std::chrono::steady_clock::now() < deadline) {
    const std::string text = readText(output);
    const size_t at = text.find("(pid ");
    if (at != std::string::npos && text.find(')', at) != std::string::npos) {
      program = static_cast<pid_t>(std::stol(text.substr(at + 5)));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ASSERT_GT(program, 0) << readText(output);
  ASSERT_FALSE(processGone(program));
  kill(simulator, SIGKILL);
  waitpid(simulator, nullptr, 0);
  while (!processGone(program) &&
         std::chrono::steady_clock::now() < deadline + std::chrono::seconds(60)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(processGone(program)) << "the program outlived player-sim";
  if (!processGone(program)) kill(program, SIGKILL);
}

TEST_F(SimulatorTest, WindowWithTheDummyVideoDriver) {
  const std::string windowShot = mTemp.path() + "/window.png";
  // The lowest backlight level shows the screen dimmed to 90 of 255 in the window.
  std::ofstream(mRoot + "/sys/devices/backlight.15/backlight/rk28_bl/brightness") << "30\n";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("PLAYER_SIM_WINDOW_PNG", windowShot.c_str(), 1);
  const int result = run(R"(expect-log "testapp: ready"
tap 10 700
key 115
expect-log "key 115 flags 1\\b"
wait 300
screenshot window
)",
                         {SIM_TESTAPP}, false);
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("PLAYER_SIM_WINDOW_PNG");
  ASSERT_EQ(result, 0) << mOutput;
  const std::vector<uint32_t> pixels = shot("window");
  EXPECT_EQ(at(pixels, 10, 700), kRed);
  EXPECT_EQ(at(pixels, 200, 780), 0x00FFFFu);
  // The window shows the dimmed screen on the left and the state panel's text on the
  // right; the screenshot above kept the frame's own colours.
  int width = 0;
  int height = 0;
  const std::vector<uint32_t> window = readPng(windowShot, width, height);
  ASSERT_FALSE(window.empty());
  EXPECT_GT(width, height * 3 / 4);
  size_t panelText = 0;
  size_t keyStrip = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t pixel = window[static_cast<size_t>(y) * width + x];
      if (x > width * 3 / 4) panelText += pixel == 0xDCDCDC;
      if (x < width / 2) keyStrip += pixel == 0x005A5A;
    }
  }
  EXPECT_GT(panelText, 100u);
  EXPECT_GT(keyStrip, 1000u);
}

struct FailingScript {
  const char* name;
  std::string script;
  std::vector<std::string> program;
  std::string message;  // what player-sim's output must hold
};

void PrintTo(const FailingScript& script, std::ostream* out) { *out << script.name; }

class FailingScriptTest : public SimulatorTest,
                          public ::testing::WithParamInterface<FailingScript> {};

TEST_P(FailingScriptTest, ExitsNonZeroNamingTheLine) {
  const FailingScript& param = GetParam();
  const std::vector<std::string> program =
      param.program.empty() ? std::vector<std::string>{SIM_TESTAPP} : param.program;
  EXPECT_EQ(run(param.script, program), 1) << mOutput;
  EXPECT_NE(mOutput.find(param.message), std::string::npos) << mOutput;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, FailingScriptTest,
    ::testing::Values(
        FailingScript{"LogNeverWritten",
                      "expect-log \"testapp: ready\"\nexpect-log nothing-like-this 300\n",
                      {},
                      "test.sim:2: \"expect-log nothing-like-this 300\" failed: no log line"},
        FailingScript{
            "FileNeverWritten", "wait 10\nexpect-file /sys/nothing yes 200\n", {}, "test.sim:2:"},
        FailingScript{"UnknownCommand",
                      "wait 10\n\n# comment\nfly 1 2\n",
                      {},
                      "test.sim:4: unknown command \"fly\""},
        FailingScript{"NotANumber", "tap 10 ten\n", {}, "test.sim:1: tap: \"ten\" is not a number"},
        FailingScript{"CardNotInserted",
                      "expect-log \"testapp: ready\"\ncard remove 2\n",
                      {},
                      "test.sim:2: \"card remove 2\" failed: card 2 is not inserted"},
        FailingScript{"ProgramEnds",
                      "wait 3000\n",
                      {"/bin/sh", "-c", "exit 3"},
                      "test.sim:1: \"wait 3000\" failed: the program ended (exit code 3)"},
        FailingScript{"UnexpectedPowerOff",
                      "expect-log \"testapp: ready\"\nkey 116\nwait 3000\n",
                      {},
                      "the program powered the device off unexpectedly"},
        FailingScript{"RestartWhileOn",
                      "expect-log \"testapp: ready\"\nrestart\n",
                      {},
                      "test.sim:2: \"restart\" failed: the device is still on"},
        FailingScript{"RestartWithoutExpectingThePowerOff",
                      "expect-log \"testapp: ready\"\nkey 116\nwait 2000\nrestart\n",
                      {},
                      "test.sim:4: \"restart\" failed: the power-off was not expected"},
        FailingScript{"InputAfterPowerOff",
                      "expect-log \"testapp: ready\"\nkey 116\nwait 3000\ntap 1 1\n",
                      {},
                      "test.sim:4: \"tap 1 1\" failed: the program powered the device off"}),
    [](const ::testing::TestParamInfo<FailingScript>& info) { return info.param.name; });

}  // namespace
