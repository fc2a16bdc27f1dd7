/*
 * Draws a grid of tiles and turns touches into tile functions or posted commands. A touch-down
 * picks mSelectedItem, which onDraw highlights; a move can cancel it, and the touch-up runs
 * onFunction if the same tile is still selected, then posts a swipe command. The pop-up class
 * reuses this path with its own background and image placement, and closes on the swipe command,
 * which is posted even when the touch was no swipe.
 */
#include "player/screens/frameView.h"

#include "party/GestureDetector.h"
#include "party/Log.h"
#include "party/Session.h"
#include "player/Protocol.h"
#include "player/shell/Player.h"
#include "player/widgets/ScreenDraw.h"

namespace zelio {

namespace {

constexpr int kBackCorner = 90;     // a touch-down left of and above this goes back
constexpr int kSwipeDistance = 96;  // longer horizontal moves are swipes
constexpr int kImageWidth = 65;
constexpr int kImageHeight = 111;
constexpr int kPopupImageInset = 45;
constexpr int kTallTileImageDrop = 90;
constexpr COLORREF kTitleColour = 0xb4b4b4;
constexpr COLORREF kTileEdge = 0xff525252;
constexpr COLORREF kTileFill = 0xff0f0f0f;
constexpr COLORREF kTouchedEdge = 0xff969696;
constexpr COLORREF kTouchedInnerEdge = 0x0f0f0f;  // alpha 0, stored as it is
constexpr int kTitleTextSize = 36;

Rect inset(const Rect& r, int by) { return Rect(r.left + by, r.top + by, r.right - by, r.bottom - by); }

}  // namespace

int touchUpSpeed(uint32_t flags) {
  if ((flags & kTouchVerticalFlag) != 0) return 0;
  const int byte = static_cast<int>(flags & 0xff);
  // The byte holds a signed speed, with values from 127 up read as negative: 20 stays 20 and 250
  // becomes -6.
  return byte > 126 ? byte - 256 : byte;
}

uint32_t swipeCode(int dx, int speed) {
  // Either distance or speed is enough, and right is tested first: dx 100 with speed -5 is still a
  // right swipe. A dx of exactly 96 at speed 0 is neither.
  if (dx > kSwipeDistance || speed > 0) return kSwipeRight;
  if (dx < -kSwipeDistance || speed < 0) return kSwipeLeft;
  return kSwipeNone;
}

FrameView::FrameView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style, int show)
    : View(title, parent, rect, style, show) {}

void FrameView::raise(View* child) { gSession.mViewZAxis.bringViewToTop(child); }

void FrameView::present(View* child) {
  child->invalidateRect(nullptr);
  child->setFocus();
}

int FrameView::onCreate() {
  invalidateRect(nullptr);
  return 0;
}

int FrameView::onFunction(FrameItemData*) { return 0; }

int FrameView::onCommand(uint32_t id, uint32_t code, View*) {
  // The back command posted by onTouchDown arrives here as well and is ignored unless a subclass
  // handles it.
  if (id != kSwipeCommand) return 0;
  if (code == kSwipeRight) gPlayer.showSettingsFrameView();
  if (code == kSwipeLeft) gPlayer.showMyMusiceFrameView();
  return 0;
}

void FrameView::drawTile(const FrameItemData& item, bool touched) {
  const Rect r(item.x, item.y, item.x + item.cx, item.y + item.cy);
  Rect inner = inset(r, 1);
  if (!touched) {
    frameRectColor(mCanvas, r, kTileEdge);
    frameRectColor(mCanvas, inner, kTileEdge);
    fillRectColor(mCanvas, inner, kTileFill);
  } else {
    frameRectColor(mCanvas, r, kTouchedEdge);
    frameRectColor(mCanvas, inner, kTouchedEdge);
    frameRectColor(mCanvas, inset(r, 2), kTouchedInnerEdge);
    // A touched tile insets its contents by 3 pixels instead of 1. A centred image stays in place,
    // but a pop-up image, placed from the left and top, moves 2 pixels right and down.
    inner = inset(r, 3);
    frameRectColor(mCanvas, inner, kTouchedInnerEdge);
    fillRectColor(mCanvas, inner, kTouchedEdge);
  }
  const Point image = imagePosition(item, inner);
  mCanvas.drawImageResource(touched ? item.selectedImageId : item.imageId, image.x, image.y, true);
  mCanvas.setTextSize(mCaptionTextSize);
  mCanvas.setTextColor(touched ? 0x000000 : 0xffffff);
  Rect caption(inner.left, image.y + mCaptionBelowImage, inner.right, inner.bottom);
  mCanvas.drawTextResource(item.textId, caption, TEXT_FORMAT_CENTER);
}

Point FrameView::imagePosition(const FrameItemData&, const Rect& inner) const {
  return Point(inner.left + (inner.width() - kImageWidth) / 2,
               inner.top + (inner.height() - kImageHeight) / 2);
}

void FrameView::drawBackground() {
  mCanvas.clear(0xff000000);
  drawScreenWallpaper(mCanvas, gPlayer.WallPaperID);
  mCanvas.drawImageResource(mIitleImageId, 0, 0, true);
  mCanvas.setTextColor(kTitleColour);
  mCanvas.setTextSize(kTitleTextSize);
  mCanvas.drawTextResource(mTitleTextId, 8, 38);
}

int FrameView::onDraw() {
  Bitmap* bitmap = beginDraw();
  if (bitmap == nullptr) return 0;
  mCanvas.setBkMode(TEXT_BK_TRANSPARENT);
  drawBackground();
  // The highlight compares addresses, so mSelectedItem must point into the current mItems table.
  for (int i = 0; i < mItemCount; ++i) drawTile(mItems[i], &mItems[i] == mSelectedItem);
  // The texture is made from the bitmap, so this has to follow all the drawing.
  mTexture.create(*bitmap);
  return 0;
}

FrameItemData* FrameView::itemAt(int x, int y) const {
  for (int i = 0; i < mItemCount; ++i) {
    FrameItemData& item = mItems[i];
    // Strict comparisons leave out the edges: a tile at x 76 with width 156 reacts from 77 to 231.
    if (x > item.x && x < item.x + item.cx && y > item.y && y < item.y + item.cy) return &item;
  }
  return nullptr;
}

int FrameView::onTouchDown(int x, int y, uint32_t) {
  mSelectedItem = itemAt(x, y);
  if (mSelectedItem != nullptr) {
    invalidateRect(nullptr);
    mFirstTouchDown = true;
  }
  if (x < kBackCorner && y < kBackCorner) postMessage(this, VM_COMMAND, kBackCommand, 0);
  mTouchDownPoint.set(x, y);
  return 0;
}

int FrameView::onTouchMove(int, int, uint32_t flags) {
  if ((flags & kTouchMovedFlag) != 0) {
    // Dropping the selection also cancels the tap, because onTouchUp finds no selected tile to
    // match.
    if (mSelectedItem != nullptr) {
      mSelectedItem = nullptr;
      invalidateRect(nullptr);
    }
  } else if (mFirstTouchDown) {
    mFirstTouchDown = false;
    invalidateRect(nullptr);
  }
  return 0;
}

int FrameView::onTouchUp(int x, int y, uint32_t flags) {
  const int speed = touchUpSpeed(flags);
  FrameItemData* released = itemAt(x, y);
  // A tap needs speed 0 and a release on the tile first touched. It must be handled before the
  // selection is cleared below.
  if (speed == 0 && released != nullptr && released == mSelectedItem) onFunction(released);
  mSelectedItem = nullptr;
  invalidateRect(nullptr);
  ZLOGI("xSpeed=%d,x - mTouchDownPoint.x=%d,mTouchDownPoint.x=%d", speed, x - mTouchDownPoint.x,
        mTouchDownPoint.x);
  // An x of -1 means that no touch is in progress, so a touch-up without its touch-down posts
  // nothing. The code is posted even when it is kSwipeNone, which pop-ups rely on to close after a
  // plain tap.
  if (mTouchDownPoint.x >= 0) {
    ZLOGI("FrameView::onTouchUp");
    const uint32_t code = swipeCode(x - mTouchDownPoint.x, speed);
    if (code == kSwipeRight) ZLOGI("Right");
    if (code == kSwipeLeft) ZLOGI("left");
    postMessage(this, VM_COMMAND, commandParameter(kSwipeCommand, code), toParameter(this));
  }
  mTouchDownPoint.set(-1, -1);
  return 0;
}

// ---- pop-ups ----

void FramePopupView::setOptionTiles(int playId, const FrameItemData& action, int deleteId) {
  // Fields are id, x, y, width, height, image, selected image and caption. The tall tile ends at
  // 236 + 328 = 564, level with the delete tile at 408 + 156, and the gaps between tiles are 16
  // pixels.
  mOptionTiles[0] = {playId, 76, 236, 156, 328, 2056, 2055, 88};
  mOptionTiles[1] = {action.id, 248, 236, 156, 156, action.imageId, action.selectedImageId,
                     action.textId};
  mOptionTiles[2] = {deleteId, 248, 408, 156, 156, 2037, 2038, 91};
  // The grid keeps a pointer to this member array, so the tiles last as long as the pop-up.
  setTiles(mOptionTiles);
  mTallTileId = playId;
  mCaptionBelowImage = 75;
}

int FramePopupView::onCommand(uint32_t id, uint32_t, View*) {
  // The code is not looked at: left, right and neither all close the pop-up.
  if (id == kSwipeCommand) close();
  return 0;
}

// A tap closes through its tile and again through its touch-up; both are harmless: the
// application keeps the pop-up (it has no parent to delete it) and lowers it twice.
void FramePopupView::close() {
  hide();
  postMessage(this, VM_DESTROY, 0, 0);
}

void FramePopupView::drawBackground() {
  // An alpha of 0xc8, 200 of 255, darkens what is behind instead of hiding it, so no wallpaper is
  // drawn.
  mCanvas.clear(0xc8000000);
  mCanvas.setTextColor(kTitleColour);
}

Point FramePopupView::imagePosition(const FrameItemData& item, const Rect& inner) const {
  // For the tall tile at 76, 236 the untouched image lands at x 76 + 1 + 45 = 122 and y 236 + 1 +
  // 45 + 90 = 372.
  const int drop = item.id == mTallTileId ? kTallTileImageDrop : 0;
  return Point(inner.left + kPopupImageInset, inner.top + kPopupImageInset + drop);
}

}  // namespace zelio
