/*
 * Lists the interface languages and applies the one picked. The rows are created in language id
 * order, so the row number that comes back in onNotify serves directly as the id. A choice is
 * handed to gPlayer, the playing view is shown, and the screen then posts its own destruction.
 */
#include "player/screens/LanguageSelectedView.h"

#include "player/shell/Player.h"
#include "player/widgets/ScreenDraw.h"
#include "party/Log.h"
#include "player/widgets/titleView.h"
#include "view/ListView.h"

namespace zelio {

namespace {

constexpr int kTitleText = 31;
// The language names in the order of the language ids 0 to 13.
constexpr int kLanguageNames[] = {48, 47, 49, 50, 51, 52, 53, 54, 55, 110, 111, 117, 127, 129};

}  // namespace

LanguageSelectedView::LanguageSelectedView(const WCHAR* title, View* parent, const Rect* rect,
                                           uint32_t style, int show)
    : View(title, parent, rect, style, show) {}

int LanguageSelectedView::onCreate() {
  mChildren.adopt(mTitleView, makeTitleBar(this, kTitleText));

  mChildren.adopt(mListView,
                  makeList<ListView>(this, L"Option List", belowTitle(*this), LVS_LIST | LVS_REPORT));
  for (int i = 0; i < static_cast<int>(std::size(kLanguageNames)); ++i) {
    ListViewItem item;
    item.mask = LVIF_TEXTID | LVIF_PARAM;
    item.iItem = i;
    item.iText = kLanguageNames[i];
    // The row, its parameter and the language id are the same number: row 2 shows text 49 and
    // selects language 2.
    item.lParam = i;
    mListView->insertItem(item);
  }
  invalidateRect(nullptr);
  return 0;
}

// The title bar's code 1 passes both tests with language still 0, so going back also sets language
// 0 and leaves the screen.
int LanguageSelectedView::onNotify(View* fromView, uint32_t code, uint32_t parameter) {
  if (code != 1) return 0;
  int language = 0;
  if (fromView != nullptr && fromView == mListView) {
    ZLOGI("index=%d", static_cast<int>(parameter));
    if (static_cast<int>(parameter) < mListView->getItemCount()) {
      language = static_cast<int>(parameter);
    }
  } else if (fromView == nullptr || fromView != mTitleView) {
    return 0;
  }
  gPlayer.setLangId(language);
  gPlayer.showPlayingView();
  postMessage(this, VM_DESTROY, 0, 0);
  return 0;
}

int LanguageSelectedView::onDraw() { return drawBlackScreen(*this); }

}  // namespace zelio
