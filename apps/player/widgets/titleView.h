#pragma once

#include <cstdint>

#include "view/View.h"

namespace zelio {

// Height of the title bar along the top of a screen; the screen's content starts below it.
constexpr int kTitleHeight = 72;

// The title bar of the browsers, menus and settings screens: the screen's title from the
// resource file, a back button at the left end and a menu button at the right end. Taps on
// the buttons reach the parent as onNotify(this, 1, 0) (back) and onNotify(this, 2, 0)
// (menu).
class TitleView : public View {
 public:
  enum : uint32_t { kStyleBackButton = 1, kStyleBackAndMenu = 2 };
  enum : uint32_t { kNotifyBack = 1, kNotifyMenu = 2 };
  enum : int { kBackImage = 2058, kBackPressedImage = 2059 };

  // Every title bar gets both buttons: flag 2 is always added to the style.
  TitleView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
            int show = VIEW_SHOW_NORMAL);

  int setTitle(int resourceId);
  using View::setTitle;
  // The menu button's images: `normalId` is shown while it is touched, `pressId` otherwise.
  int setMenuImageResId(int normalId, int pressId);

  int onCreate() override;
  int onDestroy() override { return 0; }
  int onTouchDown(int x, int y, uint32_t flags) override;
  int onTouchMove(int x, int y, uint32_t flags) override { return 0; }
  int onTouchUp(int x, int y, uint32_t flags) override;
  int onDraw() override;

  int mTitleResourceId = 0;
  int mMenuImageResId = 0;
  int mMenuPressImageResId = 0;
  int mTouchFunction = 0;  // 0 none, 1 back, 2 menu
};

}  // namespace zelio
