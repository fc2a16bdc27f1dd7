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

// The whole drawing of a view that starts from black: the view's bitmap cleared to opaque
// black, `draw(canvas)` (what the view shows on it), the texture. Returns 0 (for onDraw).
template <typename Draw>
int drawOnBlack(View& view, Draw&& draw) {
  Bitmap* bitmap = view.beginDraw();
  if (bitmap == nullptr) return 0;
  view.mCanvas.clear(0xff000000);
  draw(view.mCanvas);
  view.mTexture.create(*bitmap);
  return 0;
}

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
// The buttons' texts.
constexpr int kYesText = 99;
constexpr int kNoText = 100;
// The questions about a card (the internal, the external one), drawn under the card
// picture: from this far below the box's top down to the buttons.
constexpr int kInternalCardQuestion = 134;
constexpr int kExternalCardQuestion = 135;
constexpr int kQuestionTop = 134;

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
