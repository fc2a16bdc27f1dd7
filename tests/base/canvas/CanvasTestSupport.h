#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "canvas/Canvas.h"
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

}  // namespace zelio::test
