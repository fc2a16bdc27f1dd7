/*
 * Draws a title bar with a back and a menu button and turns taps on them into notifications to the
 * parent. onTouchDown records the touched button in mTouchFunction, which onDraw reads to pick the
 * images. onTouchUp clears it and notifies the parent only if the finger lifts near the same
 * button.
 */
#include "player/widgets/titleView.h"

#include "canvas/Canvas.h"
#include "player/widgets/ScreenDraw.h"

namespace zelio {

namespace {
constexpr int kBackHitRight = 90;  // a touch-down left of this arms the back button
constexpr int kMenuHitWidth = 89;  // ... within this of the right end arms the menu button
// The release zones are wider than the touch-down zones, so a finger may drift inward. On a bar
// 480 wide, back arms at x < 90 and fires at x < 150; menu arms at x >= 391 and fires at x >= 331.
constexpr int kBackReleaseRight = 150;
constexpr int kMenuReleaseWidth = 149;
constexpr int kMenuImageWidth = 58;
constexpr int kTitleTextSize = 28;
constexpr int kTitleFormat = TEXT_FORMAT_END_ELLIPSIS | TEXT_FORMAT_VCENTER | TEXT_FORMAT_CENTER;
}  // namespace

TitleView::TitleView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style, int show)
    : View(title, parent, rect, style | kStyleBackAndMenu, show) {}

int TitleView::setTitle(int resourceId) {
  mTitleResourceId = resourceId;
  invalidateRect(nullptr);
  return 0;
}

int TitleView::setMenuImageResId(int normalId, int pressId) {
  mMenuImageResId = normalId;
  mMenuPressImageResId = pressId;
  invalidateRect(nullptr);
  return 0;
}

int TitleView::onCreate() {
  invalidateRect(nullptr);
  return 0;
}

int TitleView::onTouchDown(int x, int, uint32_t) {
  if (x < kBackHitRight) {
    mTouchFunction = 1;
  } else if (x >= width() - kMenuHitWidth) {
    mTouchFunction = 2;
  } else {
    mTouchFunction = 0;
  }
  invalidateRect(nullptr);
  return 0;
}

int TitleView::onTouchUp(int x, int, uint32_t) {
  const int function = mTouchFunction;
  mTouchFunction = 0;
  if (mParent != nullptr) {
    // Tested first because the constructor always adds flag 2: with flag 1 set as well, only back
    // is reported.
    if ((mStyle & kStyleBackButton) != 0) {
      if (x < kBackReleaseRight && function == 1) mParent->onNotify(this, kNotifyBack, 0);
    } else if ((mStyle & kStyleBackAndMenu) != 0) {
      if (x < kBackReleaseRight && function == 1) {
        mParent->onNotify(this, kNotifyBack, 0);
      } else if (x >= width() - kMenuReleaseWidth && function == 2) {
        mParent->onNotify(this, kNotifyMenu, 0);
      }
    }
  }
  // Still uses this view after onNotify, so the parent must not delete it inside that call.
  invalidateRect(nullptr);
  return 0;
}

int TitleView::onDraw() {
  return drawOnBlack(*this, [&](Canvas& canvas) {
    canvas.setBkMode(TEXT_BK_TRANSPARENT);
    canvas.setTextColor(0xffffff);
    canvas.setTextSize(kTitleTextSize);
    if (mTitleResourceId != 0) {
      Rect area(0, 0, width(), height());
      canvas.drawTextResource(mTitleResourceId, area, kTitleFormat);
    }
    // The images follow the title, so they lie over the ends of a title long enough to reach them.
    if ((mStyle & (kStyleBackButton | kStyleBackAndMenu)) != 0) {
      canvas.drawImageResource(mTouchFunction == 1 ? kBackPressedImage : kBackImage, 0, 0, true);
    }
    if ((mStyle & kStyleBackAndMenu) != 0) {
      const int image = mTouchFunction == 2 ? mMenuImageResId : mMenuPressImageResId;
      canvas.drawImageResource(image, width() - kMenuImageWidth, 0, true);
    }
  });
}

// Redraws when invalid, then draws the texture at the corner, as every plain view.
}  // namespace zelio
