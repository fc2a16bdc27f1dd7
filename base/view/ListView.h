#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "SurfaceEngine.h"
#include "party/GestureDetector.h"
#include "party/List.h"
#include "util/Color.h"
#include "util/Point.h"
#include "util/Rect.h"
#include "util/Size.h"
#include "view/BaseAdapter.h"
#include "view/Cartoon.h"
#include "view/View.h"

namespace zelio {

// Mask bits of a list item.
enum : uint32_t {
  LVIF_TEXT = 0x1,
  LVIF_IMAGE = 0x2,
  LVIF_PARAM = 0x4,
  LVIF_STATE = 0x8,
  LVIF_TEXTID = 0x1000,
  LVIF_ADAPTER = 0x10000,     // painted by the adapter; iItem and lParam copied too
  LVIF_ALTERNATE = 0x100000,  // centred text id in a darker box
};
// State bits that reserve room for an indicator at the right of a row.
enum : uint32_t { LVIS_INDICATOR = 0x10000, LVIS_ARROW = 0x20 };

// Notifications and commands a list view sends its parent.
enum : uint32_t {
  LISTVIEW_NOTIFY_TAP = 1,
  LISTVIEW_NOTIFY_LONG_PRESS = 6,
  LISTVIEW_NOTIFY_FLING = 10,
  LISTVIEW_SWIPE_COMMAND = 0x1000,  // VM_COMMAND id; code 1 = to the left
  LISTVIEW_LONG_PRESS_TIMER = 1600,
};

// Style bits of a list view: none of 0x07 an icon grid, 0x04 a horizontal strip, 0x01 or
// 0x02 a vertical list.
enum : uint32_t { LVS_LIST = 0x01, LVS_REPORT = 0x02, LVS_STRIP = 0x04 };

// The exchange record of one row or sub-item.
struct ListViewItem {
  uint32_t mask = 0;
  int iItem = 0;
  int iSubItem = 0;
  uint32_t state = 0;
  uint32_t stateMask = 0;
  WCHAR* pszText = nullptr;  // owned by the row once copied into it
  int cchTextMax = 0;
  int iImage = 0;
  intptr_t lParam = 0;
  int paramType = 0;
  int iText = 0;
};

// The item of a row or sub-item together with the text it owns.
struct OwnedListItem {
  ListViewItem item;
  std::unique_ptr<WCHAR[]> text;

  // Copies the fields `mask` selects (the text as an owned copy).
  void assign(const ListViewItem& from, uint32_t mask);
};

struct tagCTRL_LISTVIEW_SUBITEM {
  ListHead m_list;
  void* m_pItem = nullptr;  // reserved
  OwnedListItem m_lvItem;
};
using LISTVIEW_SUBITEM = tagCTRL_LISTVIEW_SUBITEM;

// One row: its place in the content, its two cached images and its item.
struct ListViewRecord {
  ListViewRecord() = default;
  ~ListViewRecord();
  ListViewRecord(const ListViewRecord&) = delete;
  ListViewRecord& operator=(const ListViewRecord&) = delete;

  ListHead m_list;
  List m_listSub;  // LISTVIEW_SUBITEM
  Rect m_rect;     // in content coordinates
  int m_iFun = 0;
  SurfaceTexture mTextures[2];  // normal, selected
  uint32_t mTexturesUpdate = 0xFFFFFFFF;
  OwnedListItem m_lvItem;
  int mTexturedSlot = -1;  // place in the list view's rows with textures, -1 when none
  int mRowIndex = -1;      // display index, while the list view's numbering is current
  bool mPlain = false;     // made for a plain row and unchanged since: may be given back

  ListViewItem& item() { return m_lvItem.item; }
  LISTVIEW_SUBITEM* findSub(int number);
};

struct tagCTRL_LISTVIEW_LAYOUT {
  void* m_hInstance = nullptr;
  Size m_sizeItem;
  Size m_sizeItemIcon;
  Size m_sizeItemExtra;  // gaps between grid cells
  Rect m_rcMargin;       // left, top, right, bottom
  int m_iImageActive = 0;
  int m_iImageArrow = 0;
};
using CTRL_LISTVIEW_LAYOUT = tagCTRL_LISTVIEW_LAYOUT;

// The scrolling list: rows drawn into cached textures and composed at the scroll offset
// every frame. Follows the finger, flings, bounces back at its ends, and reports taps (1),
// long presses (6), fling frames (10) and left swipes (VM_COMMAND 0x11000) to its parent.
//
// Only the rows near the visible part keep their textures: the visible part and one list
// height (or width, for a strip) on either side. A row that leaves that band gives its
// textures back and is drawn again when it comes back, so a list of 100,000 rows holds the
// textures of a few dozen, whatever was scrolled through.
class ListView : public View {
 public:
  ListView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
           int show = VIEW_SHOW_NORMAL);
  ~ListView() override;

  int onCreate() override;
  int onDestroy() override;
  int onRender() override;
  int onTouchDown(int x, int y, uint32_t flags) override;
  int onTouchMove(int x, int y, uint32_t flags) override;
  int onTouchUp(int x, int y, uint32_t flags) override;
  int onTimer(uint32_t id) override;

  // Rows. Indexes count from 0 in display order.
  virtual int insertItem(const ListViewItem& item);  // 0, or -1 refused
  virtual int setItem(const ListViewItem& item);     // 1
  virtual int deleteItem(int index);                 // 1, or -1 without such a row
  virtual int deleteAllItems();
  virtual int getItem(ListViewItem& item);  // 1, or -1 without such a row
  virtual int getItemCount();
  virtual int getHotItem();
  virtual int getZoneY() { return mZonePoint.y; }
  virtual int getZoneCY() { return mZoneSize.cy; }
  virtual int setZoneY(int y);  // returns the previous offset
  virtual int setItemState(int index, const ListViewItem& item);
  virtual ListViewItem* getSelectedItem();
  virtual int getSelectedItemIndex();
  virtual int compare(ListViewRecord* a, ListViewRecord* b);
  virtual int selectItem(int index);
  virtual int drawListRecord(ListViewRecord* record, int status);
  virtual int drawRecord(ListViewRecord* record, int status);
  virtual int renderRecord(ListViewRecord* record);

  void setLayout(const CTRL_LISTVIEW_LAYOUT& layout);
  COLORREF setTextColor(COLORREF normal, COLORREF selected);
  void setAdapter(BaseAdapter* adapter) { mListAdapter = adapter; }
  BaseAdapter* getAdapter() const { return mListAdapter; }
  int sort();
  void refresh();
  void layout();
  bool isFlinging() const { return mCartoonRiffle; }
  // Textures held by the rows (normal and selected images counted apart).
  int getTextureCount() const;

  // Record access.
  ListViewRecord* firstRecord();
  ListViewRecord* lastRecord();
  ListViewRecord* nextRecord(ListViewRecord* record, bool cycle = false);
  ListViewRecord* prevRecord(ListViewRecord* record, bool cycle = false);
  ListViewRecord* recordAt(int index);
  int indexOf(ListViewRecord* record);

  // Scrolling (public for the screens that scroll by keys).
  void cartoonDrag(int distance);
  void cartoonDragX(int distance);
  int cartoonModifyDistance(int distance);
  int cartoonModifyDistanceX(int distance);
  void cartoonRiffle(int speed);
  void cartoonTropic();
  void cartoonShift();

  List mRecordHead;  // every record made (the display order is mRows)
  Point mZonePoint;
  Size mZoneSize;
  bool mNeetLayout = true;
  ListViewRecord* mFirstPaintRecord = nullptr;
  ListViewRecord* mFocusedRecord = nullptr;
  ListViewRecord* mSelectedRecord = nullptr;
  uint32_t mFocusedTime = 0;
  int mSelectedIndex = -1;
  int mSelectedIndexRight = -1;
  ListViewRecord* mUserSelectedRecord = nullptr;
  CTRL_LISTVIEW_LAYOUT mLayoutIcon;
  CTRL_LISTVIEW_LAYOUT mLayoutList;
  Point mTouchDownPosition;
  Point mTouchPrevPosition;
  bool mTouchMove = false;
  // Set when this touch's long press was reported: its release is then no tap as well
  // (the screen opened for the long press would be covered by the tap's screen at once).
  bool mLongPressed = false;
  bool mCartoonRiffle = false;
  BaseAdapter* mListAdapter = nullptr;
  int m_bDrage = 0;
  COLORREF mTextColor = 0;
  COLORREF mSelectedTextColor = 0xFFFFFF;
  GestureDetector mGestureDetector;
  int mSelCurX = 0;
  int mSelDestX = 0;
  int mRightOption = 0;
  Cartoon mCartoon;

 private:
  // The rows holding textures, in no order; each row knows its slot (main thread).
  std::vector<ListViewRecord*> mTexturedRecords;
  // Where layout() puts row i (rectOf): cells along lines, the first line apart.
  struct RowPlaces {
    int firstPerLine = INT_MAX;  // rows in the first line, and in each later one
    int perLine = INT_MAX;
    int firstX = 0;  // x of the first cell of the first line and of the later ones
    int lineX = 0;
    int stepX = 0;  // from a cell to the next in a line, from a line to the next
    int stepY = 0;
    int top = 0;
    int bottom = 0;  // a strip's cells end there
    int cellW = 0;
    int cellH = 0;
  };
  // The rows in display order (nullptr: a plain row without a record; see ListView.cpp).
  // mRecordHead holds every record made, in no particular order. Main thread.
  std::vector<ListViewRecord*> mRows;
  bool mRowIndexesCurrent = true;  // every record's mRowIndex is its place in mRows
  std::vector<ListViewRecord*> mPlainRecords;  // records made for plain rows
  bool mHasPlainRows = false;
  intptr_t mPlainParam = 0;  // the lParam and paramType of every plain row
  int mPlainParamType = 0;
  RowPlaces mPlaces;

  bool isStrip() const { return (mStyle & LVS_STRIP) != 0; }
  bool isIconGrid() const { return (mStyle & 7) == 0; }
  const CTRL_LISTVIEW_LAYOUT& activeLayout() const {
    return isIconGrid() ? mLayoutIcon : mLayoutList;
  }
  void layoutIfNeeded();
  ListViewRecord* recordFromPoint(int x, int y);
  ListViewRecord* findFirstPainRecord();
  Rect rectOf(int index) const;
  int firstIndexEndingAfter(int edge) const;
  bool isPlainRow(const ListViewItem& item) const;
  ListViewRecord* adoptRecord(std::unique_ptr<ListViewRecord> record);
  ListViewRecord* makePlainRecord(int index);
  void makeEveryRowLasting();
  void destroyRecord(ListViewRecord* record);
  bool isNearShown(const Rect& place) const;
  void releaseFarPlainRows();
  void removeRecord(ListViewRecord* record);
  void removeAllRecords();
  void renumberRows();
  void dropHighlight(bool redraw);
  void startAnimation(int distance, int size);
  void postLeftSwipe();
  int applyShift(int distance);
  void holdTextures(ListViewRecord* record);
  void releaseTextures(ListViewRecord* record);
  void releaseFarTextures();
};

}  // namespace zelio
