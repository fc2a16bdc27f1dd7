#pragma once

#include <cstdint>
#include <memory>

#include "view/View.h"

namespace zelio {

class ListView;
class TitleView;

// The list of the 14 interface languages (first start, and the settings).
class LanguageSelectedView : public View {
 public:
  LanguageSelectedView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                       int show = VIEW_SHOW_NORMAL);
  ~LanguageSelectedView() override;

  int onCreate() override;
  int onNotify(View* fromView, uint32_t code, uint32_t parameter) override;
  int onDraw() override;

  ListView* mListView = nullptr;
  TitleView* mTitleView = nullptr;
  View* mSubView = nullptr;

 private:
  std::unique_ptr<TitleView> mTitle;
  std::unique_ptr<ListView> mList;
};

}  // namespace zelio
