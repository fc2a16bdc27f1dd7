#pragma once

#include <cstdint>

namespace zelio::sim {

// A 5 x 7 bitmap font for the state panel: five column bytes per character, bit 0 at
// the top. Lower-case letters are drawn as capitals.
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;

// The columns of `c`, or of a blank for characters the font lacks.
const uint8_t* glyph(char c);

}  // namespace zelio::sim
