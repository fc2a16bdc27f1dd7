// Drawing resource images allocates no full-screen buffer per call. This program counts
// every large array allocation (operator new[] is replaced here, for this program only).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "CanvasTestSupport.h"
#include "DeviceRootFixture.h"
#include "canvas/Canvas.h"
#include "party/Resource.h"
#include "party/Session.h"

namespace {
// Atomic because the replaced operators serve the whole process, whichever thread asks for the
// array.
std::atomic<int> gLargeArrays{0};
// The limit is 1048576 bytes. The vectors in this test don't count, since their default allocator
// calls plain operator new and not the array form.
constexpr std::size_t kLarge = 1 << 20;
}  // namespace

void* operator new[](std::size_t bytes) {
  if (bytes >= kLarge) ++gLargeArrays;
  // A request for zero bytes must still give a non-null pointer, and malloc(0) may return null,
  // which would end in bad_alloc here. Asking for one byte avoids that.
  if (void* p = std::malloc(bytes ? bytes : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
  if (bytes >= kLarge) ++gLargeArrays;
  return std::malloc(bytes ? bytes : 1);
}
// Memory from the replaced operators comes from malloc, so each matching delete has to hand it to
// free.
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace zelio {
namespace {

class ImageBufferTest : public test::DeviceRootTest {};

TEST_F(ImageBufferTest, RepeatedImagesReuseOneBuffer) {
  const std::vector<uint32_t> image = {0x80FF0000, 0xFF00FF00, 0x00000000, 0xFF0000FF};
  writeFile("/system/zelio/apps/player.data", test::resourceFile(2, 2, image, L"t"));
  ASSERT_EQ(gSessionLocal.mResource.open("/system/zelio/apps/player.data"), 1);
  std::vector<uint32_t> pixels(16, 0xFF000000);
  // The stock bitmap is shared session state and is about to point at the local vector, so it is
  // copied here and put back before the vector goes away.
  const Bitmap saved = gSessionLocal.mStockGraphic.mBitmap;
  gSessionLocal.mStockGraphic.mBitmap.set(4, 4, 32, pixels.data());
  Canvas canvas;
  canvas.renew(nullptr);

  ASSERT_EQ(canvas.drawImageResource(1, 0, 0, true), 1);  // may allocate the buffer once
  const int afterFirst = gLargeArrays.load();
  for (int i = 0; i < 20; ++i) {
    // The position and the alpha flag both vary, so a buffer allocated by either drawing path, or
    // for a new offset, would raise the count.
    ASSERT_EQ(canvas.drawImageResource(1, i % 3, i % 2, i % 2 == 0), 1);
  }
  EXPECT_EQ(gLargeArrays.load(), afterFirst) << "a large buffer per image drawn";
  EXPECT_EQ(canvas.drawImageResource(1, 0, 0, false), 1);
  EXPECT_EQ(pixels[1], 0xFF00FF00u);

  gSessionLocal.mStockGraphic.mBitmap = saved;
  gSessionLocal.mResource.close();
}

}  // namespace
}  // namespace zelio
