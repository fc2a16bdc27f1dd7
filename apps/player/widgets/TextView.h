#pragma once

#include <cstdint>
#include <memory>

#include "util/Color.h"
#include "view/View.h"

namespace zelio {

// A one-line text (a resource text or an 8-bit text) with an optional background and
// icon, laid out left, centred or right.
class TextView : public View {
 public:
  static constexpr int kMaxTextChars = 102;
  static constexpr int kIconBufferBytes = 10032;

  TextView(uint32_t id, const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
           int show = VIEW_SHOW_NORMAL);
  ~TextView() override;

  // Text in the language's code page, cut at 102 characters; null leaves the view empty.
  void setTextString(const char* text);
  void setTextResoure(int id);
  void setTextColor(COLORREF color);
  void setSelectColor(COLORREF color) { mSelectColor = color; }
  void setTextSize(int size);
  void setTextLayoutType(int type);  // 0 left, 1 centred, 2 right
  void setAlpa(int value) { mAlpha_value = value; }
  void setBackground(int normalId, int selectId, int selectDisabledId = 0);
  void setSelect(int select);
  void setEnable(int enable);
  void setIcon(int resId, bool show);
  void setVisiable(bool visible);

  int onTouchDown(int x, int y, uint32_t flags) override;
  int onTouchUp(int x, int y, uint32_t flags) override;
  int onDraw() override;
  // Places the text (and icon) for the next draw.
  void computeLeft();

  WCHAR* iText = nullptr;
  int iTextLen = 0;
  int resId = 0;
  int ResType = 0;  // 1 draw resId, 0 draw iText
  COLORREF mColor = 0xff0000;
  COLORREF mSelectColor = static_cast<COLORREF>(-1);
  int mNormalBgdResId = 0;
  int mSelectBgdResId = 0;
  int mSelectDisBgdResId = 0;
  int mSelect = 0;
  int mEnable = 1;
  int mSize = 16;
  int mPress = 0;
  int mLeft = 0;
  int mTop = 0;
  int mLayoutType = 0;
  int mLog = 0;
  bool mVisiable = true;
  int mIconRes = 0;
  bool showIcon = false;
  int mIconX = 0;
  int mIconY = 0;
  int mAlpha_value = 255;
  bool onTouchFresh = true;

 private:
  void freeText();
  std::unique_ptr<WCHAR[]> mTextStorage;  // behind iText
};

}  // namespace zelio
