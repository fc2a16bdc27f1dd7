#pragma once

#include <cstdint>

#include "util/Point.h"
#include "view/View.h"

namespace zelio {

struct tagDROPDOWN_ITEM;
using DROPDOWN_ITEM_FUN = int (*)(tagDROPDOWN_ITEM* item);

// Item styles of the panel's table.
enum : int {
  DROPDOWN_STYLE_TEXT = 1,
  DROPDOWN_STYLE_IMAGE = 2,
  DROPDOWN_STYLE_ICON = 0x100,
  DROPDOWN_STYLE_IMAGE_TEXT = 0x200,
};

// One cell of the quick-settings panel: its rectangle, images, text and click handlers.
struct tagDROPDOWN_ITEM {
  int id;
  int style;
  int x, y, cx, cy;
  int imageResId;
  int selImageResId;
  int stringId;  // the text of a text button, and the choice it stands for
  DROPDOWN_ITEM_FUN fun;
  DROPDOWN_ITEM_FUN update;
};
using DROPDOWN_ITEM = tagDROPDOWN_ITEM;

constexpr int kDropDownItemCount = 17;
extern DROPDOWN_ITEM dropdownItems[kDropDownItemCount];
// 1 where the item's choice is in force; recomputed at every draw (main thread).
extern int gDropDownItemState[kDropDownItemCount];

// The quick-settings panel pulled down from the top edge: gapless, USB mode, digital
// filter, gain and the four play modes. Pushed back up by an upward swipe of over 80 px.
class DropDownView : public View {
 public:
  DropDownView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
               int show = VIEW_SHOW_NORMAL);

  int onCreate() override;
  int onDraw() override;
  int onTouchDown(int x, int y, uint32_t flags) override;
  int onTouchMove(int x, int y, uint32_t flags) override;
  int onTouchUp(int x, int y, uint32_t flags) override;

  // Reads the choices in force back from the playing list and the device manager.
  static void updateItemState();

  int mSelectedCount = -1;
  DROPDOWN_ITEM* mTouchItem = nullptr;
  Point mTouchDownPoint;

 private:
  // The first item whose inside (borders excluded) holds the point; -1 for none.
  static int hitTest(int x, int y);
  void drawItem(const DROPDOWN_ITEM& item, bool selected);
};

}  // namespace zelio
