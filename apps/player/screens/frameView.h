#pragma once

#include <cstddef>
#include <cstdint>

#include "party/GestureDetector.h"
#include "player/widgets/ScreenKit.h"
#include "util/Point.h"
#include "view/View.h"

namespace zelio {

// One tile of a menu grid.
struct tagFrameItemData {
  int id;
  int x, y, cx, cy;
  int imageId;
  int selectedImageId;
  int textId;
};
using FrameItemData = tagFrameItemData;

// A grid of large tiles (the library and settings menus): draws them, turns a tap into
// onFunction(tile), a touch-down in the top-left 90 x 90 corner into command 1 and a
// horizontal swipe into command 4096 (code 1 left, 2 right, 3 neither).
class FrameView : public View {
 public:
  FrameView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
            int show = VIEW_SHOW_NORMAL);

  int onCreate() override;
  virtual int onFunction(FrameItemData* item);
  int onCommand(uint32_t id, uint32_t code, View* fromView) override;
  int onDraw() override;
  int onTouchDown(int x, int y, uint32_t flags) override;
  int onTouchMove(int x, int y, uint32_t flags) override;
  int onTouchUp(int x, int y, uint32_t flags) override;

  // The tiles the grid shows (a table that outlives the view).
  template <size_t N>
  void setTiles(FrameItemData (&items)[N]) {
    mItems = items;
    mItemCount = static_cast<int>(N);
  }

  FrameItemData* mSelectedItem = nullptr;
  int mItemCount = 0;
  FrameItemData* mItems = nullptr;
  int mIitleImageId = 0;
  int mBackGroundImageId = 0;
  int mTitleTextId = 0;
  Point mTouchDownPoint{-1, -1};
  bool mFirstTouchDown = false;
  GestureDetector mGestureDetector;

 protected:
  // The first tile whose inside (edges excluded) holds the point, or null.
  FrameItemData* itemAt(int x, int y) const;
  // What lies under the tiles: the wallpaper, the title image and the title text.
  virtual void drawBackground();
  // Where a tile's image goes inside its innermost frame: centred by default.
  virtual Point imagePosition(const FrameItemData& item, const Rect& inner) const;
  // Shows `child`, a screen this frame keeps (opened from a tile): brought to the top when
  // it exists, else made by `make` (which also creates it) and adopted; then invalidated
  // and focused.
  template <typename T, typename Make>
  void showChild(T*& child, Make make) {
    if (child != nullptr) {
      raise(child);
    } else {
      mChildren.adopt(child, make());
    }
    present(child);
  }
  static void raise(View* child);
  static void present(View* child);

  int mCaptionBelowImage = 83;  // from the image's top to the caption's
  int mCaptionTextSize = 23;
  ChildViews mChildren;  // the screens shown from the tiles

 private:
  void drawTile(const FrameItemData& item, bool touched);
};

// The pop-ups of tiles over a track, a group of tracks or a saved playlist: translucent,
// closed by any touch-up (after the tile's function when the touch was a tap on a tile).
class FramePopupView : public FrameView {
 public:
  using FrameView::FrameView;

  int onCommand(uint32_t id, uint32_t code, View* fromView) override;

 protected:
  // Asks the application to hide the pop-up, and destroys it.
  void close();
  // The application's hide operation of this pop-up.
  virtual void hide() = 0;
  void drawBackground() override;
  Point imagePosition(const FrameItemData& item, const Rect& inner) const override;

  // The three tiles of an options pop-up (a group's, a saved playlist's): a tall play tile
  // at the left, the pop-up's own action above the delete tile at the right; `action` holds
  // the action's id, images and caption (its place is set here).
  void setOptionTiles(int playId, const FrameItemData& action, int deleteId);

  int mTallTileId = -1;  // the image of this (tall) tile sits 90 pixels lower
  FrameItemData mOptionTiles[3] = {};

  // The question before a delete tile deletes.
  static constexpr int kDeleteQuestion = 109;
};

// The horizontal speed a touch-up carries in the low byte of its flags (0 when the flags
// say the speed is not known).
int touchUpSpeed(uint32_t flags);

// Command 4096 with code 1 (to the left), 2 (to the right) or 3 (neither) for a swipe of
// dx pixels at `speed`.
uint32_t swipeCode(int dx, int speed);

}  // namespace zelio
