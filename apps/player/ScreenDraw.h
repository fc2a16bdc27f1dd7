#pragma once

// Drawing steps the player's screens share.

#include "canvas/Canvas.h"
#include "util/Color.h"
#include "util/Rect.h"
#include "view/View.h"

namespace zelio {

// The screen background: the wallpaper image the user chose (the application's
// WallPaperID) at (0, 0), or the user's own picture when the id is 0.
void drawScreenWallpaper(Canvas& canvas);

// A one-pixel frame of `colour` along the inside of `rect`.
void frameRectColor(Canvas& canvas, const Rect& rect, COLORREF colour);

// Fills `rect` with `colour`, clipped to the canvas.
void fillRectColor(Canvas& canvas, const Rect& rect, COLORREF colour);

}  // namespace zelio

namespace zelio {

// Deletes `child` when it is `view` (a child that asked to be deleted) and clears the field.
template <typename T>
bool deleteChild(T*& child, const View* view) {
  if (view == nullptr || child == nullptr || static_cast<const View*>(child) != view) return false;
  delete child;
  child = nullptr;
  return true;
}

}  // namespace zelio
