// Frames of a 500-row list flinging over a full-screen background, every row's textures
// already cached, against the compositor's full frame (three full-screen textures, as in
// the compositor benchmark). The clock is driven so the fling's 41 ms pacing never waits:
// what is measured is the cost of a frame, not the pacing.

#include <benchmark/benchmark.h>

#include <chrono>
#include <malloc.h>
#include <cstdint>
#include <memory>
#include <vector>

#include "DeviceRootFixture.h"
#include "FloorRatio.h"
#include "SurfaceEngine.h"
#include "party/DeviceRoot.h"
#include "party/MessageQueue.h"
#include "party/Party.h"
#include "party/Time.h"
#include "canvas/Canvas.h"
#include "view/BaseAdapter.h"
#include "view/ListView.h"
#include "view/View.h"

namespace zelio {
namespace {

constexpr int W = SurfaceEngine::kScreenWidth;
constexpr int H = SurfaceEngine::kScreenHeight;
constexpr size_t kPixels = static_cast<size_t>(W) * H;
constexpr int kRows = 500;

uint64_t gNowUs = 0;
// Every read is 50 ms later: animation steps never wait for their interval.
uint64_t racingClock() { return gNowUs += 50'000; }

class Background : public View {
 public:
  Background() : View(nullptr, nullptr, nullptr, VS_FULLSCREEN) { View::onCreate(); }
  int onDraw() override {
    std::vector<uint32_t> pixels(kPixels, 0xFF203040u);
    mTexture.create(W, H, pixels.data());
    return 0;
  }
};

struct FlingScene {
  test::TempDir root;  // presenting writes the frame state below a device root
  Party party;
  std::unique_ptr<Background> background;
  std::unique_ptr<ListView> list;

  FlingScene() {
    setDeviceRoot(root.path());
    Time::setSource(racingClock);
    gMessageQueue.clear();
    background = std::make_unique<Background>();
    list = std::make_unique<ListView>(nullptr, background.get(), nullptr, LVS_LIST);
    list->onCreate();
    static wchar_t text[] = L"Track title with a long name";
    for (int i = 0; i < kRows; ++i) {
      ListViewItem item;
      item.mask = LVIF_TEXT | LVIF_PARAM;
      item.iItem = i;
      item.lParam = i;
      item.pszText = text;
      list->insertItem(item);
    }
    // Draw every row's texture once.
    party.screenRender();
    for (int y = 0; y > -list->getZoneCY(); y -= H) {
      list->setZoneY(y);
      party.screenRender();
    }
    list->setZoneY(-H);
  }
  ~FlingScene() {
    list.reset();
    background.reset();
    gMessageQueue.clear();
    Time::setSource(nullptr);
    setDeviceRoot("");
  }

  void frame() {
    if (!list->isFlinging() && !list->mCartoon.isExistGearshift()) {
      // Fling towards the far end, then back.
      const bool nearEnd = list->getZoneY() < -list->getZoneCY() / 2;
      list->cartoonRiffle(nearEnd ? 100 : -100);
      if (!list->isFlinging()) list->setZoneY(-H);
    }
    list->invalidateRect(nullptr);
    party.screenRender();
    benchmark::DoNotOptimize(gSurfaceEngine.getFrame());
  }
};

struct FullFrame {
  SurfaceEngine engine;
  SurfaceTexture layers[3];

  FullFrame() {
    std::vector<uint32_t> pixels(kPixels);
    for (size_t layer = 0; layer < 3; ++layer) {
      for (size_t i = 0; i < kPixels; ++i) {
        const uint32_t alpha =
            layer == 0 ? 0xFF : static_cast<uint32_t>((i * 7 + layer * 50) & 0xFF);
        pixels[i] = (alpha << 24) | static_cast<uint32_t>(i * 2654435761u & 0x00FFFFFF);
      }
      layers[layer].create(W, H, pixels.data());
    }
  }
  void frame() {
    engine.clear();
    for (const SurfaceTexture& layer : layers) engine.drawTexture(layer, 0, 0, SE_MODE_BLEND);
    benchmark::DoNotOptimize(engine.getFrame());
  }
};

void BM_FlingFrameOf500Rows(benchmark::State& state) {
  FlingScene scene;
  for (auto _ : state) scene.frame();
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FlingFrameOf500Rows)->Unit(benchmark::kMillisecond);

// Both in the same run: list frames per second, compositor full frames per second, and
// their ratio (1.0 = a fling frame costs as much as the compositor's full frame).
void BM_FlingVersusFullFrame(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  FlingScene scene;
  FullFrame reference;
  Clock::duration listTime{}, fullTime{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    scene.frame();
    const auto t1 = Clock::now();
    reference.frame();
    const auto t2 = Clock::now();
    listTime += t1 - t0;
    fullTime += t2 - t1;
  }
  const double frames = static_cast<double>(state.iterations());
  const double listSeconds = std::chrono::duration<double>(listTime).count();
  const double fullSeconds = std::chrono::duration<double>(fullTime).count();
  state.counters["list_fps"] = frames / listSeconds;
  state.counters["full_frame_fps"] = frames / fullSeconds;
  state.counters["list/full_frame"] = fullSeconds / listSeconds;
}
BENCHMARK(BM_FlingVersusFullFrame)->Unit(benchmark::kMillisecond);

// Filling a list with N rows painted by an adapter (as the library lists fill theirs: one
// row per item, only its index and kind in it) and composing its first frame, against the
// same frame composed again; `rows_kb` is what the rows hold of the heap while shown.
class CountingAdapter : public BaseAdapter {
 public:
  void PaintView(Canvas& canvas, ListViewItem& item, int, int) override {
    canvas.clear(0xFF000000u | static_cast<uint32_t>(item.iItem));
  }
  void getview(Rect&, int, int) override {}
  int getCount() override { return 0; }
};

double heapKb() { return static_cast<double>(mallinfo2().uordblks) / 1024.0; }

void BM_FillAdapterRows(benchmark::State& state) {
  test::TempDir root;
  setDeviceRoot(root.path());
  gMessageQueue.clear();
  Party party;
  Background background;
  CountingAdapter adapter;
  const int rows = static_cast<int>(state.range(0));
  std::vector<double> fills, floors;
  double rowsKb = 0;
  for (auto _ : state) {
    const double before = heapKb();
    const auto t0 = std::chrono::steady_clock::now();
    auto list = std::make_unique<ListView>(nullptr, &background, nullptr, LVS_LIST);
    list->onCreate();
    list->setAdapter(&adapter);
    for (int i = 0; i < rows; ++i) {
      ListViewItem item;
      item.mask = LVIF_ADAPTER;
      item.iItem = i;
      item.lParam = 0;
      item.paramType = 1;
      list->insertItem(item);
    }
    party.screenRender();
    const auto t1 = std::chrono::steady_clock::now();
    rowsKb = heapKb() - before;
    list->invalidateRect(nullptr);
    party.screenRender();
    const auto t2 = std::chrono::steady_clock::now();
    fills.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    floors.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  state.counters["fill_ms"] = bench::median(fills);
  state.counters["floor_ms"] = bench::median(floors);
  state.counters["rows_kb"] = rowsKb;
  gMessageQueue.clear();
  setDeviceRoot("");
}
BENCHMARK(BM_FillAdapterRows)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelio
