// The control gallery: a list of a few hundred rows, an icon grid painted by an adapter, a
// horizontal strip, two track bars and buttons under a title bar with back and forward
// buttons, all with the resource file's images.

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <memory>
#include <vector>

#include "DemoApp.h"
#include "canvas/Canvas.h"
#include "party/Log.h"
#include "party/Session.h"
#include "util/Point.h"
#include "view/BaseAdapter.h"
#include "view/Button.h"
#include "view/ListView.h"
#include "view/Trackbar.h"

namespace demo {

namespace {

using zelio::Canvas;
using zelio::Rect;

constexpr int kTitleBarHeight = 72;
// Ids that come back in onCommand(). ControlScreen tests its three as a range, so 20 to 22 must
// stay consecutive, and none may equal kSwipeCommand, which arrives by the same path.
constexpr uint32_t kBackButton = 1;
constexpr uint32_t kForwardButton = 2;
constexpr uint32_t kPreviousButton = 20;
constexpr uint32_t kPlayButton = 21;
constexpr uint32_t kNextButton = 22;
constexpr int kListRows = 300;
constexpr int kRowIcons[] = {2107, 2108, 2109, 2110, 2133, 2134, 2135, 2136, 2138, 2139, 2140};
constexpr int kGridTiles[] = {2065, 2067, 2069, 2072, 2074, 2076, 2078, 2112, 2114,
                              2116, 2118, 2120, 2122, 2126, 2130, 2137, 2000, 2003};
constexpr int kStripImages[] = {2043, 2044, 2045, 2047, 2053, 2033};

constexpr int kCentredLine =
    zelio::TEXT_FORMAT_CENTER | zelio::TEXT_FORMAT_VCENTER | zelio::TEXT_FORMAT_SINGLELINE;

// Clips to the whole bitmap, so the canvas must have one selected first. `rect` is a copy, which
// lets callers pass temporaries.
void fillRect(Canvas& canvas, Rect rect, uint32_t colour) {
  Rect clip(0, 0, canvas.mBitmap->getWidth(), canvas.mBitmap->getHeight());
  canvas.fillRectColor(clip, rect, colour);
}

constexpr int kFooterTop = 744;
// A release this far right of the press turns a vertical list's stroke into a swipe.
constexpr int kListRightSwipe = 160;

// A vertical list that reports right swipes too (the list itself reports left ones), so
// both directions switch screens over it.
class SwipeListView : public zelio::ListView {
 public:
  using ListView::ListView;

  int onTouchDown(int x, int y, uint32_t flags) override {
    mDown.set(x, y);
    return ListView::onTouchDown(x, y, flags);
  }
  // The list finishes its own handling first and its result is what is returned; the swipe is an
  // addition measured from the point onTouchDown() stored.
  int onTouchUp(int x, int y, uint32_t flags) override {
    const int result = ListView::onTouchUp(x, y, flags);
    const int dx = x - mDown.x;
    const int dy = y - mDown.y;
    // The stroke must be mostly horizontal: 200 pixels to the right allow a drift of at most 99 up
    // or down, so scrolling does not turn the page. The parent gets the command
    // DemoScreen::onCommand() handles, where kSwipeRight leads to the previous screen.
    if (dx > kListRightSwipe && std::abs(dy) < dx / 2 && mParent != nullptr) {
      postMessage(mParent, zelio::VM_COMMAND, kSwipeRight << 16 | kSwipeCommand, toParameter(this));
    }
    return result;
  }

 private:
  zelio::Point mDown;
};

// The status line and page indicator at the bottom, a view of its own above the lists
// (they draw their last partly shown row past their bottom edge).
class Footer : public zelio::View {
 public:
  // `status` points to the owner's text pointer, not to the text, and is followed at each draw.
  // The owner's pointer must therefore outlive the footer.
  Footer(DemoApp& app, zelio::View* parent, const wchar_t* const* status)
      : View(L"footer", parent, &footerRect(), 0), mApp(app), mStatus(status) {}

  // Takes the same steps as DemoScreen::onDraw(), since the footer is a view with its own bitmap.
  // The lock covers the drawing and the texture until the return.
  int onDraw() override {
    zelio::Bitmap* bitmap = mSurfaceEngine->getDrawBitmap(width(), height());
    if (bitmap == nullptr) return 0;
    zelio::AutoLock lock(zelio::gSessionLocal.mCanvasMutex);
    mCanvas.renew(nullptr);
    mCanvas.select(bitmap);
    mCanvas.mViewRect.set(0, 0, width(), height());
    mCanvas.setBkMode(zelio::TEXT_BK_TRANSPARENT);
    fillRect(mCanvas, Rect(0, 0, width(), height()), 0xFF101010);
    fillRect(mCanvas, Rect(0, 0, width(), 1), 0xFF303030);
    mCanvas.setTextSize(16);
    mCanvas.setTextColor(0xFFB0C0FF);
    Rect status(0, 0, width(), 22);
    mCanvas.drawText(*mStatus, -1, status, kCentredLine);
    const int count = static_cast<int>(mApp.screenCount());
    const int left = (width() - count * 28) / 2;
    for (int i = 0; i < count; ++i) {
      const bool shown = static_cast<size_t>(i) == mApp.currentIndex();
      // The footer draws in its own coordinates: 770 - 744 = 26 puts the dots at the height
      // paintFrame() uses on the other screens.
      const int top = 770 - kFooterTop;
      fillRect(mCanvas, Rect(left + i * 28 + 6, top, left + i * 28 + 22, top + 16),
               shown ? 0xFFFFFFFF : 0xFF606060);
    }
    mTexture.create(*bitmap);
    return 0;
  }

 private:
  // A static object, because the base class is given its address before the members of Footer
  // exist.
  static const Rect& footerRect() {
    static const Rect rect(0, kFooterTop, 480, 800);
    return rect;
  }
  DemoApp& mApp;
  const wchar_t* const* mStatus;
};

// A screen with a title bar: its own title in the middle, a back button (previous screen)
// on the left and a list button (next screen) on the right, and a status line below.
class GalleryScreen : public DemoScreen {
 public:
  // Both buttons have the screen as parent, and their ids are handled in onCommand(). The second
  // starts at 480 - 58 = 422, so the two mirror each other.
  GalleryScreen(DemoApp& app, const wchar_t* title) : DemoScreen(app, title) {
    const Rect backRect(0, 0, 58, kTitleBarHeight);
    mBack = std::make_unique<zelio::Button>(kBackButton, nullptr, this, &backRect,
                                            zelio::Button::kStyleNoFrame);
    mBack->setNormalImageId(2058);
    mBack->setPressedImageId(2059);
    const Rect forwardRect(480 - 58, 0, 480, kTitleBarHeight);
    mForward = std::make_unique<zelio::Button>(kForwardButton, nullptr, this, &forwardRect,
                                               zelio::Button::kStyleNoFrame);
    mForward->setNormalImageId(2035);
    mForward->setPressedImageId(2034);
  }

  // Takes the two title buttons and passes on the rest, above all the swipe command; a subclass
  // that overrides this has to pass on what it does not handle.
  int onCommand(uint32_t id, uint32_t code, zelio::View* view) override {
    if (id == kBackButton) {
      mApp.switchScreen(-1);
      return 0;
    }
    if (id == kForwardButton) {
      mApp.switchScreen(1);
      return 0;
    }
    return DemoScreen::onCommand(id, code, view);
  }

 protected:
  // Runs inside DemoScreen::onDraw(). The background goes first and paintGallery() last, so a
  // subclass draws over it. paintFrame() is not called here: the title is drawn above and the
  // footer draws the dots.
  void paint(Canvas& canvas) override {
    fillRect(canvas, Rect(0, 0, width(), height()), 0xFF101010);
    fillRect(canvas, Rect(0, 0, width(), kTitleBarHeight), 0xFF202838);
    fillRect(canvas, Rect(0, kTitleBarHeight - 2, width(), kTitleBarHeight), 0xFF4080FF);
    canvas.setTextSize(28);
    canvas.setTextColor(0xFFFFFFFF);
    Rect title(58, 0, width() - 58, kTitleBarHeight);
    canvas.drawText(getTitle(), -1, title, kCentredLine);
    paintGallery(canvas);
  }

  // The footer has its own bitmap and is invalidated separately. It is null until finish() has
  // run.
  void refresh() override {
    DemoScreen::refresh();
    if (mFooter) mFooter->invalidateRect(nullptr);
  }
  // showScreen() has already changed currentIndex(), so this redraw moves the filled dot to this
  // screen.
  void onEnter() override {
    if (mFooter) mFooter->invalidateRect(nullptr);
  }

  // Adds the footer; called last by each screen's constructor so it lies above the lists.
  void finish() { mFooter = std::make_unique<Footer>(mApp, this, &mStatusText); }

  virtual void paintGallery(Canvas&) {}

  // `format` needs exactly one %d, and the result has to fit 63 characters plus the terminator.
  // The text is rewritten in place, so mStatusText stays valid and the footer finds the new text
  // at its next draw.
  void setStatus(const wchar_t* format, int value) {
    swprintf(mStatus, std::size(mStatus), format, value);
    ZLOGI("demo: %ls", mStatus);
    if (mFooter) mFooter->invalidateRect(nullptr);
  }

 private:
  std::unique_ptr<zelio::Button> mBack;
  std::unique_ptr<zelio::Button> mForward;
  wchar_t mStatus[64] = L"Drag, fling and tap the controls";
  const wchar_t* mStatusText = mStatus;
  // Declared last and so destroyed first, before the status text it points to.
  std::unique_ptr<Footer> mFooter;
};

// ---------------------------------------------------------------------------------------

class ListScreen : public GalleryScreen {
 public:
  explicit ListScreen(DemoApp& app) : GalleryScreen(app, L"List of 300 rows") {
    const Rect rect(0, kTitleBarHeight, 480, kFooterTop);
    mList = std::make_unique<SwipeListView>(nullptr, this, &rect, zelio::LVS_LIST);
    mList->onCreate();
    mList->setTextColor(0xFFFFFFFF, 0xFFFFFF80);
    // Item number and lParam are the same zero-based value, while the text counts from one: i = 6
    // gives row 7 with track 007. The 11 icons repeat from the twelfth row on.
    for (int i = 0; i < kListRows; ++i) {
      wchar_t text[48];
      swprintf(text, std::size(text), L"Row %d \u00b7 track %03d", i + 1, i + 1);
      zelio::ListViewItem item;
      item.mask = zelio::LVIF_TEXT | zelio::LVIF_IMAGE | zelio::LVIF_PARAM;
      item.iItem = i;
      item.pszText = text;
      item.cchTextMax = static_cast<int>(wcslen(text));
      item.iImage = kRowIcons[i % std::size(kRowIcons)];
      item.lParam = i;
      mList->insertItem(item);
    }
    finish();
  }

  // The value is zero-based, so 6 is reported as row 7, matching the row's own text. Other senders
  // and codes are ignored.
  int onNotify(zelio::View* view, uint32_t code, uint32_t value) override {
    if (view == mList.get() && code == zelio::LISTVIEW_NOTIFY_TAP) {
      setStatus(L"Row %d tapped", static_cast<int>(value) + 1);
    }
    return 0;
  }

 private:
  std::unique_ptr<zelio::ListView> mList;
};

// ---------------------------------------------------------------------------------------

// Paints a grid cell: a dark tile, the icon in the middle, its id below.
class TileAdapter : public zelio::BaseAdapter {
 public:
  // Draws in the coordinates of the bitmap it is given. At a width of 120 the icon, taken as 65
  // wide, starts at (120 - 65) / 2 = 27; the label fills the strip from 20 to 5 pixels above the
  // bottom. `isSec` picks the blue tile.
  void PaintView(Canvas& canvas, zelio::ListViewItem& item, int isSec, int) override {
    const int w = canvas.mBitmap->getWidth();
    const int h = canvas.mBitmap->getHeight();
    fillRect(canvas, Rect(4, 4, w - 4, h - 4), isSec ? 0xFF3050A0 : 0xFF282828);
    canvas.drawImageResource(item.iImage, (w - 65) / 2, 6, true);
    wchar_t label[8];
    swprintf(label, std::size(label), L"%d", item.iImage);
    canvas.setTextSize(12);
    canvas.setTextColor(0xFFC0C0C0);
    Rect text(0, h - 20, w, h - 5);
    canvas.drawText(label, -1, text, kCentredLine);
  }
  void getview(Rect&, int, int) override {}
  int getCount() override { return static_cast<int>(std::size(kGridTiles)); }
};

class ControlScreen : public GalleryScreen {
 public:
  // From top to bottom: the bars with their captions from 80 to 197, the buttons from 206 to 306,
  // the strip from 316 to 422 and the grid from 428 to the footer. The rectangles are fixed, so
  // moving one means checking its neighbours.
  explicit ControlScreen(DemoApp& app) : GalleryScreen(app, L"Grid, strip, bars, buttons") {
    makeGrid();
    makeStrip();
    makeBars();
    makeButtons();
    finish();
  }

  // Controls are told apart by their address, not by an id. A grid position is turned into the
  // tile's image id, so position 2 reports 2069; the modulo keeps the lookup inside the array.
  int onNotify(zelio::View* view, uint32_t code, uint32_t value) override {
    if (view == mGrid.get() && code == zelio::LISTVIEW_NOTIFY_TAP) {
      setStatus(L"Tile %d tapped", kGridTiles[value % std::size(kGridTiles)]);
    } else if (view == mStrip.get() && code == zelio::LISTVIEW_NOTIFY_TAP) {
      setStatus(L"Strip picture %d tapped", static_cast<int>(value) + 1);
    } else if (view == mSeek.get() && code == zelio::Trackbar::kNotifySet) {
      setStatus(L"Seek bar at %d", static_cast<int>(value));
    } else if (view == mBrightness.get() && code == zelio::Trackbar::kNotifySet) {
      setStatus(L"Brightness bar at %d", static_cast<int>(value));
    }
    return 0;
  }

  int onCommand(uint32_t id, uint32_t code, zelio::View* view) override {
    if (id >= kPreviousButton && id <= kNextButton) {
      setStatus(L"Button %d pressed", static_cast<int>(id));
      return 0;
    }
    return GalleryScreen::onCommand(id, code, view);
  }

 protected:
  // These captions belong to the screen's own bitmap and sit above the bars: "Seek" ends at 98,
  // where its bar begins.
  void paintGallery(Canvas& canvas) override {
    canvas.setTextSize(16);
    canvas.setTextColor(0xFFD0D0D0);
    Rect seek(30, 80, 450, 98);
    canvas.drawText(L"Seek", -1, seek, zelio::TEXT_FORMAT_SINGLELINE);
    Rect brightness(30, 156, 450, 174);
    canvas.drawText(L"Brightness", -1, brightness, zelio::TEXT_FORMAT_SINGLELINE);
  }

 private:
  // At 120 by 105 pixels four cells fit side by side, so the 18 tiles need five rows, 525 pixels
  // in a view 316 high. The item count comes from kGridTiles, as in TileAdapter::getCount(), and
  // the two must agree.
  void makeGrid() {
    const Rect rect(0, 428, 480, kFooterTop);
    mGrid = std::make_unique<SwipeListView>(nullptr, this, &rect, 0);
    mGrid->onCreate();
    zelio::CTRL_LISTVIEW_LAYOUT layout;
    layout.m_sizeItem.set(120, 105);
    layout.m_sizeItemIcon.set(65, 80);
    mGrid->setLayout(layout);
    mGrid->setAdapter(&mTiles);
    for (int i = 0; i < static_cast<int>(std::size(kGridTiles)); ++i) {
      zelio::ListViewItem item;
      item.mask = zelio::LVIF_ADAPTER | zelio::LVIF_IMAGE | zelio::LVIF_PARAM;
      item.iItem = i;
      item.iImage = kGridTiles[i];
      item.lParam = i;
      mGrid->insertItem(item);
    }
  }

  // Twelve items of 110 pixels make 1320, far wider than the 480 of the screen, so there is
  // something to scroll. The item height of 106 fills the rectangle from 316 to 422. The six
  // pictures are each used twice.
  void makeStrip() {
    const Rect rect(0, 316, 480, 422);
    mStrip = std::make_unique<zelio::ListView>(nullptr, this, &rect, zelio::LVS_STRIP);
    mStrip->onCreate();
    zelio::CTRL_LISTVIEW_LAYOUT layout;
    layout.m_sizeItem.set(110, 106);
    layout.m_sizeItemIcon.set(91, 91);
    layout.m_rcMargin.set(8, 0, 8, 0);
    mStrip->setLayout(layout);
    mStrip->setTextColor(0xFFFFFFFF, 0xFFFFFF80);
    for (int i = 0; i < 12; ++i) {
      zelio::ListViewItem item;
      item.mask = zelio::LVIF_IMAGE | zelio::LVIF_PARAM;
      item.iItem = i;
      item.iImage = kStripImages[i % std::size(kStripImages)];
      item.lParam = i;
      mStrip->insertItem(item);
    }
  }

  // Both bars report to onNotify(); their ids 30 and 31 stay clear of the buttons' 20 to 22. Each
  // range is set before the position that has to lie in it.
  void makeBars() {
    const Rect seekRect(30, 98, 450, 154);
    mSeek = std::make_unique<zelio::Trackbar>(30, nullptr, this, &seekRect, 0);
    zelio::CTRL_TRACKBAR_LAYOUT seek;
    seek.m_iImageBk = 2100;
    seek.m_iImageTrackDone = 2101;
    seek.m_iImageThumb = 2103;
    seek.m_iFocusedImageThumb = 2104;
    seek.m_iFocusedImageTrackDone = 2101;
    seek.m_sizeThumb.set(23, 13);
    mSeek->setLayout(seek);
    mSeek->setRange(0, 100);
    mSeek->setPosition(35);

    const Rect brightnessRect(28, 178, 451, 197);
    mBrightness = std::make_unique<zelio::Trackbar>(31, nullptr, this, &brightnessRect, 0);
    zelio::CTRL_TRACKBAR_LAYOUT brightness;
    brightness.m_iImageBk = 1998;
    brightness.m_iImageTrackDone = 1999;
    brightness.m_iImageThumb = 1997;
    brightness.m_sizeThumb.set(20, 19);
    mBrightness->setLayout(brightness);
    mBrightness->setRange(0, 255);
    mBrightness->setPosition(180);
  }

  void makeButtons() {
    struct Layout {
      uint32_t id;
      int left, size, normal, pressed;
    };
    const Layout layouts[] = {{kPreviousButton, 70, 93, 2092, 2093},
                              {kPlayButton, 190, 100, 2097, 2098},
                              {kNextButton, 317, 93, 2095, 2096}};
    for (const Layout& layout : layouts) {
      // Centres each button in a band 100 pixels high that starts at 206: a size of 93 gives 206 +
      // 7 / 2 = 209, the play button's 100 gives 206.
      const int top = 206 + (100 - layout.size) / 2;
      const Rect rect(layout.left, top, layout.left + layout.size, top + layout.size);
      auto button = std::make_unique<zelio::Button>(layout.id, nullptr, this, &rect,
                                                    zelio::Button::kStyleNoFrame);
      button->setNormalImageId(layout.normal);
      button->setPressedImageId(layout.pressed);
      mButtons.push_back(std::move(button));
    }
  }

  // Declared before mGrid, which is given a pointer to it, so it is destroyed after the grid.
  TileAdapter mTiles;
  std::unique_ptr<zelio::ListView> mGrid;
  std::unique_ptr<zelio::ListView> mStrip;
  std::unique_ptr<zelio::Trackbar> mSeek;
  std::unique_ptr<zelio::Trackbar> mBrightness;
  std::vector<std::unique_ptr<zelio::Button>> mButtons;
};

}  // namespace

// The screen classes are local to this file, so createScreens() gets them through these functions,
// as a DemoScreen that it then owns.
std::unique_ptr<DemoScreen> makeListScreen(DemoApp& app) {
  return std::make_unique<ListScreen>(app);
}
std::unique_ptr<DemoScreen> makeControlScreen(DemoApp& app) {
  return std::make_unique<ControlScreen>(app);
}

}  // namespace demo
