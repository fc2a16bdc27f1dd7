#pragma once

// Drawing steps the player's screens share.

#include "canvas/Canvas.h"
#include "util/Color.h"
#include "util/Rect.h"
#include "view/View.h"

namespace zelio {

// The screen background: the wallpaper image `wallpaperId` (the application's choice,
// `Player::WallPaperID`) at (0, 0), or the user's own picture when the id is 0.
void drawScreenWallpaper(Canvas& canvas, int wallpaperId);

// The whole drawing of a screen that shows only the wallpaper behind its children: the
// view's bitmap cleared to opaque black, the wallpaper, the texture. Returns 0.
int drawWallpaperScreen(View& view, int wallpaperId);

// The whole drawing of a screen whose children cover it: the view's bitmap cleared to
// opaque black, the texture. Returns 0.
int drawBlackScreen(View& view);

// Sets `field`, a property `view` draws, and asks for a redraw.
template <typename T, typename V>
void setDrawn(View& view, T& field, V value) {
  field = value;
  view.invalidateRect(nullptr);
}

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

namespace zelio::dialog {

// The yes/no dialogs (the card question, the message dialog): a 416 x 300 box with two
// buttons along its bottom.
constexpr COLORREF kFill = 0xc8000000;
constexpr COLORREF kButtonFrame = 0xff525252;
// The card picture above a question about a card.
constexpr int kCardImage = 2132;
constexpr int kTextSize = 28;
// Height of the button row at the bottom of the box.
constexpr int kButtonAreaHeight = 73;

// Where button `column` (0 yes at the left, 1 no at the right) of a dialog of that size lies.
Rect buttonRect(int width, int height, int column);
// Clears to the dialog fill, frames the whole box twice (the second frame one pixel
// inside) in `frame` and fills the inside.
void drawBackground(Canvas& canvas, int width, int height, COLORREF frame);
// Frames the areas of the two buttons.
void drawButtonFrames(Canvas& canvas, int height);
// The card picture centred a little above the middle.
void drawCardImage(Canvas& canvas, int width, int height);

}  // namespace zelio::dialog

namespace zelio {

struct ListViewRecord;

// Order of the browsers' lists: folders (parameter bit 0x10) first, then names without
// regard to case.
int compareFoldersFirst(ListViewRecord* a, ListViewRecord* b);

}  // namespace zelio
