#pragma once

// Helpers of the tests that run a program in player-sim: start a command with its output in
// a file, read text files, decode the PNG screenshots, and a fixture that runs player-sim on
// a fresh copy of the device image. Header-only; the test links libpng and defines PLAYER_SIM
// as the path of player-sim.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DeviceRootFixture.h"
#include "Emulator.h"

#ifndef PLAYER_SIM
#error "PLAYER_SIM must name player-sim"
#endif

extern char** environ;

namespace zelio::test {

using ShotPixels = std::vector<uint32_t>;

// The size of the screen, and of player-sim's screenshots.
constexpr int kScreenWidth = 480;
constexpr int kScreenHeight = 800;

// The pixel at (x, y) of a screenshot of the screen's size.
inline uint32_t pixelAt(const ShotPixels& pixels, int x, int y) {
  return pixels[static_cast<size_t>(y) * kScreenWidth + x];
}

// libpng's reading with its error jump: nothing with a destructor lives in this frame, so a
// jump out of a libpng call skips none, and nothing written after setjmp is read after it.
// The buffers belong to the caller. False when the file is not an 8-bit RGB PNG or is cut.
inline bool readPngRows(png_structp png, png_infop info, FILE* file, ShotPixels* pixels,
                        std::vector<png_byte>* row, int* width, int* height) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_read_info(png, info);
  *width = static_cast<int>(png_get_image_width(png, info));
  *height = static_cast<int>(png_get_image_height(png, info));
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8) {
    return false;
  }
  row->resize(static_cast<size_t>(*width) * 3);
  pixels->resize(static_cast<size_t>(*width) * *height);
  for (int y = 0; y < *height; ++y) {
    png_read_row(png, row->data(), nullptr);
    for (int x = 0; x < *width; ++x) {
      (*pixels)[static_cast<size_t>(y) * *width + x] =
          ((*row)[x * 3] << 16) | ((*row)[x * 3 + 1] << 8) | (*row)[x * 3 + 2];
    }
  }
  return true;
}

// An 8-bit RGB PNG as 0xRRGGBB words, row by row; empty when it cannot be read.
inline ShotPixels readPng(const std::string& path, int& width, int& height) {
  struct Closer {
    void operator()(FILE* file) const { fclose(file); }
  };
  std::unique_ptr<FILE, Closer> file(fopen(path.c_str(), "rb"));
  if (!file) return {};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return {};
  png_infop info = png_create_info_struct(png);
  ShotPixels pixels;
  std::vector<png_byte> row;
  const bool read = info && readPngRows(png, info, file.get(), &pixels, &row, &width, &height);
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  return read ? pixels : ShotPixels{};
}

inline std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the command (no shell) with its standard output in `outputPath` and its standard
// error there too, or in `errorPath` when one is given; returns its exit code, 128 + the
// signal when it was killed, -1 when it could not start.
// `command` as it starts under an emulator: player-sim and the program it runs after
// --exec through it, when they are programs of this build (unchanged otherwise).
inline std::vector<std::string> emulatedCommand(std::vector<std::string> command) {
  for (size_t i = 1; i + 1 < command.size(); ++i) {
    if (command[i] != "--exec" || !needsEmulator(command[i + 1])) continue;
    const std::vector<std::string> emulator = emulatorCommand();
    command.insert(command.begin() + static_cast<std::ptrdiff_t>(i) + 1, emulator.begin(),
                   emulator.end());
    break;
  }
  return underEmulator(std::move(command));
}

inline int runCommand(std::vector<std::string> command, const std::string& outputPath,
                      const std::string& errorPath = "") {
  command = emulatedCommand(std::move(command));
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (errorPath.empty()) {
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  pid_t pid = -1;
  const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// One player-sim run on a fresh copy of the device image (ZELIO_TEST_IMAGE) in a temporary
// folder: the root, the screenshots and player-sim's files all lie in it.
class SimulatorRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* image = getenv("ZELIO_TEST_IMAGE");
    ASSERT_NE(image, nullptr) << "ZELIO_TEST_IMAGE is not set";
    mRoot = mTemp.path() + "/root";
    mShots = mTemp.path() + "/shots";
    ASSERT_EQ(runCommand({"/bin/cp", "-a", image, mRoot}, mTemp.path() + "/cp.txt"), 0);
  }

  // Runs the script in player-sim (headless unless told) with `program` after --exec;
  // returns player-sim's exit code and leaves its output in mOutput.
  int runProgram(const std::string& script, const std::vector<std::string>& program,
                 bool headless = true) {
    const std::string scriptPath = mTemp.path() + "/test.sim";
    std::ofstream(scriptPath) << script;
    std::vector<std::string> command{PLAYER_SIM, "--root", mRoot,   "--script", scriptPath,
                                     "--shots",  mShots,   "--log", logPath()};
    if (headless) command.emplace_back("--headless");
    command.emplace_back("--exec");
    command.insert(command.end(), program.begin(), program.end());
    const int result = runCommand(command, mTemp.path() + "/output.txt");
    mOutput = readText(mTemp.path() + "/output.txt");
    return result;
  }

  // Runs the script headless with `program` once it has logged `readyLine` and `settleMs`
  // more have passed; mOutput then holds player-sim's output followed by the program's log.
  int runWhenReady(const std::string& program, const std::string& readyLine, int settleMs,
                   const std::string& script) {
    const int result = runProgram("expect-log \"" + readyLine + "\" 30000\nwait " +
                                      std::to_string(settleMs) + "\n" + script,
                                  {program});
    mOutput += readText(logPath());
    return result;
  }

  // The program's log of the last run.
  std::string logPath() const { return mTemp.path() + "/program.log"; }

  // The screenshot's pixels (0xRRGGBB), checked for the screen's size; a screenshot that
  // cannot be read comes back filled with 0xDEADBEEF.
  ShotPixels shot(const std::string& name) {
    int width = 0;
    int height = 0;
    ShotPixels pixels = readPng(mShots + "/" + name + ".png", width, height);
    EXPECT_EQ(width, kScreenWidth) << name;
    EXPECT_EQ(height, kScreenHeight) << name;
    if (pixels.size() != static_cast<size_t>(kScreenWidth) * kScreenHeight) {
      pixels.assign(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0xDEADBEEF);
    }
    return pixels;
  }

  TempDir mTemp;
  std::string mRoot;
  std::string mShots;
  std::string mOutput;
};

}  // namespace zelio::test
