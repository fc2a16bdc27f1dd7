// Writes the ten character width tables of the text layer from the device's faces.
//
// Usage: widthtable FONT_DIR OUTPUT_DIR
//
// Each table "cwidthN.dat" is 65,540 bytes: the advance in pixels at N pixels of every
// UCS-2 code (0 when no face has a glyph for it), then an unused byte, the line height,
// the maximum character width and another unused byte. A code is measured on the face
// the text layer draws it with: "arial.ttf" for ASCII, Chinese and kana (falling back to
// "DroidSansFallback.ttf"), "msyh.ttf" for everything else.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "Usage.h"

namespace {

constexpr int kTableBytes = 65540;
constexpr std::array<int, 10> kSizes = {8, 12, 16, 20, 24, 28, 32, 36, 48, 72};

struct Range {
  unsigned first;
  unsigned last;
};

// Codes drawn with the ASCII and Chinese face.
constexpr Range kHanFaceRanges[] = {{0x0000, 0x007F}, {0x2E80, 0x2FDF}, {0x3040, 0x30FF},
                                    {0x3100, 0x312F}, {0x31F0, 0x31FF}, {0x3400, 0x4DBF},
                                    {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}};
// Codes whose widths decide the maximum character width (the tab and unknown-width
// advances derive from it): the letters of the interface languages and the full-width
// scripts, so that a stray very wide symbol or digraph does not inflate it.
constexpr Range kMaxWidthRanges[] = {{0x0020, 0x007E}, {0x00C0, 0x017F}, {0x0400, 0x04FF},
                                     {0x0E01, 0x0E2E}, {0xAC00, 0xD7AF}, {0x3040, 0x30FF},
                                     {0x4E00, 0x9FFF}};
// Thai marks drawn over the preceding consonant: they get the consonant's width so that
// the glyph is centred over it (the pen does not move for them).
constexpr Range kThaiMarks[] = {{0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}};

bool inRanges(unsigned code, const Range* begin, const Range* end) {
  return std::any_of(begin, end,
                     [code](const Range& r) { return code >= r.first && code <= r.last; });
}
template <size_t N>
bool inRanges(unsigned code, const Range (&ranges)[N]) {
  return inRanges(code, ranges, ranges + N);
}

class Face {
 public:
  Face(FT_Library library, const std::string& path) {
    if (FT_New_Face(library, path.c_str(), 0, &mFace) != 0) {
      std::fprintf(stderr, "widthtable: cannot open %s\n", path.c_str());
      mFace = nullptr;
    }
  }
  ~Face() {
    if (mFace) FT_Done_Face(mFace);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  bool valid() const { return mFace != nullptr; }
  bool setPixels(int pixels) { return FT_Set_Char_Size(mFace, pixels * 64, 0, 72, 72) == 0; }
  // Advance in whole pixels (0 when the face has no glyph of its own).
  int advance(unsigned code) const {
    const FT_UInt index = FT_Get_Char_Index(mFace, code);
    if (index == 0) return 0;
    FT_Fixed advance = 0;
    if (FT_Get_Advance(mFace, index, FT_LOAD_NO_HINTING, &advance) != 0) return 0;
    return static_cast<int>((advance + 0x8000) >> 16);
  }
  // Width of the rendered bitmap (what the text layer centres in the advance cell).
  int bitmapWidth(unsigned code) const {
    if (FT_Get_Char_Index(mFace, code) == 0) return 0;
    if (FT_Load_Char(mFace, code, FT_LOAD_RENDER) != 0) return 0;
    return static_cast<int>(mFace->glyph->bitmap.width);
  }
  // Ascender to descender at the current size, in whole pixels.
  int lineHeight() const {
    const FT_Size_Metrics& m = mFace->size->metrics;
    return static_cast<int>((m.ascender - m.descender + 63) >> 6);
  }

 private:
  FT_Face mFace = nullptr;
};

int clampByte(int value) { return std::clamp(value, 0, 255); }

std::vector<unsigned char> buildTable(Face& rest, Face& han, Face& fallback, int pixels) {
  std::vector<unsigned char> table(kTableBytes, 0);
  rest.setPixels(pixels);
  han.setPixels(pixels);
  if (fallback.valid()) fallback.setPixels(pixels);
  for (unsigned code = 0x20; code < 0x10000; ++code) {
    int width;
    if (inRanges(code, kHanFaceRanges)) {
      width = han.advance(code);
      if (width == 0 && fallback.valid()) width = fallback.advance(code);
    } else {
      width = rest.advance(code);
    }
    table[code] = static_cast<unsigned char>(clampByte(width));
  }
  const unsigned char consonant = table[0x0E01];
  for (unsigned code = 0x0E00; code <= 0x0E7F; ++code) {
    if (inRanges(code, kThaiMarks)) table[code] = consonant;
  }
  // SARA AM is drawn shifted back over the preceding consonant and centred in its cell:
  // this width puts its nikhahit over the consonant's right side and its aa after it.
  if (table[0x0E33] != 0) {
    const int am = rest.bitmapWidth(0x0E33);
    const int aa = rest.bitmapWidth(0x0E32);
    table[0x0E33] = static_cast<unsigned char>(clampByte(2 * consonant - am + 2 * aa));
  }
  int maxWidth = 0;
  for (unsigned code = 0; code < 0x10000; ++code) {
    if (inRanges(code, kMaxWidthRanges)) maxWidth = std::max<int>(maxWidth, table[code]);
  }
  table[65537] = static_cast<unsigned char>(clampByte(std::max(han.lineHeight(), pixels)));
  table[65538] = static_cast<unsigned char>(clampByte(maxWidth));
  return table;
}

}  // namespace

int main(int argc, char** argv) {
  zelio::tools::checkOperands(argc, argv, "widthtable",
                              "usage: widthtable FONT_DIR OUTPUT_DIR\n"
                              "  measures the width tables cwidthN.dat of the faces in FONT_DIR\n",
                              2);
  const std::string fontDir = argv[1];
  const std::string outDir = argv[2];
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) {
    std::fprintf(stderr, "widthtable: FreeType initialisation failed\n");
    return 1;
  }
  int status = 0;
  {
    Face rest(library, fontDir + "/msyh.ttf");
    Face han(library, fontDir + "/arial.ttf");
    Face fallback(library, fontDir + "/DroidSansFallback.ttf");
    if (!rest.valid() || !han.valid()) {
      status = 1;
    } else {
      for (int pixels : kSizes) {
        const auto table = buildTable(rest, han, fallback, pixels);
        const std::string path = outDir + "/cwidth" + std::to_string(pixels) + ".dat";
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(table.data(), 1, table.size(), file) != table.size()) {
          std::fprintf(stderr, "widthtable: cannot write %s\n", path.c_str());
          status = 1;
        }
        if (file && std::fclose(file) != 0) status = 1;
      }
    }
  }
  FT_Done_FreeType(library);
  return status;
}
