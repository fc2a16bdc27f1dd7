#pragma once

#include <cstdint>

#include "view/View.h"

namespace zelio {

class Button;

// The question shown when a card is inserted: scan it now? Buttons 40 (yes) and 41 (no).
class SDInsertView : public View {
 public:
  SDInsertView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
               int show = VIEW_SHOW_NORMAL);

  // 1 the internal card, 2 the external one.
  void setSDType(int mmc);
  int getSDType() const { return mSdType; }

  int onCommand(uint32_t id, uint32_t code, View* fromView) override;
  int onDraw() override;
  int onRender() override;

  Button* mButton[2] = {nullptr, nullptr};
  int mTitleId = 0;
  int mSdType = -1;
};

}  // namespace zelio
