#pragma once

#include <cstdint>

namespace zelio {

class Canvas;

// An owned buffer of 32-bit pixels, row after row from the top; each pixel is the bytes
// red, green, blue, alpha in memory (alpha opaque).
class MSkBitmap {
 public:
  MSkBitmap() = default;
  ~MSkBitmap();
  MSkBitmap(const MSkBitmap& other);
  MSkBitmap& operator=(const MSkBitmap& other);
  MSkBitmap(MSkBitmap&& other) noexcept;
  MSkBitmap& operator=(MSkBitmap&& other) noexcept;

  // Frees the pixels and the path; size 0.
  void clear();
  // Takes a copy of `pixels` (width x height RGBA pixels).
  void setPixels(const uint8_t* pixels, int w, int h);
  bool isEmpty() const { return mBits == nullptr || width < 1 || height < 1; }
  // Writes the thumbnail layout (width, height as 32-bit little-endian, then the pixels)
  // to a device path; false (and no file left) when it cannot be written whole.
  bool saveToFile(const char* path) const;

  uint32_t* mBits = nullptr;
  int width = 0;
  int height = 0;
  char* mFilePath = nullptr;
};

// Decodes pictures to an exact size (stretched, aspect ratio not kept).
class BitmapFactory {
 public:
  static void decodeFile(MSkBitmap& bitmap, const char* path, int w, int h);
  static void decodeBuffer(MSkBitmap& bitmap, const uint8_t* data, int size, int w, int h);
  // Reads a thumbnail file and stretches it to w x h; false (bitmap unchanged) on failure.
  static bool genBitmapFromFile(MSkBitmap& bitmap, const char* path, int w, int h);
};

// Storage and system helpers.
class Environment {
 public:
  static void space_info(const char* path, uint32_t* total, uint32_t* avail, uint32_t* free);
  static void memSizeToStr(uint32_t size, char* text);
  static void recovery();
  static void install();
  static int64_t get_file_size(const char* path);
  // 32 upper-case hexadecimal digits of the MD5 of `text` (absent = empty); `out` holds
  // at least 33 bytes.
  static void MD5(const char* text, char* out);
  static void drawWallpaper(Canvas& canvas);
  // Draws a decoded picture at (x, y) with alpha; nothing for an empty one.
  static void drawPicture(Canvas& canvas, const MSkBitmap& picture, int x, int y);
};

extern MSkBitmap gWallpaperBitmap;

}  // namespace zelio
