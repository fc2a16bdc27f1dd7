#pragma once

#include "util/Size.h"

namespace zelio {

// A thin layer over FreeType with up to three faces, each rendering 8-bit anti-aliased
// coverage bitmaps at a size in points of 72 dpi (points equal pixels).

// Initialises FreeType and opens face i from device path i (at most three). Stops at the
// first file that fails to open. 1 when every requested face opened, else 0.
int ft_ex_TrueTypeInit(const char* const* paths, int count);
// Sets the face's size in points; 0 for an invalid face or a FreeType error.
int ft_ex_iTrueTypeSetSize(int face, int points);
// Renders `code` on the face: size = bitmap width and rows, *dyExtra = size in points -
// bitmap top. The result (rows exactly width bytes apart) stays valid until the next load
// on that face; null on failure with the outputs untouched.
unsigned char* ft_ex_TrueTypeGetCharBmp(int face, wchar_t code, Size* size, int* dyExtra);
// Whether the face maps `code` to a glyph of its own (not the missing-glyph box).
int ft_ex_TrueTypeHasChar(int face, wchar_t code);
// Closes every face and FreeType itself (a later init starts afresh).
void ft_ex_TrueTypeDone();

}  // namespace zelio
