#pragma once

// The three faces and the width tables of the device image, opened with FreeType, and the
// face the text layer routes a character to (by its character class and the UI language).

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Sources.h"
#include "party/Charset.h"

namespace zelio::test {

class ImageFonts {
 public:
  static constexpr std::array<const char*, 3> kFiles = {"msyh.ttf", "arial.ttf",
                                                        "DroidSansFallback.ttf"};
  static constexpr std::array<int, 10> kTableSizes = {8, 12, 16, 20, 24, 28, 32, 36, 48, 72};

  ImageFonts() {
    if (FT_Init_FreeType(&library_) != 0) return;
    std::string dir = imageDir() + "/system/zelio/font/";
    for (size_t i = 0; i < kFiles.size(); ++i) {
      if (FT_New_Face(library_, (dir + kFiles[i]).c_str(), 0, &faces_[i]) != 0) faces_[i] = nullptr;
    }
    for (size_t i = 0; i < kTableSizes.size(); ++i) {
      std::ifstream in(
          imageDir() + "/system/zelio/cwidth/cwidth" + std::to_string(kTableSizes[i]) + ".dat",
          std::ios::binary);
      tables_[i].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  ~ImageFonts() {
    for (FT_Face f : faces_) {
      if (f) FT_Done_Face(f);
    }
    if (library_) FT_Done_FreeType(library_);
  }
  ImageFonts(const ImageFonts&) = delete;
  ImageFonts& operator=(const ImageFonts&) = delete;

  bool hasFaces() const { return faces_[0] && faces_[1] && faces_[2]; }
  bool hasTables() const {
    for (const auto& t : tables_) {
      if (t.size() != 65540) return false;
    }
    return true;
  }

  // Face index for `code` shown while the UI language is `language`: ASCII on face 1,
  // Chinese and kana on face 2 under Japanese and face 1 otherwise, everything else face 0.
  static int route(char32_t code, int language) {
    int cls = Charset::getWcharLanguge(static_cast<uint32_t>(code));
    if (cls == 0) return 1;
    if (cls == 1 || cls == 3) return language == 3 ? 2 : 1;
    return 0;
  }
  static const char* fileOf(int face) { return kFiles[face]; }

  FT_Face face(int i) const { return faces_[i]; }

  // Thai marks drawn over or under the previous letter take no room.
  static bool zeroWidth(char32_t c) {
    return c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E);
  }

  // Width by the width table the text layer uses for `size` (the largest table size not
  // above it): unknown widths count a quarter of the table's maximum width.
  int tableWidth(const std::u32string& text, int size) const {
    size_t index = 0;
    for (size_t i = 0; i < kTableSizes.size(); ++i) {
      if (kTableSizes[i] <= size) index = i;
    }
    const auto& t = tables_[index];
    int width = 0;
    for (char32_t c : text) {
      if (zeroWidth(c)) continue;
      int w = static_cast<unsigned char>(t[c & 0xFFFF]);
      width += w != 0 ? w : static_cast<unsigned char>(t[65538]) / 4;
    }
    return width;
  }

  // Advance width by FreeType at the real pixel size on the routed faces.
  int freetypeWidth(const std::u32string& text, int size, int language) const {
    int width = 0;
    for (char32_t c : text) {
      if (zeroWidth(c)) continue;
      FT_Face f = faces_[route(c, language)];
      if (!f || FT_Set_Pixel_Sizes(f, 0, size) != 0) continue;
      if (FT_Load_Char(f, c, FT_LOAD_DEFAULT) != 0) continue;
      width += static_cast<int>((f->glyph->advance.x + 63) >> 6);
    }
    return width;
  }

 private:
  FT_Library library_ = nullptr;
  std::array<FT_Face, 3> faces_{};
  std::array<std::vector<char>, 10> tables_;
};

}  // namespace zelio::test
