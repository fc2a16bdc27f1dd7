#pragma once

#include <cstdint>

#include "SurfaceEngine.h"
#include "player/widgets/ScreenKit.h"
#include "view/View.h"

namespace zelio {

class Button;

// Answers of the dialogs.
enum ViewIdEnum : int {
  VIEW_ID_NULL = 0,
  VIEW_ID_OK = 1,
  VIEW_ID_YES = 2,
  VIEW_ID_NO = 3,
};

// The modal yes/no dialog; its destruction ends the application's modal loop with the
// answer (NO unless YES was pressed).
class MessageView : public View {
 public:
  MessageView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
              int show = VIEW_SHOW_NORMAL);

  void setTextId(int titleId, int contentId1, int contentId2);

  int onCommand(uint32_t id, uint32_t code, View* fromView) override;
  int onDestroy() override;
  int onDraw() override;

  SurfaceTexture mBkTextures;
  int mType = 0;
  int mTitleId = 0;
  int mContentId1 = 0;
  int mContentId2 = 0;
  int mResult = VIEW_ID_NO;
  Button* mButton[2] = {nullptr, nullptr};

 private:
  ChildViews mChildren;  // behind mButton
};

}  // namespace zelio
