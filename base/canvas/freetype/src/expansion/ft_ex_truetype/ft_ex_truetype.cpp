// The FreeType layer: one library, three faces, glyphs rendered on load as 8-bit coverage.

#include "canvas/freetype/src/expansion/ft_ex_truetype/ft_ex_truetype.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>
#include <cstring>
#include <vector>

#include "party/DeviceRoot.h"
#include "party/Log.h"

namespace zelio {

namespace {

constexpr int kMaxFaces = 3;
constexpr int kInitialPoints = 16;

// points remembers the size last set so that repeated requests skip FreeType, and it also serves
// as the baseline distance when a glyph's offset is computed.
struct TrueTypeFace {
  FT_Face face = nullptr;
  bool valid = false;
  int points = 0;
  FT_Int32 loadFlags = FT_LOAD_RENDER;
  std::vector<unsigned char> packed;  // rows repacked when FreeType pads them
};

struct TrueType {
  FT_Library library = nullptr;
  TrueTypeFace faces[kMaxFaces];

  ~TrueType() { reset(); }
  void reset() {
    for (TrueTypeFace& f : faces) {
      // Faces must go before the library, because FT_Done_FreeType destroys the faces that still
      // belong to it and their handles would then be stale.
      if (f.face) FT_Done_Face(f.face);
      // The fresh value also frees the packed rows, so bitmaps handed out earlier end here.
      f = TrueTypeFace{};
    }
    if (library) FT_Done_FreeType(library);
    library = nullptr;
  }
};

TrueType gft_ex_TrueType;

TrueTypeFace* validFace(int face) {
  if (face < 0 || face >= kMaxFaces || !gft_ex_TrueType.faces[face].valid) return nullptr;
  return &gft_ex_TrueType.faces[face];
}

}  // namespace

int ft_ex_TrueTypeInit(const char* const* paths, int count) {
  gft_ex_TrueType.reset();
  if (FT_Init_FreeType(&gft_ex_TrueType.library) != 0) {
    gft_ex_TrueType.library = nullptr;
    ZLOGE("FreeType initialisation failed\n");
    return 0;
  }
  if (count > kMaxFaces) count = kMaxFaces;
  if (!paths) return count <= 0 ? 1 : 0;
  for (int i = 0; i < count; ++i) {
    TrueTypeFace& f = gft_ex_TrueType.faces[i];
    const std::string path = paths[i] ? rootPath(paths[i]) : std::string();
    if (path.empty() || FT_New_Face(gft_ex_TrueType.library, path.c_str(), 0, &f.face) != 0) {
      f.face = nullptr;
      ZLOGE("Can't open font file %s \n", paths[i] ? paths[i] : "(null)");
      // Faces opened before the failure stay valid: if the third file is missing, faces 0 and 1
      // still render although the result is 0.
      return 0;
    }
    if (FT_Set_Char_Size(f.face, kInitialPoints * 64, 0, 72, 72) != 0) {
      ZLOGE("Can't set the size of font file %s \n", paths[i]);
    }
    f.valid = true;
    f.points = kInitialPoints;
    f.loadFlags = FT_LOAD_RENDER;
  }
  return 1;
}

int ft_ex_iTrueTypeSetSize(int face, int points) {
  TrueTypeFace* f = validFace(face);
  if (!f) return 0;
  if (f->points == points) return 1;
  // FreeType takes sizes in 1/64 point, so 16 points are passed as 1024. On an error points keeps
  // its old value, and the next call with the new size tries again.
  if (FT_Set_Char_Size(f->face, points * 64, 0, 72, 72) != 0) return 0;
  f->points = points;
  return 1;
}

unsigned char* ft_ex_TrueTypeGetCharBmp(int face, wchar_t code, Size* size, int* dyExtra) {
  TrueTypeFace* f = validFace(face);
  if (!f) return nullptr;
  // The render flag makes this call fill the face's single glyph slot, which the next load on the
  // same face overwrites.
  if (FT_Load_Char(f->face, static_cast<FT_ULong>(code), f->loadFlags) != 0) return nullptr;
  FT_GlyphSlot slot = f->face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  // An empty bitmap is let through whatever its mode, so that a space still reports its size and
  // offset before null is returned.
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.width > 0 && bitmap.rows > 0) {
    return nullptr;
  }
  const int width = static_cast<int>(bitmap.width);
  const int rows = static_cast<int>(bitmap.rows);
  if (size) size->set(width, rows);
  // The baseline is taken to lie `points` below the line top: at 16 points a bitmap_top of 12
  // gives offset 4, and one of 18 gives -2, above the line.
  if (dyExtra) *dyExtra = f->points - slot->bitmap_top;
  if (width <= 0 || rows <= 0 || !bitmap.buffer) return nullptr;
  if (bitmap.pitch == width) return bitmap.buffer;
  // Callers read rows exactly `width` bytes apart.
  f->packed.resize(size_t(width) * size_t(rows));
  for (int y = 0; y < rows; ++y) {
    // A negative pitch means the bottom row comes first in memory. With 3 rows and a pitch of -8,
    // output row 0 is read from byte 16, so the packed copy always runs from top to bottom.
    const unsigned char* row = bitmap.pitch > 0
                                   ? bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch
                                   : bitmap.buffer + std::ptrdiff_t(rows - 1 - y) * -bitmap.pitch;
    std::memcpy(f->packed.data() + size_t(y) * width, row, size_t(width));
  }
  return f->packed.data();
}

int ft_ex_TrueTypeHasChar(int face, wchar_t code) {
  TrueTypeFace* f = validFace(face);
  return f && FT_Get_Char_Index(f->face, static_cast<FT_ULong>(code)) != 0 ? 1 : 0;
}

void ft_ex_TrueTypeDone() { gft_ex_TrueType.reset(); }

}  // namespace zelio
