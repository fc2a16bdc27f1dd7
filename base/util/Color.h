#pragma once

#include <cstdint>

namespace zelio {

// A colour laid out like a canvas pixel: 0xAARRGGBB (alpha 0xFF opaque, 0 transparent).
typedef uint32_t COLORREF;

constexpr COLORREF makeColor(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue) {
  return (static_cast<COLORREF>(alpha) << 24) | (static_cast<COLORREF>(red) << 16) |
         (static_cast<COLORREF>(green) << 8) | blue;
}
constexpr uint8_t colorAlpha(COLORREF color) { return static_cast<uint8_t>(color >> 24); }
constexpr uint8_t colorRed(COLORREF color) { return static_cast<uint8_t>(color >> 16); }
constexpr uint8_t colorGreen(COLORREF color) { return static_cast<uint8_t>(color >> 8); }
constexpr uint8_t colorBlue(COLORREF color) { return static_cast<uint8_t>(color); }

}  // namespace zelio
