// Start-up speed of the player: from spawning the process to its first presented frame
// (dev/graphics/fb0.state, removed before the spawn, names frame 1 or later), on a device image that was never run
// (cold: the databases and notes are made on the way) and on the same image started again
// (warm). The floor is the framework's own start to its first frame: sim-testapp, a
// program on the same session, surface engine and resource file, cold on a fresh image.
// Each figure is the median of several starts; the ratios divide by the floor.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "DeviceRootFixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kStarts = 5;
// The start-up sequence's fixed waits: half a second between muting the codec and running
// the firmware's helper, and the 100 ms the device manager gives the storage mode. What
// is left of a start is the program's own cost (own_cold_ms, own_warm_ms).
constexpr double kFixedWaitsMs = 600;
constexpr auto kFrameTimeout = std::chrono::seconds(30);

// Whether the compositor has presented a frame: the state file (written by rename, so
// always whole) reads "frame N ..." with N at least 1.
bool framePresented(const std::string& statePath) {
  std::ifstream in(statePath);
  std::string word;
  unsigned frame = 0;
  return in >> word >> frame && word == "frame" && frame >= 1;
}

// A fresh copy of the image (FIFOs and links included, which std::filesystem cannot copy).
bool copyImage(const std::string& image, const std::string& root) {
  std::error_code error;
  fs::remove_all(root, error);
  std::string cp = "/bin/cp", flags = "-a", from = image, to = root;
  char* argv[] = {cp.data(), flags.data(), from.data(), to.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Starts `program` on `root`, waits for its first presented frame and kills it; the
// milliseconds from the spawn to the frame, or -1.
double startToFirstFrame(const std::string& program, const std::string& root) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (strncmp(*entry, "ZELIO_ROOT=", 11) != 0 && strncmp(*entry, "ZELIO_AUDIO_SINK=", 17) != 0)
      env.emplace_back(*entry);
  }
  env.push_back("ZELIO_ROOT=" + root);
  env.push_back("ZELIO_AUDIO_SINK=null");
  std::vector<char*> envp;
  for (std::string& item : env) envp.push_back(item.data());
  envp.push_back(nullptr);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (root + "/sim/bench.log").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string statePath = root + "/dev/graphics/fb0.state";
  std::error_code ignored;
  fs::remove(statePath, ignored);
  pid_t pid = -1;
  const auto start = Clock::now();
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  double ms = -1;
  while (Clock::now() - start < kFrameTimeout) {
    if (framePresented(statePath)) {
      ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      break;
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return -1;  // ended without a frame
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  return ms;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

void BM_PlayerStartToFirstFrame(benchmark::State& state) {
  const char* image = getenv("ZELIO_TEST_IMAGE");
  if (image == nullptr) {
    state.SkipWithError("ZELIO_TEST_IMAGE must name a device image (scripts/bench sets it)");
    return;
  }
  zelio::test::TempDir temp;
  const std::string root = temp.path() + "/root";
  std::vector<double> floor, cold, warm;
  for (auto _ : state) {
    for (int i = 0; i < kStarts; ++i) {
      if (!copyImage(image, root)) {
        state.SkipWithError("the image could not be copied");
        return;
      }
      floor.push_back(startToFirstFrame(SIM_TESTAPP, root));
      if (!copyImage(image, root)) {
        state.SkipWithError("the image could not be copied");
        return;
      }
      cold.push_back(startToFirstFrame(ZELIO_PLAYER, root));
      warm.push_back(startToFirstFrame(ZELIO_PLAYER, root));
    }
  }
  const std::pair<const char*, const std::vector<double>*> runs[] = {
      {"sim-testapp", &floor}, {"the player (cold)", &cold}, {"the player (warm)", &warm}};
  for (const auto& [name, figures] : runs) {
    if (std::find(figures->begin(), figures->end(), -1.0) != figures->end()) {
      state.SkipWithError((std::string(name) + " presented no frame within 30 s").c_str());
      return;
    }
  }
  const double floorMs = median(floor);
  state.counters["floor_ms"] = floorMs;
  state.counters["cold_ms"] = median(cold);
  state.counters["warm_ms"] = median(warm);
  state.counters["own_cold_ms"] = median(cold) - kFixedWaitsMs;
  state.counters["own_warm_ms"] = median(warm) - kFixedWaitsMs;
  state.counters["cold/floor"] = median(cold) / floorMs;
  state.counters["warm/floor"] = median(warm) / floorMs;
}
BENCHMARK(BM_PlayerStartToFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
