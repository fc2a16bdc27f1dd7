// Image decoding: the bytes as an encoded picture (decoded and stretched to a thumbnail,
// as the scanner does with embedded pictures) and as a thumbnail file read back.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "image/ImageDecoder.h"
#include "player/library/BitmapFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zelio;
  fuzz::setUp();
  image::Pixels pixels;
  if (image::decodeMemory(data, size, pixels)) {
    image::Pixels thumb;
    image::stretch(pixels, 100, 100, thumb);
  }
  MSkBitmap bitmap;
  BitmapFactory::decodeBuffer(bitmap, data, static_cast<int>(size), 7, 5);
  if (fuzz::writeFile("/data/.album_img/THUMB", data, size)) {
    MSkBitmap thumb;
    BitmapFactory::genBitmapFromFile(thumb, "/data/.album_img/THUMB", 100, 100);
  }
  return 0;
}
