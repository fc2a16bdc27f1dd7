#pragma once

#include <cstdint>

#include "player/widgets/ScreenKit.h"
#include "view/View.h"

namespace zelio {

class Button;

// The question shown when a card is inserted: scan it now? Buttons 40 (yes) and 41 (no).
class SDInsertView : public View {
 public:
  SDInsertView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
               int show = VIEW_SHOW_NORMAL);

  // 1 the internal card, 2 the external one; chooses the question text.
  void setSDType(int mmc);
  int getSDType() const { return mSdType; }

  // Yes (40) starts a scan of the card; every command closes the question.
  int onCommand(uint32_t id, uint32_t code, View* fromView) override;
  int onDraw() override;

  Button* mButton[2] = {nullptr, nullptr};
  int mTitleId = 0;
  int mSdType = -1;

 private:
  ChildViews mChildren;  // behind mButton
};

}  // namespace zelio
