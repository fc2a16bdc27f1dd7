#pragma once

// The compositing library: views draw into a Bitmap, turn it into a SurfaceTexture, and
// the SurfaceEngine composes the visible textures into a 480 x 800 frame of 32-bit pixels
// (0xAARRGGBB) and presents it. This implementation is a software compositor; every call
// happens on the main thread.
//
// How a frame reaches the screen (what a reader such as the host simulator relies on):
//
// - Frames are written into "/dev/graphics/fb0" (opened through rootPath(), so below
//   ZELIO_ROOT on a host). The file holds two buffers of 480 x 800 pixels, each
//   kFrameBytes (1536000) long; buffer 1 starts kFrameBytes after buffer 0. A pixel is a
//   little-endian 32-bit word 0xAARRGGBB, so its bytes are B, G, R, A; rows are 1920 bytes
//   apart, top row first. The engine alternates between the two buffers.
// - Under a device root (ZELIO_ROOT set; on the device itself there is no state file),
//   after each presented frame the engine replaces "/dev/graphics/fb0.state" (written to a
//   temporary file and renamed, so a reader never sees half of it) with one text line:
//       "frame F buffer B blank K\n"
//   F: number of frames presented since start (decimal, counts up); B: 0 or 1, the buffer
//   holding the latest complete frame; K: 1 while the screen is blanked (show a dark
//   screen), else 0. A reader polls the state file, reads buffer B when F changed, and
//   shows black while K is 1. Until the first frame the file may be missing (show black).
//   The engine never writes the buffer the state names: the next frame goes into the
//   other one, so a reader has a whole frame period to copy buffer B.
// - setScreenBlank() rewrites the state file with the new blank flag at once; the session
//   calls it where the framebuffer driver cannot blank (a regular file under a device
//   root), so blanking is visible in simulation too.

#include <cstdint>
#include <string>
#include <vector>

namespace zelio {

// Results of SurfaceEngine::errorHandling.
enum SurfaceEngineResult {
  SE_SUCCESS = 0,
  SE_CONTEXT_LOST = 2,
};

// Draw modes of drawTexture.
enum SurfaceDrawMode {
  SE_MODE_BLEND = 1,    // view and panel textures: source alpha over the frame
  SE_MODE_SCENE = 512,  // full-screen scene captures: copied as they are
};

// A 32-bit pixel buffer described by its size; it never owns the pixels.
class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(int width, int height, int bitsPerPixel, void* bits) {
    set(width, height, bitsPerPixel, bits);
  }

  void set(int width, int height, int bitsPerPixel, void* bits) {
    mWidth = width;
    mHeight = height;
    mBitsPixel = bitsPerPixel;
    mBits = bits;
  }
  void setBits(void* bits) { mBits = bits; }

  int getWidth() const { return mWidth; }
  int getHeight() const { return mHeight; }
  int getBitsPerPixel() const { return mBitsPixel; }
  void* getBits() const { return mBits; }
  uint32_t* getPixels() const { return static_cast<uint32_t*>(mBits); }

 private:
  int mWidth = 0;
  int mHeight = 0;
  int mBitsPixel = 0;
  void* mBits = nullptr;
};

// A texture: an owned copy of 32-bit pixels with its size.
class SurfaceTexture {
 public:
  SurfaceTexture() = default;
  ~SurfaceTexture() = default;
  SurfaceTexture(const SurfaceTexture&) = delete;
  SurfaceTexture(SurfaceTexture&& other) noexcept;
  // Assignment takes over the other texture's content; the other becomes empty.
  SurfaceTexture& operator=(SurfaceTexture& other) noexcept;
  SurfaceTexture& operator=(SurfaceTexture&& other) noexcept;

  // Replaces the content with a copy of the bitmap's pixels (32 bits per pixel only).
  // Returns 1, or 0 (texture emptied) for a bitmap without pixels, of another depth or of
  // an empty size.
  int create(const Bitmap& bitmap);
  int create(const Bitmap* bitmap) { return bitmap ? create(*bitmap) : (destory(), 0); }
  // The same from a raw buffer of width * height 32-bit pixels, rows width pixels apart.
  int create(int width, int height, const void* bits);
  // Releases the content: the texture becomes empty.
  void destory();

  bool isEmpty() const { return mPixels.empty(); }
  int getWidth() const { return mWidth; }
  int getHeight() const { return mHeight; }
  const uint32_t* getPixels() const { return mPixels.data(); }
  // Whether every pixel has alpha 255 (drawn with a plain copy then).
  bool isOpaque() const { return mOpaque; }

 private:
  void takeOver(SurfaceTexture& other) noexcept;

  int mWidth = 0;
  int mHeight = 0;
  bool mOpaque = false;
  std::vector<uint32_t> mPixels;
};

class SurfaceEngine {
 public:
  static constexpr int kScreenWidth = 480;
  static constexpr int kScreenHeight = 800;
  static constexpr int kFrameBytes = kScreenWidth * kScreenHeight * 4;  // 1536000
  // Scratch bitmap capacity: a full screen plus 32 bytes (what the resource loader fills).
  static constexpr int kDrawBufferBytes = kFrameBytes + 32;

  SurfaceEngine();
  ~SurfaceEngine();
  SurfaceEngine(const SurfaceEngine&) = delete;
  SurfaceEngine& operator=(const SurfaceEngine&) = delete;

  // Opens the framebuffer file for presenting (through rootPath). Under a device root a
  // missing fb0 is created with room for two buffers. Returns SE_SUCCESS, or
  // SE_CONTEXT_LOST when fb0 cannot be opened (frames are then composed but not shown).
  int initialize();

  // Start a frame: opaque black, or the given colour (components 0 to 1).
  void clear();
  void clear(float red, float green, float blue, float alpha);

  // Draws the whole texture with its top-left corner at (x, y), clipped to the screen.
  // SE_MODE_SCENE copies the pixels; any other mode blends them by their alpha.
  void drawTexture(const SurfaceTexture& texture, int x, int y, int mode);
  void drawTexture(const SurfaceTexture* texture, int x, int y, int mode) {
    if (texture) drawTexture(*texture, x, y, mode);
  }
  // Draws the source rectangle of the texture (texture pixels) into the destination
  // rectangle (screen pixels), stretching with the nearest source pixel when the sizes
  // differ. Parts outside the texture or the screen are clipped.
  void drawTexture(const SurfaceTexture& texture, int srcX, int srcY, int srcWidth, int srcHeight,
                   int dstX, int dstY, int dstWidth, int dstHeight, int mode = SE_MODE_BLEND);
  void drawTexture(const SurfaceTexture* texture, int srcX, int srcY, int srcWidth, int srcHeight,
                   int dstX, int dstY, int dstWidth, int dstHeight, int mode = SE_MODE_BLEND) {
    if (texture) {
      drawTexture(*texture, srcX, srcY, srcWidth, srcHeight, dstX, dstY, dstWidth, dstHeight, mode);
    }
  }

  // Presents the finished frame (see the top of this file).
  void swapBuffer();
  // Drawing is synchronous here; kept for the callers that wait before a capture.
  void finish() {}
  // Copies the top `height` rows of the frame drawn so far into `texture`.
  void genSceneTexture(SurfaceTexture& texture, int height, bool blur);
  // The scratch bitmap shared by all views, sized as asked, over a buffer of at least
  // kDrawBufferBytes. Valid until the next call.
  Bitmap* getDrawBitmap(int width, int height);
  // Called before every frame; a software compositor never loses its context.
  int errorHandling() { return SE_SUCCESS; }

  // Simulation of blanking: records the flag in the state file beside fb0.
  void setScreenBlank(bool blank);
  bool isScreenBlank() const { return mBlank; }

  // The frame being composed (kScreenWidth * kScreenHeight pixels, row by row).
  const uint32_t* getFrame() const;
  uint32_t getFrameCount() const { return mFrameCount; }

 private:
  void writeState();
  // Fills the frame with the colour of a clear() that no draw has replaced yet.
  void settleClear() const;

  // Mutable: a deferred clear is settled when the frame is read (main thread only).
  mutable std::vector<uint32_t> mFrame;
  mutable bool mClearPending = false;
  uint32_t mClearColor = 0xFF000000u;
  std::vector<uint32_t> mDrawBuffer;
  std::vector<int> mColumnMap;  // stretch: source column of every destination column
  Bitmap mDrawBitmap;
  int mFbFd = -1;
  int mBuffer = 1;  // buffer of the latest presented frame
  uint32_t mFrameCount = 0;
  bool mBlank = false;
  bool mStateErrorLogged = false;
};

extern SurfaceEngine gSurfaceEngine;

}  // namespace zelio
