// sim-listapp: a program on the framework showing one full-screen list view of kRows rows.
// Each row is painted by an adapter: a band at its left in a colour that encodes the row
// number (red = number & 0xFF, green = number >> 8, blue kBandBlue), a grey body with the
// number as text, and a one-pixel separator at the bottom of the body. A screenshot thus
// tells which row is at the top and how far it is scrolled. A 100 ms timer watches the
// list and logs "listapp: rest OFFSET flings N" once the list has stopped after moving.

#include <cstdint>
#include <cwchar>
#include <iterator>
#include <memory>

#include "canvas/Canvas.h"
#include "party/Log.h"
#include "party/Message.h"
#include "party/Party.h"
#include "view/BaseAdapter.h"
#include "view/ListView.h"
#include "view/View.h"

namespace {

using zelio::Canvas;
using zelio::Rect;

constexpr int kRows = 300;
constexpr int kBandWidth = 60;
constexpr uint32_t kBandBlue = 0x5A;
constexpr uint32_t kBackground = 0xFF000000;
constexpr uint32_t kBody = 0xFF303030;
constexpr uint32_t kSeparator = 0xFF808080;
constexpr uint32_t kWatchTimer = 1;
constexpr uint32_t kWatchMs = 100;

uint32_t bandColour(int row) {
  return 0xFF000000 | (static_cast<uint32_t>(row & 0xFF) << 16) |
         (static_cast<uint32_t>((row >> 8) & 0xFF) << 8) | kBandBlue;
}

void fill(Canvas& canvas, Rect rect, uint32_t colour) {
  Rect clip(0, 0, canvas.mBitmap->getWidth(), canvas.mBitmap->getHeight());
  canvas.fillRectColor(clip, rect, colour);
}

class RowAdapter : public zelio::BaseAdapter {
 public:
  void PaintView(Canvas& canvas, zelio::ListViewItem& item, int, int) override {
    const int w = canvas.mBitmap->getWidth();
    const int h = canvas.mBitmap->getHeight();
    const int row = static_cast<int>(item.lParam);
    fill(canvas, Rect(0, 0, kBandWidth, h), bandColour(row));
    fill(canvas, Rect(kBandWidth, 0, w, h - 1), kBody);
    fill(canvas, Rect(kBandWidth, h - 1, w, h), kSeparator);
    wchar_t label[16];
    swprintf(label, std::size(label), L"Row %d", row);
    canvas.setTextSize(28);
    canvas.setTextColor(0xFFFFFFFF);
    Rect text(kBandWidth + 20, 0, w, h);
    canvas.drawText(label, -1, text, zelio::TEXT_FORMAT_VCENTER | zelio::TEXT_FORMAT_SINGLELINE);
  }
  void getview(Rect&, int, int) override {}
  int getCount() override { return kRows; }
};

class ListScreen : public zelio::View {
 public:
  ListScreen() : View(L"listapp", nullptr, nullptr, zelio::VS_FULLSCREEN) {
    const Rect rect(0, 0, width(), height());
    mList = std::make_unique<zelio::ListView>(L"rows", this, &rect, zelio::LVS_LIST);
  }
  ~ListScreen() override { killTimer(kWatchTimer); }
  ListScreen(const ListScreen&) = delete;
  ListScreen& operator=(const ListScreen&) = delete;

  int onCreate() override {
    View::onCreate();
    mList->onCreate();
    mList->setAdapter(&mAdapter);
    for (int i = 0; i < kRows; ++i) {
      zelio::ListViewItem item;
      item.mask = zelio::LVIF_ADAPTER;
      item.iItem = i;
      item.lParam = i;
      mList->insertItem(item);
    }
    setTimer(kWatchTimer, kWatchMs);
    return 0;
  }

  int onNotify(View* view, uint32_t code, uint32_t) override {
    if (view == mList.get() && code == zelio::LISTVIEW_NOTIFY_FLING) ++mFlingFrames;
    return 0;
  }

  // Logs the offset once it has held still for a whole tick after the list moved, with no
  // finger on it and no animation left.
  int onTimer(uint32_t id) override {
    if (id != kWatchTimer) return 0;
    const int offset = mList->getZoneY();
    const bool still = offset == mLastOffset && getCapture() != mList.get() &&
                       !mList->isFlinging() && !mList->mCartoon.isExistGearshift();
    if (offset != mLastOffset) mMoved = true;
    mLastOffset = offset;
    if (still && mMoved) {
      ZLOGI("listapp: rest %d flings %d", offset, mFlingFrames);
      mMoved = false;
      mFlingFrames = 0;
    }
    return 0;
  }

  int onDraw() override {
    zelio::Bitmap* bitmap = mSurfaceEngine->getDrawBitmap(width(), height());
    if (bitmap == nullptr) return 0;
    uint32_t* pixels = bitmap->getPixels();
    const int count = bitmap->getWidth() * bitmap->getHeight();
    for (int i = 0; i < count; ++i) pixels[i] = kBackground;
    mTexture.create(*bitmap);
    return 0;
  }

 private:
  RowAdapter mAdapter;
  std::unique_ptr<zelio::ListView> mList;  // goes before the adapter it paints with
  int mLastOffset = 0;
  bool mMoved = false;
  int mFlingFrames = 0;
};

class ListApp : public zelio::Party {
 public:
  int defaultMessageProcess(zelio::Message&) override { return -1; }
};

}  // namespace

int main() {
  ListApp app;
  app.initialize();
  ListScreen screen;
  screen.onCreate();
  ZLOGI("listapp: ready rows %d", kRows);
  return app.messageAndRenderLoop();
}
