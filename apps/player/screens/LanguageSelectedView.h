#pragma once

#include <cstdint>

#include "player/widgets/ScreenKit.h"
#include "view/View.h"

namespace zelio {

class ListView;
class TitleView;

// The list of the 14 interface languages (first start, and the settings).
class LanguageSelectedView : public View {
 public:
  LanguageSelectedView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                       int show = VIEW_SHOW_NORMAL);

  int onCreate() override;
  int onNotify(View* fromView, uint32_t code, uint32_t parameter) override;
  int onDraw() override;

  ListView* mListView = nullptr;
  TitleView* mTitleView = nullptr;
  View* mSubView = nullptr;

 private:
  ChildViews mChildren;
};

}  // namespace zelio
