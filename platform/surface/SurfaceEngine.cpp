/*
 * Composes textures into a frame held in memory and presents it by writing whole frames
 * alternately to the two halves of the framebuffer. Textures own 32-bit pixels and remember
 * whether all of them are opaque, which lets drawing copy rows instead of blending them. Clearing
 * only records a colour, so code that touches the frame must settle it first or replace every
 * pixel. Presenting needs a successful initialize() to reach the device; without one, swapBuffer()
 * still advances its counters.
 */
#include "SurfaceEngine.h"

#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Blend.h"
#include "android/log.h"
#include "core/DeviceRoot.h"

namespace zelio {

SurfaceEngine gSurfaceEngine;

namespace {

constexpr const char* kFbPath = "/dev/graphics/fb0";
constexpr const char* kStatePath = "/dev/graphics/fb0.state";
// The compositing library writes its own lines to the Android log, as a platform library does.
constexpr const char* kLogTag = "ZelioSurface";

// Out-of-range components are clamped, and adding 0.5 rounds to nearest: 0.5 becomes 127.5 + 0.5 =
// 128.
uint8_t toByte(float component) {
  const float clamped = std::clamp(component, 0.0f, 1.0f);
  return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

// Continues after short writes and retries when a signal interrupts. A return of 0 counts as
// failure, so the loop can't spin without progress. pwrite takes the offset explicitly and leaves
// the descriptor's file position alone.
bool writeAll(int fd, const void* data, size_t bytes, off_t offset) {
  const auto* p = static_cast<const char*>(data);
  while (bytes > 0) {
    const ssize_t n = pwrite(fd, p, bytes, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    bytes -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

}  // namespace

// --- SurfaceTexture ---

SurfaceTexture::SurfaceTexture(SurfaceTexture&& other) noexcept { takeOver(other); }

// Assigning from a named texture moves as well: the right-hand side is left empty, not copied.
SurfaceTexture& SurfaceTexture::operator=(SurfaceTexture& other) noexcept {
  if (&other != this) takeOver(other);
  return *this;
}

SurfaceTexture& SurfaceTexture::operator=(SurfaceTexture&& other) noexcept {
  if (&other != this) takeOver(other);
  return *this;
}

void SurfaceTexture::takeOver(SurfaceTexture& other) noexcept {
  mWidth = other.mWidth;
  mHeight = other.mHeight;
  mOpaque = other.mOpaque;
  mPixels = std::move(other.mPixels);
  // A moved-from vector has no guaranteed content, so it is cleared to agree with the zero size
  // set next.
  other.mPixels.clear();
  other.mWidth = other.mHeight = 0;
  other.mOpaque = false;
}

// Only 32-bit bitmaps are accepted; another depth drops the texture's previous content and returns
// 0.
int SurfaceTexture::create(const Bitmap& bitmap) {
  if (bitmap.getBitsPerPixel() != 32) {
    destory();
    return 0;
  }
  return create(bitmap.getWidth(), bitmap.getHeight(), bitmap.getBits());
}

// Returns 1 on success, or 0 with the texture emptied. The pixels are read as width * height
// consecutive 32-bit values, so rows must have no padding.
int SurfaceTexture::create(int width, int height, const void* bits) {
  if (!bits || width <= 0 || height <= 0) {
    destory();
    return 0;
  }
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  mPixels.resize(count);  // keeps the storage when the size repeats (every redraw)
  mWidth = width;
  mHeight = height;
  mOpaque = blend::copyAndCheckOpaque(mPixels.data(), static_cast<const uint32_t*>(bits), count);
  return 1;
}

void SurfaceTexture::destory() {
  mPixels.clear();
  // clear() alone would keep the capacity; this asks the vector to give the memory back.
  mPixels.shrink_to_fit();
  mWidth = mHeight = 0;
  mOpaque = false;
}

// --- SurfaceEngine ---

SurfaceEngine::SurfaceEngine()
    : mFrame(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0xFF000000u),
      mDrawBuffer((kDrawBufferBytes + 3) / 4, 0u) {}

SurfaceEngine::~SurfaceEngine() {
  if (mFbFd >= 0) ::close(mFbFd);
}

// Repeated calls succeed without reopening. After a failed open the descriptor stays negative, so
// a later call tries again.
int SurfaceEngine::initialize() {
  if (mFbFd >= 0) return SE_SUCCESS;
  const std::string path = rootPath(kFbPath);
  int flags = O_WRONLY | O_CLOEXEC;
  if (!deviceRoot().empty()) flags |= O_CREAT;  // simulation: a regular file stands in
  mFbFd = ::open(path.c_str(), flags, 0644);
  if (mFbFd < 0) {
    __android_log_print(ANDROID_LOG_ERROR, kLogTag, "can't open %s for presenting: %s",
                        path.c_str(), strerror(errno));
    return SE_CONTEXT_LOST;
  }
  struct stat st {};
  // swapBuffer() writes at offset 0 or kFrameBytes, so a regular file is grown to hold both
  // frames. A larger file is not cut, and a failure to grow is only logged.
  if (fstat(mFbFd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < 2 * kFrameBytes) {
    if (ftruncate(mFbFd, 2 * kFrameBytes) != 0) {
      __android_log_print(ANDROID_LOG_ERROR, kLogTag, "can't size %s: %s", path.c_str(),
                          strerror(errno));
    }
  }
  return SE_SUCCESS;
}

// The fill is deferred: a first texture that is opaque and covers the whole screen
// replaces it, and anything else (another draw, a capture, presenting, reading the
// frame) settles it first.
void SurfaceEngine::clear() {
  mClearColor = 0xFF000000u;
  mClearPending = true;
}

void SurfaceEngine::clear(float red, float green, float blue, float alpha) {
  // Packed with alpha in the top byte, then red, green and blue: opaque red gives 0xFFFF0000.
  mClearColor = (static_cast<uint32_t>(toByte(alpha)) << 24) |
                (static_cast<uint32_t>(toByte(red)) << 16) |
                (static_cast<uint32_t>(toByte(green)) << 8) | toByte(blue);
  mClearPending = true;
}

// Callable from const readers such as getFrame(), although it may fill the frame. Dropping the
// flag makes further calls free until the next clear.
void SurfaceEngine::settleClear() const {
  if (!mClearPending) return;
  mClearPending = false;
  std::fill(mFrame.begin(), mFrame.end(), mClearColor);
}

const uint32_t* SurfaceEngine::getFrame() const {
  settleClear();
  return mFrame.data();
}

// Clips the texture to the screen, then works row by row. With x = -10 and a width of 100, left is
// 0, right is 90 and each source row starts at column 10.
void SurfaceEngine::drawTexture(const SurfaceTexture& texture, int x, int y, int mode) {
  if (texture.isEmpty()) return;
  const int left = std::max(x, 0);
  const int top = std::max(y, 0);
  const int right = std::min(x + texture.getWidth(), kScreenWidth);
  const int bottom = std::min(y + texture.getHeight(), kScreenHeight);
  if (left >= right || top >= bottom) return;
  const int width = right - left;
  // Scene mode copies pixels as they are, alpha included, even when the texture is translucent.
  const bool copy = mode == SE_MODE_SCENE || texture.isOpaque();
  const bool coversFrame =
      left == 0 && top == 0 && right == kScreenWidth && bottom == kScreenHeight;
  if (copy && coversFrame) {
    // Leaving the flag set would let a later settleClear() paint over this texture.
    mClearPending = false;  // every pixel is about to be replaced
  } else {
    settleClear();
  }
  const auto blendRow = blend::activeKernels().blendRow;
  const uint32_t* source = texture.getPixels();
  for (int row = top; row < bottom; ++row) {
    const uint32_t* src = source + static_cast<size_t>(row - y) * texture.getWidth() + (left - x);
    uint32_t* dst = mFrame.data() + static_cast<size_t>(row) * kScreenWidth + left;
    if (copy) {
      std::memcpy(dst, src, static_cast<size_t>(width) * 4);
    } else {
      blendRow(dst, src, width);
    }
  }
}

void SurfaceEngine::drawTexture(const SurfaceTexture& texture, int srcX, int srcY, int srcWidth,
                                int srcHeight, int dstX, int dstY, int dstWidth, int dstHeight,
                                int mode) {
  if (texture.isEmpty() || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0) {
    return;
  }
  // An unscaled draw of the whole texture takes the simpler overload, which can also skip a
  // pending clear.
  if (srcX == 0 && srcY == 0 && srcWidth == texture.getWidth() &&
      srcHeight == texture.getHeight() && dstWidth == srcWidth && dstHeight == srcHeight) {
    drawTexture(texture, dstX, dstY, mode);
    return;
  }
  // Each destination pixel takes the nearest source pixel: source = src + d * size / dsize
  // (fixed point). Destination pixels whose source lies outside the texture stay as they are.
  const int left = std::max(dstX, 0);
  const int top = std::max(dstY, 0);
  const int right = std::min(dstX + dstWidth, kScreenWidth);
  const int bottom = std::min(dstY + dstHeight, kScreenHeight);
  if (left >= right || top >= bottom) return;
  // Some destination pixels may stay untouched, so the clear can't be skipped here.
  settleClear();

  // 16.16 steps, rounded down so that the last destination pixel still maps below the source size.
  // Stretching 100 columns to 200 gives a step of 32768, and offset 3 maps to 98304 >> 16 = 1.
  const int64_t stepX = (static_cast<int64_t>(srcWidth) << 16) / dstWidth;
  const int64_t stepY = (static_cast<int64_t>(srcHeight) << 16) / dstHeight;
  // Columns: the contiguous run of destination columns whose source column is valid.
  mColumnMap.resize(static_cast<size_t>(right - left));
  // Source columns never decrease from left to right, so the valid ones form a single run, and its
  // first and last columns describe it.
  int runStart = -1;
  int runEnd = -1;
  for (int col = left; col < right; ++col) {
    const int sx = srcX + static_cast<int>(((col - dstX) * stepX) >> 16);
    mColumnMap[static_cast<size_t>(col - left)] = sx;
    if (sx >= 0 && sx < texture.getWidth()) {
      if (runStart < 0) runStart = col;
      runEnd = col + 1;
    }
  }
  if (runStart < 0) return;
  const int runWidth = runEnd - runStart;
  // Shifted so that columns[0] belongs to runStart, the first column drawn.
  const int* columns = mColumnMap.data() + (runStart - left);
  const bool copy = mode == SE_MODE_SCENE || texture.isOpaque();
  // With equal widths the step is exactly 65536 and the source columns are consecutive, so rows
  // can be read straight from the texture without gathering them into line.
  const bool unscaledColumns = srcWidth == dstWidth;
  const auto blendRow = blend::activeKernels().blendRow;
  std::vector<uint32_t> line(static_cast<size_t>(runWidth));
  for (int row = top; row < bottom; ++row) {
    const int sy = srcY + static_cast<int>(((row - dstY) * stepY) >> 16);
    if (sy < 0 || sy >= texture.getHeight()) continue;
    const uint32_t* srcRow = texture.getPixels() + static_cast<size_t>(sy) * texture.getWidth();
    uint32_t* dst = mFrame.data() + static_cast<size_t>(row) * kScreenWidth + runStart;
    const uint32_t* src;
    if (unscaledColumns) {
      src = srcRow + columns[0];
    } else {
      for (int i = 0; i < runWidth; ++i) line[static_cast<size_t>(i)] = srcRow[columns[i]];
      src = line.data();
    }
    if (copy) {
      std::memcpy(dst, src, static_cast<size_t>(runWidth) * 4);
    } else {
      blendRow(dst, src, runWidth);
    }
  }
}

// Presents into the half not shown last. A failed write returns before the index and count change,
// so the next call targets the same half again and the state file keeps its previous line.
void SurfaceEngine::swapBuffer() {
  settleClear();
  const int next = mBuffer ^ 1;
  if (mFbFd >= 0) {
    if (!writeAll(mFbFd, mFrame.data(), kFrameBytes, static_cast<off_t>(next) * kFrameBytes)) {
      __android_log_print(ANDROID_LOG_ERROR, kLogTag, "presenting frame %u failed: %s",
                          mFrameCount + 1, strerror(errno));
      return;
    }
    // On a real framebuffer show the buffer just written; a regular file cannot pan.
    fb_var_screeninfo info{};
    if (ioctl(mFbFd, FBIOGET_VSCREENINFO, &info) == 0) {
      // The second buffer begins kScreenHeight rows down, matching the byte offset used for the
      // write.
      info.yoffset = static_cast<uint32_t>(next * kScreenHeight);
      ioctl(mFbFd, FBIOPAN_DISPLAY, &info);
    }
  }
  mBuffer = next;
  ++mFrameCount;
  writeState();
}

void SurfaceEngine::genSceneTexture(SurfaceTexture& texture, int height, bool blur) {
  const int rows = std::clamp(height, 0, kScreenHeight);
  if (rows == 0) {
    texture.destory();
    return;
  }
  // Frame rows are packed at kScreenWidth, so the first rows of the frame are already a valid
  // texture image. getFrame() settles a pending clear before the copy.
  texture.create(kScreenWidth, rows, getFrame());
}

// Every call hands out the same bitmap object over one shared buffer, so a new request replaces
// the previous one. The buffer only grows, and growing may move it, which invalidates pixel
// pointers taken earlier.
Bitmap* SurfaceEngine::getDrawBitmap(int width, int height) {
  const size_t needed = static_cast<size_t>(std::max(width, 0)) * std::max(height, 0);
  if (needed > mDrawBuffer.size()) mDrawBuffer.resize(needed);
  mDrawBitmap.set(width, height, 32, mDrawBuffer.data());
  return &mDrawBitmap;
}

void SurfaceEngine::setScreenBlank(bool blank) {
  mBlank = blank;
  writeState();
}

void SurfaceEngine::writeState() {
  if (deviceRoot().empty()) return;  // only a simulator reads it; the device has a panel
  const std::string path = rootPath(kStatePath);
  const std::string temporary = path + ".tmp";
  char line[96];
  // Even a ten-digit count with one-digit values needs just 34 characters, so length stays within
  // the 96-byte line that writeAll() reads.
  const int length = snprintf(line, sizeof line, "frame %u buffer %d blank %d\n", mFrameCount,
                              mBuffer, mBlank ? 1 : 0);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  if (ok) {
    ok = writeAll(fd, line, static_cast<size_t>(length), 0);
    ::close(fd);
    // Renaming over the old file replaces it in one step, so a reader sees either the previous
    // line or the new one, never a partial one.
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
  }
  // Logged once only, since this runs on every presented frame and would otherwise flood the log.
  if (!ok && !mStateErrorLogged) {
    mStateErrorLogged = true;
    __android_log_print(ANDROID_LOG_ERROR, kLogTag, "can't write %s: %s", path.c_str(),
                        strerror(errno));
  }
}

}  // namespace zelio
