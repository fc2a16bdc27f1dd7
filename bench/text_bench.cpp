// A screen of text drawn with the glyph cache against the same screen with the cache off
// (every glyph rendered by FreeType). Needs the device image's faces and width tables:
// run with ZELIO_TEST_IMAGE (or ZELIO_ROOT) naming a built image.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "canvas/Canvas.h"
#include "canvas/Font.h"
#include "canvas/FontCache.h"
#include "canvas/freetype/src/expansion/ft_ex_truetype/ft_ex_truetype.h"
#include "party/DeviceRoot.h"
#include "party/Session.h"

namespace {

using namespace zelio;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 480;
constexpr int kHeight = 800;

// Loads faces and tables once; false when the image is missing.
bool loadFonts() {
  static const bool loaded = [] {
    const char* image = std::getenv("ZELIO_TEST_IMAGE");
    if (!image) image = std::getenv("ZELIO_ROOT");
    if (!image) return false;
    setDeviceRoot(image);
    if (!ft_ex_TrueTypeInit(kFontFacePaths, kFontFaceCount)) return false;
    static std::vector<unsigned char> tables[kFontSizeCount];
    for (int i = 0; i < kFontSizeCount; ++i) {
      std::ifstream file(
          rootPath("/system/zelio/cwidth/cwidth" + std::to_string(kFontSizes[i]) + ".dat"),
          std::ios::binary);
      tables[i].assign(std::istreambuf_iterator<char>(file), {});
      if (tables[i].size() != size_t(kWidthTableBytes)) return false;
      gSessionLocal.mFontWidthBuffer[i] = tables[i].data();
    }
    return true;
  }();
  return loaded;
}

// A list screen: 16-pixel rows of titles in Latin and Chinese.
class Screen {
 public:
  Screen() : mPixels(size_t(kWidth) * kHeight, 0xff000000) {
    mBitmap.set(kWidth, kHeight, 32, mPixels.data());
    mCanvas.select(&mBitmap);
    mCanvas.mViewRect.set(0, 0, kWidth, kHeight);
    mFont.setSize(16);
    mCanvas.select(&mFont);
    mCanvas.setBkMode(TEXT_BK_TRANSPARENT);
    mCanvas.setTextColor(0xffffff);
  }
  void draw() {
    static const wchar_t* kRows[] = {
        L"01. Symphony No. 5 in C minor, Op. 67 - Allegro con brio",
        L"02. 月光奏鸣曲 第一乐章 - 贝多芬 钢琴独奏",
        L"03. The Well-Tempered Clavier, Book 1: Prelude in C major",
        L"04. 梁祝小提琴协奏曲 - 上海交响乐团 演奏版本",
    };
    mCanvas.clear(0xff000000);
    for (int row = 0; row < 40; ++row) {
      Rect rect(8, row * 20, kWidth - 8, row * 20 + 20);
      mCanvas.drawText(kRows[row % 4], -1, rect, TEXT_FORMAT_SINGLELINE | TEXT_FORMAT_END_ELLIPSIS);
    }
  }

 private:
  std::vector<uint32_t> mPixels;
  Bitmap mBitmap;
  Font mFont;
  Canvas mCanvas;
};

// Turns the cache off (a block too small for its header) for as long as it lives.
class CacheOff {
 public:
  CacheOff() : mSaved(gFontCache.mCache) { gFontCache.init(16, mTiny, sizeof mTiny); }
  ~CacheOff() { gFontCache.init(FontCache::kDefaultMaxFontSize, mSaved, FontCache::kDefaultBytes); }

 private:
  void* mSaved;
  alignas(8) unsigned char mTiny[64];
};

double secondsPerScreen(Screen& screen, int runs) {
  const auto start = Clock::now();
  for (int i = 0; i < runs; ++i) screen.draw();
  return std::chrono::duration<double>(Clock::now() - start).count() / runs;
}

void BM_TextScreenCached(benchmark::State& state) {
  if (!loadFonts()) {
    state.SkipWithError("no device image: set ZELIO_TEST_IMAGE");
    return;
  }
  Screen screen;
  double uncached;
  {
    CacheOff off;
    uncached = secondsPerScreen(screen, 5);
  }
  screen.draw();  // fills the cache
  const auto start = Clock::now();
  for (auto _ : state) screen.draw();
  const double cached = std::chrono::duration<double>(Clock::now() - start).count() /
                        double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["uncached_over_cached"] = uncached / cached;
}
BENCHMARK(BM_TextScreenCached)->Unit(benchmark::kMicrosecond);

void BM_TextScreenUncached(benchmark::State& state) {
  if (!loadFonts()) {
    state.SkipWithError("no device image: set ZELIO_TEST_IMAGE");
    return;
  }
  Screen screen;
  CacheOff off;
  for (auto _ : state) screen.draw();
}
BENCHMARK(BM_TextScreenUncached)->Unit(benchmark::kMicrosecond);

}  // namespace
