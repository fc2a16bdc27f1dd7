/*
 * Fills a black screen with a title bar and four labelled rows. onCreate builds the rows from
 * kLines, which ties each row to a member pointer, and then writes the values through those
 * members. The space texts are read once there, so they do not follow later changes on the cards.
 */
#include "player/screens/systemInfoView.h"

#include <cstdio>

#include "player/library/BitmapFactory.h"
#include "player/widgets/ScreenDraw.h"
#include "player/widgets/ValueTextView.h"
#include "player/screens/brightnessView.h"
#include "player/widgets/titleView.h"

namespace zelio {

namespace {

constexpr int kTitleText = 34;

// One row: the member that receives the view, its top edge and the text resource of its label.
struct Line {
  ValueTextView* SystemInfoView::*field;
  int y;
  int keyId;
};
constexpr Line kLines[] = {
    {&SystemInfoView::mModelNumber, 122, 56},
    {&SystemInfoView::mFirmwareVersion, 170, 57},
    {&SystemInfoView::mStorageSpace, 218, 58},
    {&SystemInfoView::mUesedSpace, 266, 59},
};

}  // namespace

std::string SystemInfoView::spaceText(const char* path) {
  uint32_t total = 0;
  uint32_t avail = 0;
  uint32_t free = 0;
  // The sizes start at 0, so they are still defined if the query writes nothing.
  Environment::space_info(path, &total, &avail, &free);
  char availText[32] = {};
  char totalText[32] = {};
  Environment::memSizeToStr(avail, availText);
  Environment::memSizeToStr(total, totalText);
  char text[80];
  snprintf(text, sizeof text, "%s left/", availText);
  return std::string(text) + totalText;
}

SystemInfoView::SystemInfoView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                               int show)
    : ParentView(title, parent, rect, style, show) {}

int SystemInfoView::onCreate() {
  mChildren.adopt(mTitleView, makeTitleBar(this, kTitleText));
  for (const Line& line : kLines) {
    const Rect r(46, line.y, 46 + 434, line.y + 30);
    // adopt fills the member named by the row, which the setTextString calls below rely on; a row
    // dropped from kLines would leave its pointer null there.
    auto* view = mChildren.adopt(this->*line.field, new ValueTextView(0, L"info", this, &r, 0));
    view->setTextSize(20);
    view->setTextColor(0xEFEFEF, 0xB4B4B4);
    view->setTextResoure(line.keyId);
  }
  mModelNumber->setTextString("TK41");
  mFirmwareVersion->setTextString("V1.1.4");
  mStorageSpace->setTextString(spaceText("/mnt/firstsd").c_str());
  mUesedSpace->setTextString(spaceText("/mnt/external_sd").c_str());
  setFocus();
  invalidateRect(nullptr);
  return 0;
}

int SystemInfoView::onNotify(View* fromView, uint32_t code, uint32_t) {
  // The null check keeps a missing sender from matching a title bar that does not exist yet.
  if (fromView != nullptr && fromView == mTitleView && code == 1) closeSystemScreen(this);
  return 0;
}

int SystemInfoView::onDraw() { return drawBlackScreen(*this); }

}  // namespace zelio
