/*
 * Drawing steps shared by screens and dialogs, plus the sort order of the browsers' lists.
 * Whole-screen drawing goes through drawOnBlack, with the wallpaper step passed in or left empty.
 * Dialog parts are placed from the box's size and fixed offsets, so the background must be drawn
 * before the frames and the picture, as it clears the canvas.
 */
#include "player/widgets/ScreenDraw.h"

#include "player/library/BitmapFactory.h"
#include "canvas/Brush.h"
#include "party/String.h"
#include "view/ListView.h"

namespace zelio {

void drawScreenWallpaper(Canvas& canvas, int wallpaperId) {
  // 0 is the user's picture (WALLPAPER_USER of the application).
  if (wallpaperId != 0) {
    canvas.drawImageResource(wallpaperId, 0, 0, true);
  } else {
    Environment::drawWallpaper(canvas);
  }
}

int drawWallpaperScreen(View& view, int wallpaperId) {
  return drawOnBlack(view,
                     [wallpaperId](Canvas& canvas) { drawScreenWallpaper(canvas, wallpaperId); });
}

int drawBlackScreen(View& view) {
  return drawOnBlack(view, [](Canvas&) {});
}

void frameRectColor(Canvas& canvas, const Rect& rect, COLORREF colour) {
  Brush brush;
  brush.set(0, colour, 0);
  Rect frame = rect;
  canvas.frameRect(frame, brush);
}

void fillRectColor(Canvas& canvas, const Rect& rect, COLORREF colour) {
  Rect clip;
  // Without a clip rectangle nothing is filled.
  if (!canvas.getClipRect(clip)) return;
  Rect area = rect;
  canvas.fillRectColor(clip, area, colour);
}

}  // namespace zelio

namespace zelio::dialog {

namespace {
constexpr int kButtonInset = 2;  // from the box's left edge and from its middle
constexpr int kButtonWidth = 199;
constexpr int kButtonTopFromBottom = 72;
constexpr int kButtonBottomFromBottom = 8;
constexpr int kLeftAreaWidth = 205;
constexpr int kRightAreaWidth = 210;
constexpr int kImageLeftOfMiddle = 74;
constexpr int kImageAboveMiddle = 94;
}  // namespace

// In a 416 x 300 box, column 0 spans x 2 to 201 and column 1 spans 210 to 409, both from y 228 to
// 292.
Rect buttonRect(int width, int height, int column) {
  const int left = kButtonInset + (column == 0 ? 0 : width / 2);
  return Rect(left, height - kButtonTopFromBottom, left + kButtonWidth,
              height - kButtonBottomFromBottom);
}

void drawBackground(Canvas& canvas, int width, int height, COLORREF frame) {
  canvas.clear(kFill);
  Rect box(0, 0, width, height);
  frameRectColor(canvas, box, frame);
  box.inflate(-1, -1);
  frameRectColor(canvas, box, frame);
  box.inflate(-1, -1);
  fillRectColor(canvas, box, kFill);
}

// The widths are fixed and do not follow the box: 205 pixels, then 210 starting at x 205. At
// height 300 the frames start at y 227, one pixel above the buttons.
void drawButtonFrames(Canvas& canvas, int height) {
  const int top = height - kButtonAreaHeight;
  Rect left;
  left.setEx(0, top, kLeftAreaWidth, kButtonAreaHeight);
  Rect right;
  right.setEx(kLeftAreaWidth, top, kRightAreaWidth, kButtonAreaHeight);
  frameRectColor(canvas, left, kButtonFrame);
  frameRectColor(canvas, right, kButtonFrame);
}

// In a 416 x 300 box the picture's corner lands at (134, 56).
void drawCardImage(Canvas& canvas, int width, int height) {
  canvas.drawImageResource(kCardImage, width / 2 - kImageLeftOfMiddle,
                           height / 2 - kImageAboveMiddle, true);
}

}  // namespace zelio::dialog

namespace zelio {

// Names decide only between two folders or two non-folders. A null name is compared as an empty
// one.
int compareFoldersFirst(ListViewRecord* a, ListViewRecord* b) {
  const bool aFolder = (a->item().lParam & 0x10) != 0;
  const bool bFolder = (b->item().lParam & 0x10) != 0;
  if (aFolder != bFolder) return aFolder ? -1 : 1;
  const WCHAR* aName = a->item().pszText != nullptr ? a->item().pszText : L"";
  const WCHAR* bName = b->item().pszText != nullptr ? b->item().pszText : L"";
  return String::lstrcmpi(aName, bName);
}

}  // namespace zelio
