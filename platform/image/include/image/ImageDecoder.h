#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The picture codec of the platform: JPEG, PNG, GIF (first frame), BMP and TIFF files or
// buffers decoded to 32-bit pixels, and stretching to an exact size. Pixels are the bytes
// red, green, blue, alpha, row after row from the top; alpha is always opaque (any
// transparency is composed over black, as drawing onto a zero-filled opaque bitmap does).
namespace zelio::image {

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes
  bool empty() const { return width < 1 || height < 1; }
};

// Largest encoded picture decodeFile reads (bytes) and largest picture decoded (pixels).
constexpr size_t kMaxEncodedBytes = 64u << 20;
constexpr int64_t kMaxPixels = 4096LL * 4096LL;

enum class Format { Unknown, Jpeg, Png, Gif, Bmp, Tiff };

// The format named by the first bytes of an encoded picture.
Format sniff(const uint8_t* data, size_t size);

// Decode a host file / a buffer; false (out untouched) when the bytes are not a picture
// of a known format, are corrupt or too large.
bool decodeFile(const std::string& hostPath, Pixels& out);
bool decodeMemory(const uint8_t* data, size_t size, Pixels& out);
// The same for a picture that will be shown at no more than `width` x `height`: a JPEG
// decodes at a reduced scale (1/2, 1/4 or 1/8, by the decoder's own transform) as long as
// it stays at least twice that size both ways. Other formats decode at full size.
bool decodeMemory(const uint8_t* data, size_t size, Pixels& out, int width, int height);

// Stretches `src` to exactly w x h (bilinear); false when either size is not positive.
bool stretch(const Pixels& src, int w, int h, Pixels& out);
// The same from raw RGBA pixels.
bool stretch(const uint8_t* rgba, int srcW, int srcH, int w, int h, Pixels& out);

}  // namespace zelio::image
