// One full frame of a typical screen: an opaque full-screen background, a translucent
// status bar, a title bar, seven list rows and a hidden topmost volume view, composed
// through the z-order list. Measured once with every texture cached (an invalidation
// elsewhere) and once with every view drawing its texture again.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "DeviceRootFixture.h"
#include "SurfaceEngine.h"
#include "canvas/Brush.h"
#include "canvas/Canvas.h"
#include "party/DeviceRoot.h"
#include "party/Party.h"
#include "party/Session.h"
#include "view/View.h"

namespace zelio {
namespace {

class FilledView : public View {
 public:
  FilledView(View* parent, const Rect* rect, uint32_t style, COLORREF background, COLORREF mark)
      : View(nullptr, parent, rect, style), mBackground(background), mMark(mark) {}

  int onDraw() override {
    Bitmap* bitmap = mSurfaceEngine->getDrawBitmap(width(), height());
    mCanvas.select(bitmap);
    mCanvas.mViewRect.set(0, 0, width(), height());
    mCanvas.clear(mBackground);
    Rect mark(8, 8, width() / 3, height() - 8);
    Brush brush;
    brush.set(0, mMark, 0);
    mCanvas.fillRect(mark, brush);
    mCanvas.frameRect(mark, brush);
    mTexture.create(*bitmap);
    return 0;
  }

 private:
  COLORREF mBackground;
  COLORREF mMark;
};

struct Stack {
  test::TempDir root;  // presenting writes the frame state below a device root, never the host's
  Party party;
  std::vector<std::unique_ptr<View>> views;

  Stack() {
    setDeviceRoot(root.path());
    auto* screen = add(nullptr, nullptr, VS_FULLSCREEN, 0xFF203040, 0xFF405060);
    const Rect status(0, 0, 480, 56);
    add(screen, &status, 0, 0xB0000000, 0xFFFFFFFF);
    const Rect title(0, 56, 480, 136);
    add(screen, &title, 0, 0xFF101010, 0xFFE0E0E0);
    for (int row = 0; row < 7; ++row) {
      const Rect line(0, 136 + row * 94, 480, 230 + row * 94);
      add(screen, &line, 0, 0x40FFFFFF, 0xFF80C0FF);
    }
    const Rect volume(40, 300, 440, 420);
    add(nullptr, &volume, VS_TOPMOST, 0xE0000000, 0xFFFFFFFF)->mShowState = VIEW_SHOW_HIDE;
    party.screenRender();  // every texture drawn once
  }
  ~Stack() {
    views.clear();
    setDeviceRoot("");
  }

  View* add(View* parent, const Rect* rect, uint32_t style, COLORREF background, COLORREF mark) {
    views.push_back(std::make_unique<FilledView>(parent, rect, style, background, mark));
    return views.back().get();
  }
};

void BM_FrameWithCachedTextures(benchmark::State& state) {
  Stack stack;
  for (auto _ : state) {
    stack.party.screenRender();
    benchmark::DoNotOptimize(gSurfaceEngine.getFrame());
  }
}
BENCHMARK(BM_FrameWithCachedTextures)->Unit(benchmark::kMillisecond);

void BM_FrameRedrawingEveryView(benchmark::State& state) {
  Stack stack;
  for (auto _ : state) {
    for (auto& view : stack.views) view->invalidateRect(nullptr);
    stack.party.screenRender();
    benchmark::DoNotOptimize(gSurfaceEngine.getFrame());
  }
}
BENCHMARK(BM_FrameRedrawingEveryView)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelio
