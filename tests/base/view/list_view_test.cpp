/*
 * Drives a list view with synthetic touches and a clock the tests advance by hand, then checks
 * scroll offset, reports sent to the parent screen, row bookkeeping and the pixels on the screen.
 * The fixture owns the list and hands it the base fixture's screen as parent, so the list has to
 * go before the base is torn down. A test builds the list, queues touches, runs the loop and reads
 * the results; what was touched or scrolled is looked at only after a turn of the loop. Touch
 * positions count from the list's own top left corner, pixel positions from the screen's. Two
 * small adapters paint rows in known colours, which lets a pixel tell which part of which row is
 * shown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "SurfaceEngine.h"
#include "canvas/Brush.h"
#include "canvas/Canvas.h"
#include "control_test_loop.h"
#include "party/Message.h"
#include "party/MessageQueue.h"
#include "party/Session.h"
#include "party/Time.h"
#include "view/ListView.h"

namespace zelio {
namespace {

constexpr COLORREF kScreenColor = test::kRecordingScreenColor;
constexpr COLORREF kUpperHalf = 0xFFFF0000;
constexpr COLORREF kLowerHalf = 0xFF00FF00;

// Paints each row opaque: its upper half red, its lower half green.
class HalvesAdapter : public BaseAdapter {
 public:
  void PaintView(Canvas& canvas, ListViewItem&, int, int) override {
    const int w = canvas.mBitmap->getWidth();
    const int h = canvas.mBitmap->getHeight();
    Brush brush;
    Rect upper(0, 0, w, h / 2);
    brush.set(0, kUpperHalf, 0);
    canvas.fillRect(upper, brush);
    Rect lower(0, h / 2, w, h);
    brush.set(0, kLowerHalf, 0);
    canvas.fillRect(lower, brush);
    ++painted;
  }
  void getview(Rect&, int, int) override {}
  // The lists here get their rows through insertItem, so a count of 0 does not keep the rows from
  // being drawn.
  int getCount() override { return 0; }
  // Lets a test assert that the adapter really drew before it trusts the pixels.
  int painted = 0;
};

class ListViewTest : public test::ControlLoopTest {
 protected:
  void SetUp() override {
    // The base has to run first, since the hook is set on its screen object.
    ControlLoopTest::SetUp();
    // What the list answers while it reports.
    screen->onNote = [this](View* view, uint32_t, uint32_t) {
      auto* sender = dynamic_cast<ListView*>(view);
      // -2 marks a report whose sender is no ListView. It differs from -1, which the list answers
      // when no row is selected.
      selectedDuring.push_back(sender != nullptr ? sender->getSelectedItemIndex() : -2);
    };
  }
  void TearDown() override {
    // The list was built with a raw pointer to the screen, so it is destroyed while the base
    // fixture still holds the screen.
    list.reset();
    ControlLoopTest::TearDown();
  }

  // A list 480 wide at y = 100 on the screen, with `rows` rows of 110 pixels.
  ListView& makeList(int rows, int height = 480, uint32_t mask = LVIF_PARAM) {
    const Rect rect(0, 100, 480, 100 + height);
    // The assignment builds the new list before the old one is destroyed. Tests that make several
    // lists therefore reset the member first, so that two lists do not share the screen.
    list = std::make_unique<ListView>(nullptr, screen.get(), &rect, LVS_LIST);
    list->onCreate();
    for (int i = 0; i < rows; ++i) {
      ListViewItem item;
      // The mask names the fields that count. With the default mask lParam equals the row's index
      // at insertion, which is how tests recognise a row later.
      item.mask = mask;
      item.iItem = i;
      item.lParam = i;
      EXPECT_EQ(list->insertItem(item), 0);
    }
    return *list;
  }
  void touch(uint32_t id, int x, int y) { ControlLoopTest::touch(list.get(), id, x, y); }
  // A vertical stroke at x = 240: down at the first y, moves through the others and up
  // where the last move was, `intervalMs` apart (below 60 ms the release is a flick).
  void stroke(std::initializer_list<int> ys, uint32_t intervalMs) {
    // At least one y is required, as the first is read unconditionally. stroke({300, 250, 150},
    // 10) gives down at 300, moves to 250 and 150 after 10 and 20 ms, and up at 150 after 30 ms.
    const int* y = ys.begin();
    touch(VM_TOUCHDOWN, 240, *y);
    for (++y; y != ys.end(); ++y) {
      advanceMs(intervalMs);
      touch(VM_TOUCHMOVE, 240, *y);
    }
    // The release waits one more interval but adds no distance, so the interval alone decides
    // between a flick and a plain release.
    advanceMs(intervalMs);
    touch(VM_TOUCHUP, 240, *(ys.end() - 1));
  }
  // Runs the loop until the list stands still.
  void settle() {
    // This turn is unconditional, so that the list has acted on the last touch before it is asked
    // whether it moves. The bound of 300 turns makes a list that does not come to rest fail its
    // test instead of hanging it.
    runLoop();
    for (int i = 0; i < 300 && (list->mCartoon.isExistGearshift() || list->isFlinging()); ++i) {
      runLoop();
    }
  }

  // Grows by one entry per call of the screen's hook. Clearing screen->notes does not clear it.
  std::vector<int> selectedDuring;
  std::unique_ptr<ListView> list;
};

TEST_F(ListViewTest, ShortListDoesNotMoveDownMovesUpByATwentiethAndBouncesBack) {
  ListView& view = makeList(3);
  touch(VM_TOUCHDOWN, 240, 200);
  advanceMs(100);
  touch(VM_TOUCHMOVE, 240, 300);  // down by 100 at offset 0
  runLoop();
  // Three rows make 330 pixels of content in a 480-pixel list, so there is nothing to scroll to
  // and the downward drag leaves the offset alone.
  EXPECT_EQ(view.getZoneY(), 0);
  EXPECT_EQ(view.getZoneCY(), 330);

  advanceMs(100);
  touch(VM_TOUCHMOVE, 240, 100);  // up by 200
  runLoop();
  // The distance counts from the previous move, not from the touch down: 300 to 100 is 200 pixels,
  // and a twentieth of that is 10. Counted from the down at 200 it would be 5.
  EXPECT_EQ(view.getZoneY(), -10);

  // The long pause keeps the release from being a flick, so the return to 0 is the bounce alone.
  advanceMs(200);
  touch(VM_TOUCHUP, 240, 100);
  settle();
  EXPECT_EQ(view.getZoneY(), 0);
  EXPECT_EQ(count(LISTVIEW_NOTIFY_TAP), 0);
  EXPECT_EQ(count(LISTVIEW_NOTIFY_FLING), 0);
}

TEST_F(ListViewTest, ShortListDoesNotFling) {
  ListView& view = makeList(3);
  stroke({300, 250, 150}, 10);  // a quick flick upwards
  // The fling is asked about after a single turn; settle() waits until any fling is over and would
  // hide one.
  runLoop();
  EXPECT_FALSE(view.isFlinging());
  settle();
  EXPECT_EQ(view.getZoneY(), 0);
  EXPECT_EQ(count(LISTVIEW_NOTIFY_FLING), 0);
}

TEST_F(ListViewTest, LongListFlingsAndATouchStopsItAtOnce) {
  ListView& view = makeList(50);
  stroke({400, 350, 250}, 10);
  runLoop();
  // Content of 5500 pixels leaves plenty of room to fling. Without a running fling the stop
  // checked below would prove nothing, hence the assert.
  ASSERT_TRUE(view.isFlinging());
  EXPECT_GT(count(LISTVIEW_NOTIFY_FLING), 0);
  // The stroke from 400 to 250 drags by 150 pixels, so an offset below -150 can only come from the
  // fling.
  EXPECT_LT(view.getZoneY(), -150);  // moved beyond the drag

  advanceMs(100);
  touch(VM_TOUCHDOWN, 240, 250);
  runLoop();
  const int stoppedAt = view.getZoneY();
  EXPECT_FALSE(view.mCartoon.isExistGearshift());
  EXPECT_FALSE(view.isFlinging());
  // Taken after the stop. Two more turns must add neither movement nor fling reports, even though
  // the finger is still down.
  const int flingFrames = count(LISTVIEW_NOTIFY_FLING);
  runLoop();
  runLoop();
  EXPECT_EQ(view.getZoneY(), stoppedAt);
  EXPECT_EQ(count(LISTVIEW_NOTIFY_FLING), flingFrames);
}

TEST_F(ListViewTest, TapReportsTheRowOnlyDuringTheNotification) {
  ListView& view = makeList(8);
  touch(VM_TOUCHDOWN, 240, 450);  // row 4 spans 440..550
  advanceMs(100);
  touch(VM_TOUCHUP, 240, 450);
  runLoop();
  ASSERT_EQ(screen->notes.size(), 1u);
  EXPECT_EQ(screen->notes[0].code, LISTVIEW_NOTIFY_TAP);
  EXPECT_EQ(screen->notes[0].value, 4u);
  // The index is 4 while the screen's hook runs and -1 once the loop has returned, so a receiver
  // has to read the selection inside the notification.
  ASSERT_EQ(selectedDuring.size(), 1u);
  EXPECT_EQ(selectedDuring[0], 4);
  EXPECT_EQ(view.getSelectedItemIndex(), -1);
  EXPECT_TRUE(screen->commands.empty());
}

TEST_F(ListViewTest, HoldingARowReportsALongPressUnlessTheFingerMovedMoreThan16Pixels) {
  struct Case {
    int moveBy;
    bool reported;
  };
  // 16 and 17 sit on both sides of the limit, and -40 shows that an upward move cancels the long
  // press as well.
  for (const Case& c : {Case{0, true}, Case{16, true}, Case{17, false}, Case{-40, false}}) {
    SCOPED_TRACE(c.moveBy);
    screen->notes.clear();
    makeList(5);
    touch(VM_TOUCHDOWN, 240, 250);  // row 2
    if (c.moveBy != 0) {
      advanceMs(100);
      touch(VM_TOUCHMOVE, 240, 250 + c.moveBy);
    }
    runLoop();
    // The advances add up to 1000 ms since the down, or 1100 with a move, and no report may exist
    // yet. The next 501 ms bring them to 1501 or 1601, when it must.
    advanceMs(1000);
    // The clock moves only by hand, so the test also calls the timer procedure itself and then
    // runs the loop to let the report reach the screen.
    gSession.timerTimerProc();
    runLoop();
    EXPECT_TRUE(screen->notes.empty());  // not yet
    advanceMs(501);
    gSession.timerTimerProc();
    runLoop();
    if (c.reported) {
      ASSERT_EQ(screen->notes.size(), 1u);
      EXPECT_EQ(screen->notes[0].code, LISTVIEW_NOTIFY_LONG_PRESS);
      EXPECT_EQ(screen->notes[0].value, 2u);
    } else {
      EXPECT_EQ(count(LISTVIEW_NOTIFY_LONG_PRESS), 0);
    }
    advanceMs(1600);  // the timer fires once at most
    gSession.timerTimerProc();
    runLoop();
    EXPECT_LE(count(LISTVIEW_NOTIFY_LONG_PRESS), 1);
    // The release is at the last place of the finger, so it brings no movement of its own.
    touch(VM_TOUCHUP, 240, 250 + c.moveBy);
    settle();
    // Holds for the cancelled presses too: no timer may outlive the touch that started it.
    EXPECT_EQ(gSession.timerCount(), 0);
    if (c.reported) {
      // The release of a reported long press is no tap; the next touch taps again.
      EXPECT_EQ(count(LISTVIEW_NOTIFY_TAP), 0);
      advanceMs(100);
      touch(VM_TOUCHDOWN, 240, 250);
      advanceMs(100);
      touch(VM_TOUCHUP, 240, 250);
      settle();
      EXPECT_EQ(count(LISTVIEW_NOTIFY_TAP), 1);
    }
    list.reset();
  }
}

TEST_F(ListViewTest, LeftSwipeOverARowPostsTheSwipeCommandAndNoTap) {
  ListView& view = makeList(4);
  touch(VM_TOUCHDOWN, 300, 200);
  advanceMs(100);
  touch(VM_TOUCHMOVE, 200, 200);
  advanceMs(100);
  // The last 100 pixels arrive with the release itself, without a move before it. The stroke is
  // 200 pixels to the left in all, with y unchanged.
  touch(VM_TOUCHUP, 100, 200);
  runLoop();
  // A swipe arrives among the screen's commands, not among its notes, so both are checked: one
  // command and no tap.
  ASSERT_EQ(screen->commands.size(), 1u);
  EXPECT_EQ(screen->commands[0].id, LISTVIEW_SWIPE_COMMAND);
  EXPECT_EQ(screen->commands[0].code, 1u);
  EXPECT_EQ(screen->commands[0].view, &view);
  EXPECT_EQ(count(LISTVIEW_NOTIFY_TAP), 0);
  EXPECT_EQ(view.getZoneY(), 0);
}

TEST_F(ListViewTest, RowCutByTheTopIsDrawnWithoutItsUpperHalf) {
  HalvesAdapter adapter;
  ListView& view = makeList(6, 480, LVIF_ADAPTER);
  view.setAdapter(&adapter);
  view.setZoneY(-55);  // row 0 spans -55..55 in the list
  runLoop();
  ASSERT_GT(adapter.painted, 0);
  EXPECT_EQ(pixel(240, 99), kScreenColor);  // above the list: nothing of the row
  // Row 0 covers 45..155 on the screen and turns green at 100, so the first visible line is
  // already green. Drawing the row's bitmap from its top at the list's edge would show red here.
  EXPECT_EQ(pixel(240, 100), kLowerHalf);
  EXPECT_EQ(pixel(240, 154), kLowerHalf);
  EXPECT_EQ(pixel(240, 155), kUpperHalf);  // row 1 starts whole
  EXPECT_EQ(pixel(240, 210), kLowerHalf);
}

TEST_F(ListViewTest, RowCutByTheBottomIsDrawnOnlyInsideTheList) {
  HalvesAdapter adapter;
  ListView& view = makeList(6, 480, LVIF_ADAPTER);  // the list ends at y = 580
  view.setAdapter(&adapter);
  view.setZoneY(-55);  // row 4 spans 385..495 in the list, 485..595 on the screen
  runLoop();
  ASSERT_GT(adapter.painted, 0);
  // Row 3 covers 375..485 on the screen, so its last line is 484. Row 4 follows at 485 and changes
  // colour at 540.
  EXPECT_EQ(pixel(240, 484), kLowerHalf);  // row 3 whole
  EXPECT_EQ(pixel(240, 485), kUpperHalf);
  EXPECT_EQ(pixel(240, 539), kUpperHalf);
  EXPECT_EQ(pixel(240, 540), kLowerHalf);
  EXPECT_EQ(pixel(240, 579), kLowerHalf);  // the list's last line
  for (int y : {580, 590, 594, 595, 700}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(pixel(0, y), kScreenColor);  // below the list: nothing of the row
    EXPECT_EQ(pixel(240, y), kScreenColor);
    EXPECT_EQ(pixel(479, y), kScreenColor);
  }
  list.reset();

  // A row taller than the list, cut by both edges: only its middle is drawn.
  makeList(2, 50, LVIF_ADAPTER).setAdapter(&adapter);  // the list spans 100..150
  list->setZoneY(-30);  // row 0 spans 70..180 on the screen
  runLoop();
  EXPECT_EQ(pixel(240, 99), kScreenColor);
  EXPECT_EQ(pixel(240, 100), kUpperHalf);
  EXPECT_EQ(pixel(240, 124), kUpperHalf);
  EXPECT_EQ(pixel(240, 125), kLowerHalf);
  EXPECT_EQ(pixel(240, 149), kLowerHalf);
  EXPECT_EQ(pixel(240, 150), kScreenColor);
  EXPECT_EQ(pixel(240, 179), kScreenColor);
}

TEST_F(ListViewTest, InsertingAtZeroPrependsAndPastTheEndAppends) {
  ListView& view = makeList(2);  // lParam 0, 1
  ListViewItem item;
  item.mask = LVIF_PARAM;
  item.iItem = 0;
  item.lParam = 10;
  EXPECT_EQ(view.insertItem(item), 0);
  // The index is far beyond the three rows present; insertItem takes it as the end instead of
  // refusing it.
  item.iItem = 99;
  item.lParam = 20;
  EXPECT_EQ(view.insertItem(item), 0);
  std::vector<intptr_t> order;
  for (int i = 0; i < view.getItemCount(); ++i) {
    ListViewItem out;
    // For getItem the caller fills in the mask and the index, and the list writes the requested
    // fields back into the same item.
    out.mask = LVIF_PARAM;
    out.iItem = i;
    ASSERT_EQ(view.getItem(out), 1);
    order.push_back(out.lParam);
  }
  EXPECT_EQ(order, (std::vector<intptr_t>{10, 0, 1, 20}));

  struct Refused {
    uint32_t mask;
    int iItem, iSubItem;
  };
  // The refused inserts are a negative index, a sub-item, a state without content and an empty
  // mask. Each answers -1 and leaves the four rows as they were.
  for (const Refused& r : {Refused{LVIF_PARAM, -1, 0}, Refused{LVIF_PARAM, 0, 1},
                           Refused{LVIF_STATE, 0, 0}, Refused{0, 0, 0}}) {
    ListViewItem bad;
    bad.mask = r.mask;
    bad.iItem = r.iItem;
    bad.iSubItem = r.iSubItem;
    EXPECT_EQ(view.insertItem(bad), -1);
  }
  EXPECT_EQ(view.getItemCount(), 4);
}

TEST_F(ListViewTest, TextIsCopiedAndReadBackOnlyWhenItFits) {
  ListView& view = makeList(0);
  WCHAR text[] = L"Album";
  ListViewItem item;
  item.mask = LVIF_TEXT;
  item.pszText = text;
  ASSERT_EQ(view.insertItem(item), 0);
  text[0] = L'X';  // the row keeps its own copy
  WCHAR out[8] = L"-";
  ListViewItem read;
  read.mask = LVIF_TEXT;
  read.pszText = out;
  read.cchTextMax = 8;
  ASSERT_EQ(view.getItem(read), 1);
  EXPECT_EQ(std::wstring(out), L"Album");
  // "Album" needs six characters with its terminator. Eight hold it, five do not.
  WCHAR small[5] = L"-";
  read.pszText = small;
  read.cchTextMax = 5;
  // The answer is 1 although nothing was copied, so the return value does not tell a caller that
  // the buffer was too small; the old content staying in place does.
  ASSERT_EQ(view.getItem(read), 1);
  EXPECT_EQ(std::wstring(small), L"-");
}

TEST_F(ListViewTest, OutOfRangeIndexesAnswerMinusOne) {
  ListView& view = makeList(3);
  ListViewItem item;
  item.mask = LVIF_PARAM;
  // 3 is the first index past the end of three rows.
  for (int index : {-1, 3, 1000}) {
    item.iItem = index;
    EXPECT_EQ(view.getItem(item), -1);
    EXPECT_EQ(view.deleteItem(index), -1);
    EXPECT_EQ(view.setItemState(index, item), -1);
    EXPECT_EQ(view.selectItem(index), -1);
    // setItem answers 0 for a missing row where the other calls answer -1.
    EXPECT_EQ(view.setItem(item), 0);
  }
  EXPECT_EQ(view.getItemCount(), 3);
  EXPECT_EQ(view.getSelectedItem(), nullptr);
  EXPECT_EQ(view.getHotItem(), -1);
  EXPECT_EQ(view.selectItem(1), 1);
  EXPECT_EQ(view.getHotItem(), 1);
  EXPECT_EQ(view.deleteItem(1), 1);  // deleting the selected row forgets it
  EXPECT_EQ(view.getSelectedItem(), nullptr);
}

TEST_F(ListViewTest, EmptyAndZeroHeightListsTakeTouchesWithoutReports) {
  struct Case {
    int rows, height;
  };
  for (const Case& c : {Case{0, 480}, Case{5, 0}}) {
    SCOPED_TRACE(c.height);
    ListView& view = makeList(c.rows, c.height);
    // At 100 ms a step the release is no flick. The drag goes down by 190 and then up by 500,
    // ending above the list's top.
    stroke({10, 200, -300}, 100);
    settle();
    // The content's end never rises above the list's top; the start never leaves it.
    EXPECT_LE(view.getZoneY(), 0);
    // Five rows make 550 pixels, so the offset may lie anywhere from -550 to 0. Without rows both
    // limits meet at 0.
    EXPECT_GE(view.getZoneY() + view.getZoneCY(), 0);
    if (c.rows == 0) {
      EXPECT_EQ(view.getZoneY(), 0);
    }
    EXPECT_EQ(count(LISTVIEW_NOTIFY_TAP), 0);
    EXPECT_EQ(count(LISTVIEW_NOTIFY_LONG_PRESS), 0);
    list.reset();
  }
}

TEST_F(ListViewTest, LayoutsPlaceRowsStripsAndGridCells) {
  struct Case {
    uint32_t style;
    int cells;
    Size content;
    Rect last;
  };
  const Case cases[] = {
      {LVS_LIST, 3, {480, 330}, {0, 220, 480, 330}},
      {0, 7, {480, 480}, {0, 320, 160, 480}},  // icon grid: three 160-pixel cells a line
  };
  for (const Case& c : cases) {
    const Rect rect(0, 0, 480, 480);
    ListView view(nullptr, screen.get(), &rect, c.style);
    view.onCreate();
    for (int i = 0; i < c.cells; ++i) {
      ListViewItem item;
      item.mask = LVIF_PARAM;
      item.iItem = i;
      view.insertItem(item);
    }
    // Called directly, so sizes and places can be read without running the loop. m_rect counts
    // from the start of the content, whatever the scroll offset or the list's place on the screen.
    view.layout();
    EXPECT_EQ(view.mZoneSize.cx, c.content.cx);
    EXPECT_EQ(view.mZoneSize.cy, c.content.cy);
    // Seven cells at three a line fill two lines and start a third, so the last one stands at x =
    // 0, y = 320.
    EXPECT_EQ(view.lastRecord()->m_rect, c.last);
  }
  const Rect rect(0, 0, 480, 200);
  ListView strip(nullptr, screen.get(), &rect, LVS_STRIP);
  strip.onCreate();
  CTRL_LISTVIEW_LAYOUT layout;
  layout.m_sizeItem.set(100, 200);
  strip.setLayout(layout);
  for (int i = 0; i < 5; ++i) {
    ListViewItem item;
    item.mask = LVIF_PARAM;
    item.iItem = i;
    strip.insertItem(item);
  }
  strip.layout();
  EXPECT_EQ(strip.mZoneSize.cx, 500);
  EXPECT_EQ(strip.mZoneSize.cy, 200);
  EXPECT_EQ(strip.lastRecord()->m_rect, Rect(400, 0, 500, 200));
}

// Orders rows by their parameter.
class ParamOrderedList : public ListView {
 public:
  using ListView::ListView;
  // A negative result puts a before b. The difference is narrowed to int, so parameters have to
  // lie close enough for it to fit, as the small values used here do.
  int compare(ListViewRecord* a, ListViewRecord* b) override {
    return static_cast<int>(a->item().lParam - b->item().lParam);
  }
};

TEST_F(ListViewTest, SortOrdersByCompareAndKeepsEqualRowsInOrder) {
  const Rect rect(0, 100, 480, 580);
  ParamOrderedList view(nullptr, screen.get(), &rect, LVS_LIST);
  view.onCreate();
  const int params[] = {3, 1, 2, 1, 0};
  for (int i = 0; i < 5; ++i) {
    ListViewItem item;
    item.mask = LVIF_PARAM | LVIF_IMAGE;
    item.iItem = i;
    item.lParam = params[i];
    item.iImage = 100 + i;  // tells equal rows apart
    view.insertItem(item);
  }
  EXPECT_EQ(view.sort(), 0);
  std::vector<int> images;
  for (ListViewRecord* r = view.firstRecord(); r != nullptr; r = view.nextRecord(r)) {
    images.push_back(r->item().iImage);
  }
  // Parameters 3, 1, 2, 1, 0 belong to images 100 to 104. Sorted they give 104, then 101 before
  // 103 for the two equal ones, then 102 and 100.
  EXPECT_EQ(images, (std::vector<int>{104, 101, 103, 102, 100}));
  // With true as second argument the walk wraps from the last record to the first; without it the
  // walk ends in null, which the loops over records rely on.
  EXPECT_EQ(view.nextRecord(view.lastRecord(), true), view.firstRecord());
  EXPECT_EQ(view.prevRecord(view.firstRecord()), nullptr);
}

TEST_F(ListViewTest, SubItemsAndStatesAreStoredPerRow) {
  ListView& view = makeList(2);
  ListViewItem sub;
  sub.mask = LVIF_TEXTID;
  sub.iItem = 1;
  sub.iSubItem = 2;
  sub.iText = 555;
  // setItem creates the sub-item on an existing row, whereas insertItem refuses an item with a
  // sub-item index.
  EXPECT_EQ(view.setItem(sub), 1);
  ListViewItem read;
  read.mask = LVIF_TEXTID;
  read.iItem = 1;
  read.iSubItem = 2;
  ASSERT_EQ(view.getItem(read), 1);
  EXPECT_EQ(read.iText, 555);
  read.iSubItem = 3;
  EXPECT_EQ(view.getItem(read), -1);

  ListViewItem state;
  // The bit 0x4 lies outside stateMask, so it must not be stored. Reading back with a full mask
  // proves it: only LVIS_ARROW is there.
  state.state = LVIS_ARROW | 0x4;
  state.stateMask = LVIS_ARROW;
  EXPECT_EQ(view.setItemState(0, state), 1);
  // A fresh item is needed, because the old one still asks for sub-item 3.
  read = ListViewItem{};
  read.mask = LVIF_STATE;
  read.stateMask = 0xFFFFFFFF;
  read.iItem = 0;
  ASSERT_EQ(view.getItem(read), 1);
  EXPECT_EQ(read.state, LVIS_ARROW);
}

TEST_F(ListViewTest, DeletingAllRowsResetsTheOffset) {
  ListView& view = makeList(20);
  view.setZoneY(-700);
  EXPECT_EQ(view.deleteAllItems(), 1);
  EXPECT_EQ(view.getItemCount(), 0);
  EXPECT_EQ(view.getZoneY(), 0);
  runLoop();  // renders an empty list
}

TEST_F(ListViewTest, StripDragsSidewaysAndKeepsTheVerticalOffsetAtZero) {
  const Rect rect(0, 100, 480, 300);
  list = std::make_unique<ListView>(nullptr, screen.get(), &rect, LVS_STRIP);
  list->onCreate();
  CTRL_LISTVIEW_LAYOUT layout;
  layout.m_sizeItem.set(160, 200);
  list->setLayout(layout);
  for (int i = 0; i < 10; ++i) {  // 1600 pixels of content
    ListViewItem item;
    item.mask = LVIF_PARAM;
    item.iItem = i;
    list->insertItem(item);
  }
  // Sets a vertical offset that a strip must not keep, so the check for 0 below does not pass by
  // default.
  list->setZoneY(-40);
  touch(VM_TOUCHDOWN, 400, 100);
  advanceMs(100);
  touch(VM_TOUCHMOVE, 300, 100);
  advanceMs(100);
  touch(VM_TOUCHMOVE, 200, 100);
  runLoop();
  // The finger went from 400 to 200, and the content follows one to one. With 1600 pixels of
  // content in 480 the range is -1120 to 0, so no bounce follows.
  EXPECT_EQ(list->mZonePoint.x, -200);
  EXPECT_EQ(list->getZoneY(), 0);
  advanceMs(100);
  touch(VM_TOUCHUP, 200, 100);
  settle();
  EXPECT_EQ(list->mZonePoint.x, -200);  // inside its range: stays
  EXPECT_EQ(count(LISTVIEW_NOTIFY_TAP), 0);
}

// Paints each row in a colour of its own: the row number in red and green, blue 0x5A.
class NumberedAdapter : public BaseAdapter {
 public:
  void PaintView(Canvas& canvas, ListViewItem& item, int, int) override {
    Brush brush;
    brush.set(0, colourOf(item.iItem), 0);
    Rect all(0, 0, canvas.mBitmap->getWidth(), canvas.mBitmap->getHeight());
    canvas.fillRect(all, brush);
    ++painted;
  }
  void getview(Rect&, int, int) override {}
  int getCount() override { return 0; }
  static COLORREF colourOf(int row) {
    // Row 300 is 0x012C and gives 0xFF012C5A. Only the low 16 bits of the row are used, so rows
    // 65536 apart share a colour.
    return 0xFF00005Au | static_cast<uint32_t>(row & 0xFFFF) << 8;
  }
  int painted = 0;
};

// Scrolling a long list far and back: only the rows near the visible part keep their
// textures, the others are drawn again on their way back, and the frame is the same.
TEST_F(ListViewTest, RowsFarFromTheVisiblePartGiveBackTheirTexturesAndDrawTheSameAgain) {
  struct Case {
    const char* name;
    uint32_t style;
    Size cell;
    int rows;
    int maxHeld;  // rows meeting the band of three list sizes, each with one texture
  };
  // The limits come to 15 for the list, 11 lines of three, that is 33, for the grid, and 16 for
  // the strip. The 2 added covers lines cut by either end of the band.
  const Case cases[] = {
      {"list", LVS_LIST, {480, 110}, 300, 480 * 3 / 110 + 2},
      {"grid", 0, {160, 160}, 600, (480 * 3 / 160 + 2) * 3},
      {"strip", LVS_STRIP, {100, 480}, 300, 480 * 3 / 100 + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NumberedAdapter adapter;
    const Rect rect(0, 100, 480, 580);
    list = std::make_unique<ListView>(nullptr, screen.get(), &rect, c.style);
    list->onCreate();
    CTRL_LISTVIEW_LAYOUT layout;
    layout.m_sizeItem = c.cell;
    list->setLayout(layout);
    list->setAdapter(&adapter);
    for (int i = 0; i < c.rows; ++i) {
      ListViewItem item;
      item.mask = LVIF_ADAPTER;
      item.iItem = i;
      list->insertItem(item);
    }
    const bool strip = c.style == LVS_STRIP;
    // Writes the offset directly, on the axis the style scrolls along, so the list has to be
    // invalidated by hand before the loop draws it.
    auto scrollTo = [&](int offset) {
      (strip ? list->mZonePoint.x : list->mZonePoint.y) = offset;
      list->invalidateRect(nullptr);
      runLoop();
    };
    auto shown = [] {
      std::vector<uint32_t> pixels;
      // Samples every seventh line and every fifth column of the list's area, which is enough to
      // tell rows of different colours apart.
      for (int y = 100; y < 580; y += 7) {
        for (int x = 0; x < 480; x += 5) pixels.push_back(pixel(x, y));
      }
      return pixels;
    };
    scrollTo(-130);
    const std::vector<uint32_t> first = shown();
    // At offset -130 the first 110-pixel row and the first 100-pixel strip cell are gone, so
    // number 1 is in the corner. The grid's first line reaches to 160, so cell 0 still is.
    EXPECT_EQ(pixel(0, 100), NumberedAdapter::colourOf(strip ? 1 : c.style == 0 ? 0 : 1));
    const int paintedFirst = adapter.painted;

    // Touch a row (its selected image is drawn too), then scroll a list size at a time to
    // the end and back.
    touch(VM_TOUCHDOWN, 240, 200);
    runLoop();
    int mostHeld = list->getTextureCount();
    const int content = strip ? list->mZoneSize.cx : list->getZoneCY();
    int offset = -130;
    for (; offset > 480 - content; offset -= 480) {
      scrollTo(offset);
      mostHeld = std::max(mostHeld, list->getTextureCount());
    }
    // The first loop ends with an offset it has not drawn, at or past the end of the range. This
    // loop draws there first, so the last rows get their turn. For the list that is -32770, with
    // the content's end 230 pixels below the list's top.
    for (; offset < -130; offset += 480) {
      scrollTo(offset);
      mostHeld = std::max(mostHeld, list->getTextureCount());
    }
    // The steps back land exactly on -130, where the loop stops before drawing, so the starting
    // view is drawn here for the comparison.
    scrollTo(-130);
    EXPECT_LE(mostHeld, c.maxHeld);
    EXPECT_GT(mostHeld, 0);
    EXPECT_GE(adapter.painted, c.rows);  // every row drawn at least once
    EXPECT_GT(adapter.painted, paintedFirst + c.rows);  // those seen first drawn again
    EXPECT_EQ(shown(), first);

    // Rows removed while holding textures leave the count right.
    while (list->getItemCount() > 2) list->deleteItem(0);
    runLoop();
    // Two rows are left; 4 allows each a normal and a selected image.
    EXPECT_LE(list->getTextureCount(), 4);
    list->deleteAllItems();
    EXPECT_EQ(list->getTextureCount(), 0);
    list.reset();
  }
}

// Rows found by index, by record and by a touch agree with the rows' order after inserts
// in the middle, deletes and a sort, in a list and in a grid, far down a long list.
TEST_F(ListViewTest, RowsAreFoundByIndexRecordAndTouchAfterInsertsDeletesAndASort) {
  for (uint32_t style : {static_cast<uint32_t>(LVS_LIST), 0u}) {
    SCOPED_TRACE(style);
    const Rect rect(0, 100, 480, 580);
    list = std::make_unique<ParamOrderedList>(nullptr, screen.get(), &rect, style);
    list->onCreate();
    auto insert = [&](int at, intptr_t param) {
      ListViewItem item;
      item.mask = LVIF_PARAM;
      item.iItem = at;
      item.lParam = param;
      ASSERT_EQ(list->insertItem(item), 0);
    };
    for (int i = 0; i < 3000; ++i) insert(i, 3 * i);  // params 0, 3, 6, ...
    insert(0, -3);
    // After the insert at the front, index 1500 holds 4497, so 4499 lands before it. That is the
    // one pair out of order, which gives the later sort something to do.
    insert(1500, 4500 - 1);
    insert(99999, 9000);  // past the end: appended
    list->deleteItem(10);
    // Removes the row before the last, with parameter 8997. Together with the delete at 10 this
    // leaves 3001 rows.
    list->deleteItem(list->getItemCount() - 2);
    const auto check = [&] {
      int index = 0;
      for (ListViewRecord* r = list->firstRecord(); r != nullptr; r = list->nextRecord(r)) {
        ASSERT_EQ(list->recordAt(index), r);
        ASSERT_EQ(list->indexOf(r), index);
        ++index;
      }
      EXPECT_EQ(index, list->getItemCount());
      EXPECT_EQ(list->recordAt(index), nullptr);
      // Touches far down: the row under the finger is the one its place gives.
      list->layout();
      const int perLine = style == 0 ? 3 : 1;
      const int cellH = style == 0 ? 160 : 110;
      for (int row : {0, 1, 1499, 1500, 2000, index - 1}) {
        const int line = row / perLine;
        list->setZoneY(-(line * cellH));
        screen->notes.clear();
        tap(list.get(), (row % perLine) * 160 + 20, (row % perLine) * 160 + 20, 50);
        runLoop();
        ASSERT_EQ(count(LISTVIEW_NOTIFY_TAP), 1) << row;
        EXPECT_EQ(screen->notes[0].value, static_cast<uint32_t>(row));
      }
    };
    check();
    std::vector<intptr_t> before;
    for (ListViewRecord* r = list->firstRecord(); r != nullptr; r = list->nextRecord(r)) {
      before.push_back(r->item().lParam);
    }
    ASSERT_EQ(list->sort(), 0);
    std::vector<intptr_t> after;
    for (ListViewRecord* r = list->firstRecord(); r != nullptr; r = list->nextRecord(r)) {
      after.push_back(r->item().lParam);
    }
    // The parameters from before the sort, ordered independently, serve as the reference; equality
    // also shows that no row was lost or doubled.
    std::sort(before.begin(), before.end());
    EXPECT_EQ(after, before);
    check();
    list.reset();
  }
}

// The places of the rows as the layout rules describe them, one row after the other.
struct ReferenceLayout {
  std::vector<Rect> rows;
  Size content;
};
// Walks a cursor over the rows and wraps it by each style's own rule, giving a plain reference for
// the list's layout. w and h are the list's size, n the number of rows.
ReferenceLayout placeOneByOne(uint32_t style, int w, int h, const CTRL_LISTVIEW_LAYOUT& lay,
                              int n) {
  ReferenceLayout out;
  const Rect& m = lay.m_rcMargin;
  const int itemW = lay.m_sizeItem.cx;
  const int itemH = lay.m_sizeItem.cy;
  int x = m.left;
  int y = m.top;
  if ((style & LVS_STRIP) != 0) {
    // The cell's height is ignored: a strip cell reaches from the top margin to the list's height
    // less the bottom margin.
    for (int i = 0; i < n; ++i, x += itemW) out.rows.emplace_back(x, y, x + itemW, h - m.bottom);
    out.content.set(x + m.right, h - m.top - m.bottom);
  } else if ((style & 7) == 0) {
    const Size& gap = lay.m_sizeItemExtra;
    for (int i = 0; i < n; ++i) {
      // The gap after a cell counts even at the end of a line. With 110-wide cells, gap 12 and
      // margins 20 and 15, cells stand at 20, 142 and 264; the next would need 386 + 110 + 12 + 15
      // = 523 and wraps at 480. The second condition keeps a cell wider than the list on the
      // current line when it is the first there.
      if (x + itemW + gap.cx + m.right > w && x != m.left) {
        x = m.left;
        y += itemH + gap.cy;
      }
      out.rows.emplace_back(x, y, x + itemW, y + itemH);
      x += itemW + gap.cx;
    }
    out.content.set(w - m.left - m.right, n == 0 ? m.top + m.bottom : y + itemH + m.bottom);
  } else {
    for (int i = 0; i < n; ++i) {
      out.rows.emplace_back(x, y, x + itemW, y + itemH);
      x += itemW;
      // A line ends once the cursor reaches the list's width, so its last row may stick out. Later
      // lines start at 0, not at the left margin. Rows 100 wide with margin 30 stand at 30 to 430,
      // and the sixth starts the next line at 0.
      if (x >= w) {
        x = 0;
        y += itemH;
      }
    }
    // An unfinished line still has to be added, while a full one has already moved y on. With
    // 50-pixel rows and margins 7 and 9, four rows give 7 + 9 + 50 and five give 57 + 9, both 66.
    // The test of n matters because a left margin makes x non-zero without rows.
    out.content.set(w - m.left - m.right, y + m.bottom + (x != 0 && n != 0 ? itemH : 0));
  }
  return out;
}

TEST_F(ListViewTest, RowsArePlacedAsOneByOneInEveryLayout) {
  struct Case {
    const char* name;
    uint32_t style;
    Size item;
    Size gap;
    Rect margin;
  };
  const Case cases[] = {
      {"full-width rows", LVS_LIST, {480, 110}, {}, {}},
      {"narrow rows with margins", LVS_LIST, {100, 50}, {}, {30, 7, 5, 9}},
      {"rows wider than the list", LVS_LIST, {600, 40}, {}, {10, 0, 0, 0}},
      {"grid", 0, {160, 160}, {}, {}},
      {"grid with gaps and margins", 0, {110, 90}, {12, 8}, {20, 5, 15, 10}},
      {"grid cell wider than the list", 0, {500, 90}, {4, 4}, {3, 3, 3, 3}},
      {"strip with margins", LVS_STRIP, {100, 0}, {}, {4, 6, 8, 10}},
  };
  for (const Case& c : cases) {
    // 4 and 5 lie on both sides of a full line of the narrow rows, 0 leaves only the margins, and
    // 37 runs over many lines.
    for (int n : {0, 1, 4, 5, 37}) {
      SCOPED_TRACE(std::string(c.name) + ", rows " + std::to_string(n));
      const Rect rect(0, 100, 480, 580);
      ListView view(nullptr, screen.get(), &rect, c.style);
      view.onCreate();
      CTRL_LISTVIEW_LAYOUT layout;
      layout.m_sizeItem = c.item;
      layout.m_sizeItemExtra = c.gap;
      layout.m_rcMargin = c.margin;
      view.setLayout(layout);
      for (int i = 0; i < n; ++i) {
        ListViewItem item;
        // Every third row is plain and the others carry a parameter, so both kinds have to be
        // placed correctly side by side.
        item.mask = i % 3 == 0 ? LVIF_ADAPTER : LVIF_ADAPTER | LVIF_PARAM;  // plain or not
        item.iItem = i;
        view.insertItem(item);
      }
      view.layout();
      const ReferenceLayout expected = placeOneByOne(c.style, 480, 480, layout, n);
      EXPECT_EQ(view.mZoneSize.cx, expected.content.cx);
      EXPECT_EQ(view.mZoneSize.cy, expected.content.cy);
      for (int i = 0; i < n; ++i) EXPECT_EQ(view.recordAt(i)->m_rect, expected.rows[i]) << i;
    }
  }
}

// Rows with nothing but their index and kind (the library lists' rows) take a record only
// while they are drawn or asked for: a long list holds a few dozen records whatever was
// scrolled through, and answers as if every row had its own.
TEST_F(ListViewTest, PlainRowsHoldRecordsOnlyNearTheVisiblePartAndAnswerLikeOthers) {
  NumberedAdapter adapter;
  const Rect rect(0, 100, 480, 580);
  list = std::make_unique<ListView>(nullptr, screen.get(), &rect, LVS_LIST);
  list->onCreate();
  list->setAdapter(&adapter);
  constexpr int kRows = 100000;
  for (int i = 0; i < kRows; ++i) {
    ListViewItem item;
    item.mask = LVIF_ADAPTER;
    item.iItem = i;
    item.lParam = 3;
    item.paramType = 1;
    ASSERT_EQ(list->insertItem(item), 0);
  }
  EXPECT_EQ(list->getItemCount(), kRows);
  // A hundred thousand inserts have created no record, as all rows share the same kind and
  // parameter and differ only in their index.
  EXPECT_EQ(list->mRecordHead.count, 0);
  runLoop();
  EXPECT_EQ(list->getZoneCY(), kRows * 110);

  // A row changed on the way keeps its change; a far one is found and tapped by index.
  ListViewItem state;
  state.state = LVIS_ARROW;
  state.stateMask = LVIS_ARROW;
  ASSERT_EQ(list->setItemState(2, state), 1);
  int mostRecords = 0;
  // Jumps 40 list heights at a time, about 570 stops, so the peak is measured all along the list
  // without drawing every row.
  for (int y = 0; y > 480 - list->getZoneCY(); y -= 480 * 40) {
    list->setZoneY(y);
    runLoop();
    mostRecords = std::max(mostRecords, list->mRecordHead.count);
  }
  list->setZoneY(-(kRows - 4) * 110);
  runLoop();
  EXPECT_EQ(pixel(0, 100), NumberedAdapter::colourOf(kRows - 4));
  // The limit is 16: the 15 rows that can meet the band of three list sizes, and one more for row
  // 2, whose changed state has to be kept.
  EXPECT_LE(mostRecords, 480 * 3 / 110 + 3);
  tap(list.get(), 20, 20, 130);  // the row at 130 in the list: kRows - 3
  runLoop();
  ASSERT_EQ(count(LISTVIEW_NOTIFY_TAP), 1);
  EXPECT_EQ(screen->notes[0].value, static_cast<uint32_t>(kRows - 3));
  ListViewItem read;
  read.mask = LVIF_STATE | LVIF_PARAM | LVIF_ADAPTER;
  read.stateMask = 0xFFFFFFFF;
  for (int row : {0, 2, 777, kRows - 1}) {
    SCOPED_TRACE(row);
    read.iItem = row;
    ASSERT_EQ(list->getItem(read), 1);
    EXPECT_EQ(read.lParam, 3);
    EXPECT_EQ(read.paramType, 1);
    EXPECT_EQ(read.state, row == 2 ? LVIS_ARROW : 0u);
    EXPECT_EQ(list->recordAt(row)->item().iItem, row);
    EXPECT_EQ(list->indexOf(list->recordAt(row)), row);
  }
  // Looking up rows all over the list must not pile up records either; the limit here is 21.
  EXPECT_LE(list->mRecordHead.count, 480 * 3 / 110 + 8);

  // A row of another kind, and one put before the others, keep every row's own item.
  ListViewItem other;
  other.mask = LVIF_ADAPTER;
  other.iItem = kRows;
  other.lParam = 4;
  ASSERT_EQ(list->insertItem(other), 0);
  other.iItem = 0;
  other.lParam = 5;
  ASSERT_EQ(list->insertItem(other), 0);
  EXPECT_EQ(list->getItemCount(), kRows + 2);
  EXPECT_EQ(list->recordAt(0)->item().lParam, 5);
  // An item's iItem is the index it was inserted with and does not shift when a row is put before
  // it: position 1 still holds the item numbered 0.
  EXPECT_EQ(list->recordAt(1)->item().iItem, 0);
  EXPECT_EQ(list->recordAt(kRows)->item().iItem, kRows - 1);
  EXPECT_EQ(list->recordAt(kRows + 1)->item().lParam, 4);
  EXPECT_EQ(list->deleteItem(0), 1);
  EXPECT_EQ(list->recordAt(0)->item().iItem, 0);
  EXPECT_EQ(list->deleteAllItems(), 1);
  EXPECT_EQ(list->mRecordHead.count, 0);
}

}  // namespace
}  // namespace zelio
