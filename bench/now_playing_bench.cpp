// Frame time of the now-playing screen while a track of the demo card plays: each frame is
// the screen's 500 ms timer step (the seek bar and the elapsed time move) and the render of
// the whole view stack into the frame buffer, measured in the same loop as the compositing
// floor (three full-screen textures composed, CompositorFloor.h). The player runs in-process
// on a copy of the device image (PlayerFixture.h), the demo card scanned into its library,
// the engine on the null sink.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "CompositorFloor.h"
#include "PlayerFixture.h"
#include "player/shell/Player.h"
#include "player/library/mediaprovider.h"
#include "player/screens/playingView.h"
#include "player/playback/playlist.h"

namespace zelio {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kPlayingTimer = 13;

// The player fixture outside a test: brought up once for the benchmark.
class NowPlayingScreen : public test::PlayerTest {
 public:
  void TestBody() override {}

  // The demo card scanned into the library and its first track playing on the
  // now-playing screen; false (with `error`) when something is missing.
  bool prepare(std::string& error) {
    const char* image = getenv("ZELIO_TEST_IMAGE");
    if (image == nullptr) {
      error = "ZELIO_TEST_IMAGE must name a device image (scripts/bench sets it)";
      return false;
    }
    const fs::path demo = fs::path(image) / "sim/cards/demo";
    if (!fs::is_directory(demo)) {
      error = "the image has no demo card";
      return false;
    }
    SetUp();
    setNote("system_language_id", 0);
    std::error_code copyError;
    fs::copy(demo, insertCard(2), fs::copy_options::recursive, copyError);
    if (copyError) {
      error = "the demo card could not be copied: " + copyError.message();
      return false;
    }
    start();
    if (!pumpUntilIdle()) {
      error = "the start-up did not settle";
      return false;
    }
    gmediaprovider.externVolumeScanner("/mnt/external_sd");
    ArrayMediaInfo tracks;
    const bool scanned = pumpUntil(
        [&tracks] {
          if (gmediaprovider.mediaCanStop()) return false;
          tracks.clear();
          gmediaprovider.queryMusicArray(" order by path", &tracks);
          return tracks.getCount() > 0;
        },
        60000);
    if (!scanned || gPlaylist == nullptr || gPlayer.mPlayingView == nullptr) {
      error = "the demo card was not scanned";
      return false;
    }
    gPlaylist->clearAllSong();
    gPlaylist->addArrayItem(tracks);
    gPlaylist->moveToPosition(0);
    gPlaylist->startPlay();
    gPlayer.showPlayingView();
    gPlayer.mPlayingView->ViewInit();
    gPlayer.mPlayingView->updateViewParameter();
    if (!pumpUntil([] { return gPlaylist->isPlaying(); }, 10000) || !pumpUntilIdle()) {
      error = "the first track does not play";
      return false;
    }
    return true;
  }

  void finish() { TearDown(); }
};

void BM_NowPlayingFrameVersusCompositing(benchmark::State& state) {
  NowPlayingScreen screen;
  std::string error;
  if (!screen.prepare(error)) {
    state.SkipWithError(error.c_str());
    screen.finish();
    return;
  }
  SurfaceEngine floorEngine;
  const bench::FloorScene scene;
  Clock::duration frameTime{}, floorTime{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    gPlayer.mPlayingView->onTimer(kPlayingTimer);
    gPlayer.screenRender();
    const auto t1 = Clock::now();
    bench::composeFloorFrame(floorEngine, scene);
    const auto t2 = Clock::now();
    frameTime += t1 - t0;
    floorTime += t2 - t1;
  }
  const double frames = static_cast<double>(state.iterations());
  const double frameMs = std::chrono::duration<double, std::milli>(frameTime).count() / frames;
  const double floorMs = std::chrono::duration<double, std::milli>(floorTime).count() / frames;
  state.counters["frame_ms"] = frameMs;
  state.counters["floor_ms"] = floorMs;
  state.counters["frame/floor"] = frameMs / floorMs;
  screen.finish();
}
BENCHMARK(BM_NowPlayingFrameVersusCompositing)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace zelio
