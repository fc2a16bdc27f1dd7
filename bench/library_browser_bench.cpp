// The library browser on a 20,000-track library: from the tap on a menu tile to the first
// frame of the all-tracks list, the album list and the album grid, and the frames per
// second of a fling in each, against the compositor's full frame (three full-screen
// textures) measured in the same run. Needs the device image (ZELIO_TEST_IMAGE) for the
// fonts and the resource file.

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "SurfaceEngine.h"
#include "party/DeviceRoot.h"
#include "party/Log.h"
#include "party/MessageQueue.h"
#include "party/Party.h"
#include "party/Session.h"
#include "party/Time.h"
#include "player/screens/mediaView.h"
#include "player/library/mediaprovider.h"
#include "player/playback/playlist.h"
#include "player/widgets/titleView.h"
#include "view/ListView.h"

namespace zelio {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int W = SurfaceEngine::kScreenWidth;
constexpr int H = SurfaceEngine::kScreenHeight;
constexpr int kTracks = 20000;

uint64_t gNowUs = 1'000'000'000;
// Every read is 50 ms later, so a fling's paced steps never wait: a frame's cost is measured.
uint64_t racingClock() { return gNowUs += 50'000; }

// A device root that borrows the image's fonts, tables and resource file, with a library of
// kTracks rows; false without an image.
bool prepare() {
  static const bool ready = [] {
    const char* image = std::getenv("ZELIO_TEST_IMAGE");
    if (image == nullptr) return false;
    const fs::path root = fs::temp_directory_path() / "zelio-browser-bench";
    fs::remove_all(root);
    for (const char* dir : {"dev/graphics", "system/zelio", "data", "mnt/firstsd"}) {
      fs::create_directories(root / dir);
    }
    for (const char* data : {"apps", "font", "cwidth", "codepage"}) {
      fs::create_directory_symlink(fs::path(image) / "system/zelio" / data,
                                   root / "system/zelio" / data);
    }
    std::ofstream(root / "dev/graphics/fb0", std::ios::binary)
        .seekp(2 * SurfaceEngine::kFrameBytes - 1)
        .put('\0');
    setDeviceRoot(root.string());
    gLog.addRule(LOG_WARNING, nullptr, nullptr);  // the lists log every query and draw
    if (gSessionLocal.initialize(nullptr) != 1 || gSessionLocal.setLangId(0) != 1) return false;
    if (gmediaprovider.initialize() != 0) return false;
    gmediaprovider.exec("begin", nullptr, nullptr);
    for (int i = 0; i < kTracks; ++i) {
      CursorItem item;
      const std::string n = std::to_string(i);
      const std::string artist = "Artist " + std::to_string(i % 400);
      const std::string album = "Album " + std::to_string(i % 2000);
      item.addItem("path", ("/mnt/firstsd/" + artist + "/" + album + "/" + n + ".flac").c_str());
      item.addItem("name", ("Track " + n + ".flac").c_str());
      item.addItem("name_key", ("track " + n + ".flac").c_str());
      item.addItem("title", ("Title " + n).c_str());
      item.addItem("title_key", ("title " + n).c_str());
      item.addItem("artist", artist.c_str());
      item.addItem("artist_key", artist.c_str());
      item.addItem("album", album.c_str());
      item.addItem("album_key", album.c_str());
      item.addItem("genre", ("Genre " + std::to_string(i % 40)).c_str());
      item.addItem("img_path", "(null)");
      item.addItem("coverimg_path", "(null)");
      item.addItem("md5", n.c_str());
      item.addItem("track", i % 12);
      gmediaprovider.insertCursorItem(item);
    }
    gmediaprovider.exec("commit", nullptr, nullptr);
    Time::setSource(racingClock);
    return true;
  }();
  return ready;
}

struct BrowserScene {
  Party party;
  std::unique_ptr<Playlist> list = std::make_unique<Playlist>();
  std::unique_ptr<MediaView> view;

  BrowserScene() { gPlaylist = list.get(); }
  ~BrowserScene() {
    view.reset();
    gPlaylist = nullptr;
    gMessageQueue.clear();
  }
  // What a tap on the menu tile does the first time, up to the frame on the screen.
  void open(void (MediaView::*renew)(), bool grid) {
    view.reset();
    gMessageQueue.clear();
    const Rect screen(0, 0, W, H);
    view = std::make_unique<MediaView>(L"Media", nullptr, &screen, VS_FULLSCREEN);
    view->onCreate();
    (view.get()->*renew)();
    if (grid) view->onNotify(view->mTitleView, 2, 0);  // the menu button: the cover grid
    party.screenRender();
  }
  void flingFrame() {
    ListView& rows = *view->mListView;
    if (!rows.isFlinging() && !rows.mCartoon.isExistGearshift()) {
      const bool nearEnd = rows.getZoneY() < -rows.getZoneCY() / 2;
      rows.cartoonRiffle(nearEnd ? 100 : -100);
    }
    rows.invalidateRect(nullptr);
    party.screenRender();
    benchmark::DoNotOptimize(gSurfaceEngine.getFrame());
  }
};

struct FullFrame {
  SurfaceEngine engine;
  SurfaceTexture layers[3];
  FullFrame() {
    const size_t pixels = static_cast<size_t>(W) * H;
    std::vector<uint32_t> data(pixels);
    for (size_t layer = 0; layer < 3; ++layer) {
      for (size_t i = 0; i < pixels; ++i) {
        const uint32_t alpha = layer == 0 ? 0xFF : static_cast<uint32_t>((i * 7 + layer * 50) & 0xFF);
        data[i] = (alpha << 24) | static_cast<uint32_t>(i * 2654435761u & 0x00FFFFFF);
      }
      layers[layer].create(W, H, data.data());
    }
  }
  void frame() {
    engine.clear();
    for (const SurfaceTexture& layer : layers) engine.drawTexture(layer, 0, 0, SE_MODE_BLEND);
    benchmark::DoNotOptimize(engine.getFrame());
  }
};

struct ListCase {
  void (MediaView::*renew)();
  bool grid;
};
constexpr ListCase kCases[] = {
    {&MediaView::renewMusicViewList, false},
    {&MediaView::renewALbumList, false},
    {&MediaView::renewALbumList, true},
};

// Tap to first frame, against one compositor full frame in the same run.
void BM_TapToFirstFrame(benchmark::State& state) {
  if (!prepare()) {
    state.SkipWithError("no device image: set ZELIO_TEST_IMAGE");
    return;
  }
  const ListCase& c = kCases[state.range(0)];
  BrowserScene scene;
  FullFrame reference;
  Clock::duration openTime{}, fullTime{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    scene.open(c.renew, c.grid);
    const auto t1 = Clock::now();
    reference.frame();
    openTime += t1 - t0;
    fullTime += Clock::now() - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ms"] = std::chrono::duration<double, std::milli>(openTime).count() / n;
  state.counters["rows"] = scene.view->mListView->getItemCount();
  state.counters["open/full_frame"] =
      std::chrono::duration<double>(openTime) / std::chrono::duration<double>(fullTime);
}
BENCHMARK(BM_TapToFirstFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Fling frames per second, against the compositor's full frames in the same run.
void BM_FlingFrames(benchmark::State& state) {
  if (!prepare()) {
    state.SkipWithError("no device image: set ZELIO_TEST_IMAGE");
    return;
  }
  const ListCase& c = kCases[state.range(0)];
  BrowserScene scene;
  scene.open(c.renew, c.grid);
  FullFrame reference;
  Clock::duration listTime{}, fullTime{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    scene.flingFrame();
    const auto t1 = Clock::now();
    reference.frame();
    listTime += t1 - t0;
    fullTime += Clock::now() - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["fling_fps"] = n / std::chrono::duration<double>(listTime).count();
  state.counters["full_frame_fps"] = n / std::chrono::duration<double>(fullTime).count();
  state.counters["fling/full_frame"] =
      std::chrono::duration<double>(fullTime) / std::chrono::duration<double>(listTime);
}
BENCHMARK(BM_FlingFrames)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelio
