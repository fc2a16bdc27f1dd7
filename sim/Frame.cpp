/*
 * Copies the frame named by the compositor's state file into memory, and writes pixel arrays as
 * PNG files. Nothing here watches the files, so the owner has to call poll() repeatedly; it reads
 * the state first, then the buffer that the state names. The PNG functions share no data with the
 * reader: writePng() owns the file, the libpng structures and the row buffer, and writeRows()
 * borrows them.
 */
#include "Frame.h"

#include <png.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

namespace zelio::sim {

namespace {

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};

}  // namespace

FrameReader::FrameReader(std::string root)
    : mStatePath(root + "/dev/graphics/fb0.state"),
      mFramePath(root + "/dev/graphics/fb0"),
      mFrame(kFramePixels, 0xFF000000),
      mBlack(kFramePixels, 0xFF000000) {}

bool FrameReader::poll() {
  std::ifstream state(mStatePath);
  std::string line;
  if (!state || !std::getline(state, line)) return false;
  std::istringstream words(line);
  std::string frameWord, bufferWord, blankWord;
  uint32_t frame = 0;
  int buffer = 0;
  int blank = 0;
  // Any parse failure returns before a member changes, so the last frame and blank flag stay in
  // use.
  if (!(words >> frameWord >> frame >> bufferWord >> buffer >> blankWord >> blank) ||
      frameWord != "frame" || bufferWord != "buffer" || blankWord != "blank" || buffer < 0 ||
      buffer > 1) {
    return false;
  }
  bool changed = (blank != 0) != mBlank;
  mBlank = blank != 0;
  // Compares for difference, not growth, so a count that starts again after a restart is noticed.
  // mHaveFrame covers a first frame whose number equals the initial 0.
  if (frame != mFrameNumber || !mHaveFrame) {
    std::ifstream fb(mFramePath, std::ios::binary);
    // Buffer 1 starts at 1 * 384000 * 4 = 1536000 bytes.
    fb.seekg(static_cast<std::streamoff>(buffer) * kFramePixels * 4);
    std::vector<uint32_t> pixels(kFramePixels);
    // A short read leaves mFrameNumber as it was, so the next poll() tries again.
    if (fb.read(reinterpret_cast<char*>(pixels.data()), kFramePixels * 4)) {
      mFrame.swap(pixels);
      mFrameNumber = frame;
      mHaveFrame = true;
      changed = true;
    }
  }
  return changed;
}

namespace {

// libpng reports an error by longjmp back to the setjmp here, so this frame holds nothing
// with a destructor and changes no local after the setjmp (those would be skipped or
// clobbered).
bool writeRows(png_structp png, png_infop info, FILE* file, const uint32_t* pixels,
               png_byte* row, int width, int height) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint32_t* source = pixels + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      // Alpha is dropped: 0xFF102030 is stored as 10, 20, 30.
      row[x * 3] = static_cast<png_byte>(source[x] >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(source[x] >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(source[x]);
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool writePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height,
              std::string& error) {
  std::unique_ptr<FILE, FileCloser> file(fopen(path.c_str(), "wb"));
  if (!file) {
    error = "cannot write " + path;
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Covers both failures: png_destroy_write_struct() accepts a null png.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    error = "libpng could not start";
    return false;
  }
  // Allocated here, outside writeRows(), so that a longjmp cannot skip its destructor.
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  bool written = writeRows(png, info, file.get(), pixels.data(), row.data(), width, height);
  png_destroy_write_struct(&png, &info);
  if (!written) error = "libpng failed writing " + path;
  return written;
}

}  // namespace zelio::sim
