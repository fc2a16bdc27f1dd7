#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "canvas/Canvas.h"
#include "party/Resource.h"
#include "party/Session.h"

namespace zelio::test {

// A canvas bound (through renew) to a fresh bitmap of its own, standing in for the
// session's stock bitmap for the length of a test.
class CanvasTest : public ::testing::Test {
 protected:
  void TearDown() override { gSessionLocal.mStockGraphic.mBitmap = mSavedStock; }

  void bind(int width, int height, uint32_t fill) {
    mWidth = width;
    mPixels.assign(size_t(width) * size_t(height), fill);
    gSessionLocal.mStockGraphic.mBitmap.set(width, height, 32, mPixels.data());
    mCanvas.renew(nullptr);
  }
  uint32_t& at(int x, int y) { return mPixels[size_t(y) * mWidth + x]; }
  const std::vector<uint32_t>& pixels() const { return mPixels; }

  Canvas mCanvas;
  std::vector<uint32_t> mPixels;
  int mWidth = 0;

 private:
  Bitmap mSavedStock = gSessionLocal.mStockGraphic.mBitmap;
};

// The bytes of a resource file holding image 1 (`width` x `height` `pixels`) and text 2
// (`text`, the same in all 14 languages).
inline std::string resourceFile(int width, int height, const std::vector<uint32_t>& pixels,
                                const std::wstring& text) {
  constexpr uint32_t kLanguages = 14;
  constexpr uint32_t kItems = 2 + kLanguages;
  std::string data;
  std::string items;
  auto put = [](std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  auto item = [&](uint32_t offset, uint32_t bytes, uint32_t type) {
    put(items, offset);
    put(items, bytes);
    put(items, type);
  };
  item(0, 0, 0);  // id 0: nothing
  item(0, 12 + uint32_t(pixels.size()) * 4, RESOURCE_ITEM_IMAGE);
  put(data, uint32_t(width));
  put(data, uint32_t(height));
  put(data, 32 << 16);  // type 0, depth 32
  for (uint32_t p : pixels) put(data, p);
  for (uint32_t language = 0; language < kLanguages; ++language) {
    item(uint32_t(data.size()), uint32_t(text.size()) * 4, RESOURCE_ITEM_TEXT);
    for (wchar_t c : text) put(data, uint32_t(c));
  }
  std::string file("ZRES", 4);
  const uint32_t itemTable = 32;
  const uint32_t dataStart = itemTable + kItems * 12;
  for (uint32_t v :
       {32u, kItems, dataStart + uint32_t(data.size()), itemTable, dataStart, 2u, kLanguages}) {
    put(file, v);
  }
  return file + items + data;
}

}  // namespace zelio::test
