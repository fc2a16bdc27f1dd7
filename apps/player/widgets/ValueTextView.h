#pragma once

#include <cstdint>
#include <memory>

#include "util/Color.h"
#include "view/View.h"

namespace zelio {

// A line holding a key (a resource text) followed by a value text. A release posts
// VM_COMMAND with its id to the parent.
class ValueTextView : public View {
 public:
  ValueTextView(uint32_t id, const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                int show = VIEW_SHOW_NORMAL);
  ~ValueTextView() override;

  // A null or empty value is ignored: the previous drawing stays.
  void setTextString(const char* value);
  void setTextResoure(int id);
  void setTextColor(COLORREF keyColor, COLORREF valueColor);
  void setTextSize(int size);
  void setBackground(int normalId, int selectId) {
    mNormalBgdResId = normalId;
    mSelectBgdResId = selectId;
  }

  int onTouchDown(int x, int y, uint32_t flags) override;
  int onTouchUp(int x, int y, uint32_t flags) override;
  int onDraw() override;

  char* mText = nullptr;  // owned
  int resId = 0;
  int ResType = 0;
  COLORREF mValueColor = 0xefefef;    // the key's colour
  COLORREF mContextColor = 0x969696;  // the value's colour
  int mNormalBgdResId = 0;
  int mSelectBgdResId = 0;
  int mSize = 16;
  int mPress = 0;
  int mLeft = 0;
  int mTop = 0;
  int mLayoutType = 0;
  int mKeyLen = 0;

 private:
  std::unique_ptr<char[]> mTextStorage;  // behind mText
};

}  // namespace zelio
