// Block transfers with raster operations, and the image drawing built on them.

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "canvas/Canvas.h"
#include "canvas/CanvasPixel.h"
#include "party/Resource.h"
#include "party/Session.h"

namespace zelio {

namespace {

using pixel::halfColor;

void copyRow(uint32_t* d, const uint32_t* s, int n) { std::memmove(d, s, size_t(n) * 4); }

void halfBlendRow(uint32_t* d, const uint32_t* s, int n) {
  // d - d/2 is d/2 plus the lowest bit; with s/2 added no byte can carry.
  for (int i = 0; i < n; ++i) {
    const uint32_t dv = d[i];
    d[i] = (dv & 0xFF000000) | (halfColor(dv) + (dv & 0x00010101) + halfColor(s[i]));
  }
}

void dimCopyRow(uint32_t* d, const uint32_t* s, int n) {
  for (int i = 0; i < n; ++i) d[i] = (s[i] & 0xFF000000) | halfColor(s[i]);
}

// Clips the block (x, y, width, height) to the canvas clip and transfers its visible
// part from `pixels` (row stride `stride`) with `rop`. 0 when nothing is visible.
int blitClipped(const Canvas& canvas, const uint32_t* pixels, int stride, int x, int y, int width,
                int height, unsigned long rop) {
  Bitmap* bitmap = canvas.mBitmap;
  if (!bitmap || !bitmap->getBits() || bitmap->getBitsPerPixel() != 32) return 0;
  Rect clip;
  if (!canvas.getClipRect(clip)) return 0;
  Rect block;
  block.setEx(x, y, width, height);
  if (!block.intersect(clip)) return 0;
  bitBlt_32(bitmap->getBits(), bitmap->getWidth(), block.left, block.top, block.width(),
            block.height(), const_cast<uint32_t*>(pixels), stride, block.left - x, block.top - y,
            rop, 0, nullptr);
  return 1;
}

}  // namespace

int bitBlt_32(void* pDestBits, int iDestWidth, int nXDest, int nYDest, int nWidth, int nHeight,
              void* pSrcBits, int iSrcWidth, int nXSrc, int nYSrc, unsigned long dwRop,
              unsigned long dwAlpha, Region* region) {
  if (!pDestBits || !pSrcBits || nWidth <= 0 || nHeight <= 0) return 1;
  auto* dest = static_cast<uint32_t*>(pDestBits) + std::ptrdiff_t(nYDest) * iDestWidth + nXDest;
  auto* src = static_cast<const uint32_t*>(pSrcBits) + std::ptrdiff_t(nYSrc) * iSrcWidth + nXSrc;
  const uint32_t alpha = static_cast<uint32_t>(dwAlpha > 255 ? 255 : dwAlpha);
  const pixel::RowKernels& kernels = pixel::activeRowKernels();
  for (int row = 0; row < nHeight; ++row) {
    uint32_t* d = dest + std::ptrdiff_t(row) * iDestWidth;
    const uint32_t* s = src + std::ptrdiff_t(row) * iSrcWidth;
    switch (dwRop) {
      case RASTER_COPY:
        copyRow(d, s, nWidth);
        break;
      case RASTER_CONST_ALPHA:
        kernels.constAlpha(d, s, nWidth, alpha);
        break;
      case RASTER_HALF_BLEND:
        halfBlendRow(d, s, nWidth);
        break;
      case RASTER_SRC_ALPHA:
        kernels.srcAlpha(d, s, nWidth);
        break;
      case RASTER_SRC_ALPHA_DIM:
        kernels.srcAlphaDim(d, s, nWidth);
        break;
      case RASTER_DIM_COPY:
        dimCopyRow(d, s, nWidth);
        break;
      case RASTER_ALPHA_OVER:
        kernels.alphaOver(d, s, nWidth);
        break;
      default:
        return 1;
    }
  }
  return 1;
}

namespace {

// The buffer resource images are loaded into before drawing: allocated on a thread's first
// image and kept, so drawing an image costs no allocation. Canvases draw on the render
// thread only; one buffer per drawing thread keeps any other caller apart from it.
unsigned char* imageBuffer() {
  thread_local std::unique_ptr<unsigned char[]> buffer;
  if (!buffer) buffer.reset(new (std::nothrow) unsigned char[kImageBufferBytes]);
  return buffer.get();
}

}  // namespace

int Canvas::drawImageResource(int id, int x, int y, bool alpha) {
  if (id <= 0) return 0;
  unsigned char* buffer = imageBuffer();
  if (!buffer) return 0;
  RESOURCEIMAGE_HEADER header{};
  if (gSessionLocal.mResource.loatBitmap(id, &header, buffer, kImageBufferBytes) <= 0) {
    return 0;
  }
  return blitClipped(*this, reinterpret_cast<const uint32_t*>(buffer), header.m_iWidth, x, y,
                     header.m_iWidth, header.m_iHeight, alpha ? RASTER_ALPHA_OVER : RASTER_COPY);
}

int Canvas::drawBitmap(int* pixels, int x, int y, int width, int height, bool unused) {
  if (!pixels) return 0;
  blitClipped(*this, reinterpret_cast<const uint32_t*>(pixels), width, x, y, width, height,
              RASTER_ALPHA_OVER);
  return 1;
}

int Canvas::genTextureFromResource(SurfaceTexture& texture, int id) {
  if (id <= 0) return 0;
  Bitmap* scratch =
      gSurfaceEngine.getDrawBitmap(SurfaceEngine::kScreenWidth, SurfaceEngine::kScreenHeight);
  if (!scratch || !scratch->getBits()) return 0;
  RESOURCEIMAGE_HEADER header{};
  if (gSessionLocal.mResource.loatBitmap(id, &header, scratch->getBits(),
                                         SurfaceEngine::kDrawBufferBytes) <= 0) {
    return 0;
  }
  texture.destory();
  texture.create(header.m_iWidth, header.m_iHeight, scratch->getBits());
  return 1;
}

}  // namespace zelio
