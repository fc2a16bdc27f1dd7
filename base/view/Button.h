#pragma once

#include <cstdint>

#include "view/View.h"

namespace zelio {

// A push button: a background image (normal and pressed), an optional resource text and,
// unless style bits 0x18 say otherwise, a frame of its own. Posts VM_COMMAND (its id, the
// button as View::toParameter in parameter 2) to its parent on release; buttons 10 and 11
// also on press.
class Button : public View {
 public:
  enum : uint32_t { kStyleNoFrame = 0x08, kStylePressedTextBlue = 0x10 };

  Button(uint32_t id, const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
         int show = VIEW_SHOW_NORMAL);

  int onTouchDown(int x, int y, uint32_t flags) override;
  int onTouchUp(int x, int y, uint32_t flags) override;
  int onDraw() override;
  int onRender() override;

  void setNormalImageId(int id);
  void setPressedImageId(int id) { mPressedImageId = id; }
  // A resource text id (0: none), drawn centred at size 24.
  void setTitle(int textId);
  using View::setTitle;
  void setAlphaValue(int value) { mAlphaValue = value; }
  void setStartPostion(int x, int y) {
    mXstart = x;
    mYstart = y;
  }
  // Shows the button held (n != 0) or released.
  void setTextEnable(int n);
  void setSelected(bool selected) { mSelected = selected; }

  int mOperating = 0;
  bool mPressed = false;
  int mPressedImageId = 0;
  int mNormalImageId = 0;
  int mTitleTextId = 0;
  int mAlphaValue = 0;
  int mBackImageId = 0;
  bool mSelected = false;
  int mXstart = 0;
  int mYstart = 0;

 private:
  void postCommand();
};

}  // namespace zelio
