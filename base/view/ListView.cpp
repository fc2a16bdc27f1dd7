/*
 * Shows rows as a vertical list, an icon grid or a horizontal strip, and scrolls them by touch.
 * Rows are slots in mRows, where null stands for a plain row whose record is built on demand;
 * layout() reduces all places to a few numbers from which rectOf() computes any row. Rendering
 * finds the first visible row by binary search, draws rows into cached textures and then gives
 * back what is far away. Touch handlers shift mZonePoint or start an animation, and each
 * onRender() takes at most one animation step, asking for another frame while it runs. Code that
 * uses row places needs a current layout, so changes to the rows set mNeetLayout.
 */
#include "view/ListView.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <new>
#include <vector>

#include "canvas/Brush.h"
#include "canvas/Canvas.h"
#include "party/Log.h"
#include "party/MessageQueue.h"
#include "party/String.h"
#include "party/Time.h"

namespace zelio {

namespace {

// insertItem() refuses an item that carries none of these bits. LVIF_STATE is not listed because
// the state is copied on insertion whatever the mask says.
constexpr uint32_t kInsertableMask =
    LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_TEXTID | LVIF_ADAPTER | LVIF_ALTERNATE;
constexpr int kTouchMoveSlop = 16;  // vertical pixels before the finger counts as moved
// The release must lie more than this many pixels left of the touch-down point; exactly 160 is
// still a tap.
constexpr int kLeftSwipeDistance = 160;
constexpr uint32_t kLongPressMs = 1500;
constexpr int kRowTextSize = 28;
constexpr COLORREF kRowFrame = 0xC8000000;
constexpr COLORREF kRowFill = 0xC80F0F0F;
constexpr COLORREF kAlternateFrame = 0xFF0F0F0F;

ListViewRecord* recordOf(ListHead* link) {
  return link == nullptr ? nullptr : listEntry<ListViewRecord, &ListViewRecord::m_list>(link);
}

void fill(Canvas& canvas, Rect rect, COLORREF color) {
  Brush brush;
  brush.set(0, color, 0);
  canvas.fillRect(rect, brush);
}

void frame(Canvas& canvas, Rect rect, COLORREF color) {
  Brush brush;
  brush.set(0, color, 0);
  canvas.frameRect(rect, brush);
}

// Two 1-pixel frames, the outer one on the rectangle's edge; returns what lies inside.
Rect doubleFrame(Canvas& canvas, Rect rect, COLORREF color) {
  // A rectangle (0, 0, 480, 110) gets frames on its two outermost pixel rings and comes back as
  // (2, 2, 478, 108), ready to be filled without painting over them.
  frame(canvas, rect, color);
  rect.inflate(-1, -1);
  frame(canvas, rect, color);
  rect.inflate(-1, -1);
  return rect;
}

}  // namespace

// Copies only the fields named by `mask`. The text is duplicated into memory of this item, so the
// caller's string may go away afterwards; LVIF_TEXT with a null string removes the text. The old
// text is released before the new one is read, so `from` must not point at this item's own string.
void OwnedListItem::assign(const ListViewItem& from, uint32_t mask) {
  if ((mask & LVIF_TEXT) != 0) {
    text.reset();
    item.pszText = nullptr;
    if (from.pszText != nullptr) {
      const size_t length = wcslen(from.pszText);
      text = std::make_unique<WCHAR[]>(length + 1);
      std::copy(from.pszText, from.pszText + length + 1, text.get());
      item.pszText = text.get();
    }
    item.cchTextMax = from.cchTextMax;
  }
  if ((mask & LVIF_IMAGE) != 0) item.iImage = from.iImage;
  if ((mask & (LVIF_PARAM | LVIF_ADAPTER)) != 0) {
    item.lParam = from.lParam;
    item.paramType = from.paramType;
  }
  if ((mask & LVIF_ADAPTER) != 0) item.iItem = from.iItem;
  if ((mask & LVIF_STATE) != 0) {
    // Only bits in stateMask change: state 5 with a mask of 3 and a new state of 2 becomes 6,
    // because bit 2 is outside the mask and stays.
    item.state = (item.state & ~from.stateMask) | (from.state & from.stateMask);
  }
  if ((mask & LVIF_TEXTID) != 0) item.iText = from.iText;
  // Bits accumulate, so a later text change leaves an adapter-painted row adapter-painted.
  item.mask |= mask;
}

ListViewRecord::~ListViewRecord() {
  // The record owns its sub-items. Each is unlinked before it is deleted, so the list head does
  // not refer to freed memory while the loop asks for the next one.
  while (ListHead* link = m_listSub.first()) {
    m_listSub.remove(link);
    delete listEntry<LISTVIEW_SUBITEM, &LISTVIEW_SUBITEM::m_list>(link);
  }
}

LISTVIEW_SUBITEM* ListViewRecord::findSub(int number) {
  for (ListHead* link = m_listSub.head.next; link != &m_listSub.head; link = link->next) {
    auto* sub = listEntry<LISTVIEW_SUBITEM, &LISTVIEW_SUBITEM::m_list>(link);
    if (sub->m_lvItem.item.iSubItem == number) return sub;
  }
  return nullptr;
}

ListView::ListView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style, int show)
    : View(title, parent, rect, style, show) {}

ListView::~ListView() {
  // The long-press timer and the touch capture both refer to this view, so they are given up
  // before the records go.
  killTimer(LISTVIEW_LONG_PRESS_TIMER);
  if (getCapture() == this) releaseCapture();
  removeAllRecords();
}

int ListView::onCreate() {
  mLayoutList = CTRL_LISTVIEW_LAYOUT{};
  // A row as wide as the list makes every line hold one row. The width is read here once; a later
  // setLayout() replaces it.
  mLayoutList.m_sizeItem.set(width(), 110);
  mLayoutList.m_sizeItemIcon.set(60, 60);
  mLayoutIcon = CTRL_LISTVIEW_LAYOUT{};
  mLayoutIcon.m_sizeItem.set(160, 160);
  mLayoutIcon.m_sizeItemIcon.set(48, 48);
  mTextColor = 0;
  mSelectedTextColor = 0xFFFFFF;
  mSelectedIndex = -1;
  removeAllRecords();
  mNeetLayout = true;
  invalidateRect(nullptr);
  return 0;
}

int ListView::onDestroy() {
  removeAllRecords();
  mNeetLayout = true;
  return 0;
}

void ListView::setLayout(const CTRL_LISTVIEW_LAYOUT& layout) {
  // The style at the time of the call decides which of the two layouts is replaced; a strip shares
  // the list layout. The rows move when the next layout() runs, not here.
  if (isIconGrid()) {
    mLayoutIcon = layout;
  } else {
    mLayoutList = layout;
  }
  mNeetLayout = true;
}

COLORREF ListView::setTextColor(COLORREF normal, COLORREF selected) {
  const COLORREF previous = mTextColor;
  mTextColor = normal;
  mSelectedTextColor = selected;
  return previous;
}

// ---- rows ----
//
// A row appended with nothing but its index and its kind (mask LVIF_ADAPTER alone, the
// same lParam and paramType as the list's other such rows: how the library lists fill
// theirs) is a plain row. It has no record until it is drawn, touched or asked for, and
// that record is given back once the row is far from the visible part again, unless it was
// changed meanwhile (setItem, setItemState) or is highlighted, selected or under the finger:
// a list of 100,000 such rows holds one pointer a row. Inserting or deleting before the
// last row, and sorting, give every plain row a lasting record first (their items keep the
// index they were inserted with).

bool ListView::isPlainRow(const ListViewItem& item) const {
  // makePlainRecord() can rebuild only the mask, the index, lParam and paramType, so an item that
  // carries anything else must get a real record or it would be lost. The index must equal the
  // current row count, since the rebuilt item takes its iItem from its slot.
  if (item.mask != LVIF_ADAPTER || item.iItem != static_cast<int>(mRows.size())) return false;
  if (item.pszText != nullptr || item.cchTextMax != 0 || item.iImage != 0 || item.iText != 0 ||
      item.state != 0 || item.stateMask != 0) {
    return false;
  }
  // One lParam and one paramType are stored for all plain rows. The first plain row sets them, and
  // they stay binding until removeAllRecords() clears mHasPlainRows; a row with other values gets
  // its own record.
  return !mHasPlainRows || (item.lParam == mPlainParam && item.paramType == mPlainParamType);
}

// Ownership passes to mRecordHead, while mRows holds bare pointers. The list is in order of
// creation, not of rows, so it must not be used to find a row's neighbours.
ListViewRecord* ListView::adoptRecord(std::unique_ptr<ListViewRecord> owned) {
  ListViewRecord* record = owned.release();
  mRecordHead.addTail(&record->m_list);
  return record;
}

// The caller must store the result in mRows[index]; otherwise a second record would be made for
// the same row. The place comes from the last layout, and a later layout() refreshes it.
ListViewRecord* ListView::makePlainRecord(int index) {
  auto owned = std::make_unique<ListViewRecord>();
  ListViewItem& item = owned->item();
  item.mask = LVIF_ADAPTER;
  item.iItem = index;
  item.lParam = mPlainParam;
  item.paramType = mPlainParamType;
  owned->mRowIndex = index;
  owned->mPlain = true;
  owned->m_rect = rectOf(index);
  ListViewRecord* record = adoptRecord(std::move(owned));
  mPlainRecords.push_back(record);
  return record;
}

void ListView::makeEveryRowLasting() {
  for (size_t i = 0; i < mRows.size(); ++i) {
    if (mRows[i] == nullptr) mRows[i] = makePlainRecord(static_cast<int>(i));
  }
  // The records made in the loop above were added to mPlainRecords too. Clearing the mark and the
  // vector together takes them all out of reach of releaseFarPlainRows().
  for (ListViewRecord* record : mPlainRecords) record->mPlain = false;
  mPlainRecords.clear();
}

void ListView::destroyRecord(ListViewRecord* record) {
  if (record == mSelectedRecord) mSelectedRecord = nullptr;
  if (record == mUserSelectedRecord) mUserSelectedRecord = nullptr;
  if (record == mFocusedRecord) mFocusedRecord = nullptr;
  mFirstPaintRecord = nullptr;
  // Releasing the textures also takes the record out of mTexturedRecords, so it has to happen
  // while the record still exists. The row's slot in mRows is left to the caller.
  releaseTextures(record);
  mRecordHead.remove(&record->m_list);
  std::unique_ptr<ListViewRecord> owned(record);
}

ListViewRecord* ListView::firstRecord() { return recordAt(0); }
ListViewRecord* ListView::lastRecord() { return recordAt(getItemCount() - 1); }

ListViewRecord* ListView::nextRecord(ListViewRecord* record, bool cycle) {
  const int index = indexOf(record);
  if (index < 0) return nullptr;
  if (index + 1 >= getItemCount()) return cycle ? firstRecord() : nullptr;
  return recordAt(index + 1);
}

ListViewRecord* ListView::prevRecord(ListViewRecord* record, bool cycle) {
  const int index = indexOf(record);
  if (index < 0) return nullptr;
  if (index == 0) return cycle ? lastRecord() : nullptr;
  return recordAt(index - 1);
}

// Asking for a row may create its record, so walking the whole list this way builds one for every
// plain row. A pointer to an unchanged plain row is good only until a later onRender() finds the
// row far away and frees the record.
ListViewRecord* ListView::recordAt(int index) {
  if (index < 0 || index >= getItemCount()) return nullptr;
  ListViewRecord*& row = mRows[static_cast<size_t>(index)];
  if (row == nullptr) row = makePlainRecord(index);
  return row;
}

void ListView::renumberRows() {
  for (size_t i = 0; i < mRows.size(); ++i) {
    if (mRows[i] != nullptr) mRows[i]->mRowIndex = static_cast<int>(i);
  }
  mRowIndexesCurrent = true;
}

// Renumbering waits until an index is asked for, so a run of inserts in the middle shares one pass
// over the rows. The final comparison with the slot gives -1 for a record that no row holds. The
// record must still be alive, as its stored index is read.
int ListView::indexOf(ListViewRecord* record) {
  if (record == nullptr) return -1;
  if (!mRowIndexesCurrent) renumberRows();
  const int index = record->mRowIndex;
  const bool held =
      index >= 0 && index < getItemCount() && mRows[static_cast<size_t>(index)] == record;
  return held ? index : -1;
}

void ListView::removeRecord(ListViewRecord* record) {
  const int index = indexOf(record);
  if (index < 0) return;
  if (index + 1 < getItemCount()) {  // the rows after it move up
    makeEveryRowLasting();
    mRowIndexesCurrent = false;
  }
  mRows.erase(mRows.begin() + index);
  destroyRecord(record);
}

// All rows at once (one by one from the front would move the index for every row).
void ListView::removeAllRecords() {
  mSelectedRecord = mUserSelectedRecord = mFocusedRecord = mFirstPaintRecord = nullptr;
  mTexturedRecords.clear();
  mPlainRecords.clear();
  while (ListHead* link = mRecordHead.first()) {
    mRecordHead.remove(link);
    std::unique_ptr<ListViewRecord> owned(recordOf(link));
  }
  mRows.clear();
  mRowIndexesCurrent = true;
  // With no rows left, the next plain row may bring a new lParam and paramType.
  mHasPlainRows = false;
}

// Whether a place in the content lies within one list height (a strip: width) of the
// visible part.
bool ListView::isNearShown(const Rect& place) const {
  const bool strip = isStrip();
  const int size = strip ? width() : height();
  // The offset is negative once scrolled, so its negation is the content position at the list's
  // edge. With a height of 800 and an offset of -1000, a row counts as near when it ends after 200
  // and starts before 2600.
  const int shown = strip ? -mZonePoint.x : -mZonePoint.y;
  const int start = strip ? place.left : place.top;
  const int end = strip ? place.right : place.bottom;
  return end > shown - size && start < shown + 2 * size;
}

// Gives back the records of plain rows that are far away and unchanged.
void ListView::releaseFarPlainRows() {
  for (size_t i = 0; i < mPlainRecords.size();) {
    ListViewRecord* record = mPlainRecords[i];
    const bool keep = record->mPlain &&
                      (record == mSelectedRecord || record == mUserSelectedRecord ||
                       record == mFocusedRecord || isNearShown(record->m_rect));
    if (keep) {
      ++i;
      continue;
    }
    // The last entry fills the gap, so `i` must not advance: the record moved into this slot has
    // not been looked at yet.
    mPlainRecords[i] = mPlainRecords.back();
    mPlainRecords.pop_back();
    if (!record->mPlain) continue;  // changed since: kept for good
    const int index = indexOf(record);
    // The slot becomes null before the record is destroyed, which turns the row back into a plain
    // one that recordAt() can rebuild.
    if (index >= 0) mRows[static_cast<size_t>(index)] = nullptr;
    destroyRecord(record);
  }
}

// ---- textures ----

void ListView::holdTextures(ListViewRecord* record) {
  if (record->mTexturedSlot >= 0) return;
  record->mTexturedSlot = static_cast<int>(mTexturedRecords.size());
  mTexturedRecords.push_back(record);
}

// The stored slot makes removal independent of the number of textured rows: releasing the first of
// three moves the third into slot 0 and tells it so.
void ListView::releaseTextures(ListViewRecord* record) {
  const int slot = record->mTexturedSlot;
  if (slot < 0) return;
  for (SurfaceTexture& texture : record->mTextures) texture.destory();
  ListViewRecord* moved = mTexturedRecords.back();
  mTexturedRecords[static_cast<size_t>(slot)] = moved;
  moved->mTexturedSlot = slot;
  mTexturedRecords.pop_back();
  // This must come last. When the record is itself the last entry, the assignment to `moved` has
  // just given it its old slot again.
  record->mTexturedSlot = -1;
}

// Gives back the textures of the rows far from the visible part.
void ListView::releaseFarTextures() {
  for (size_t i = 0; i < mTexturedRecords.size();) {
    ListViewRecord* record = mTexturedRecords[i];
    if (isNearShown(record->m_rect)) {
      ++i;
    } else {
      releaseTextures(record);  // moves the last row into slot i
    }
  }
}

int ListView::getTextureCount() const {
  int count = 0;
  for (const ListViewRecord* record : mTexturedRecords) {
    for (const SurfaceTexture& texture : record->mTextures) count += texture.isEmpty() ? 0 : 1;
  }
  return count;
}

int ListView::insertItem(const ListViewItem& item) {
  // Sub-items are refused here because setItem() creates them on an existing row.
  if (item.iSubItem != 0 || item.iItem < 0 || (item.mask & kInsertableMask) == 0) return -1;
  mFirstPaintRecord = nullptr;
  mNeetLayout = true;
  if (isPlainRow(item)) {
    mHasPlainRows = true;
    mPlainParam = item.lParam;
    mPlainParamType = item.paramType;
    mRows.push_back(nullptr);
    return 0;
  }
  auto record = std::make_unique<ListViewRecord>();
  record->m_lvItem.assign(item, 0xFFFFFFFF);
  // The assignment with a full mask copies every field, but it also sets all mask bits and keeps
  // only the state bits inside stateMask. These lines put the caller's own values back.
  record->m_lvItem.item.mask = item.mask;
  record->m_lvItem.item.state = item.state;
  record->m_lvItem.item.stateMask = item.stateMask;
  record->m_lvItem.item.iItem = item.iItem;
  // An index past the end appends: with 3 rows, iItem 10 becomes row 3, although the item itself
  // keeps the value 10.
  const size_t index = std::min(static_cast<size_t>(item.iItem), mRows.size());
  if (index < mRows.size()) {  // the rows from there on move down
    // A null slot takes its iItem from its position, so a plain row 5 pushed down to 6 would be
    // rebuilt as item 6. A record made before the shift keeps the 5.
    makeEveryRowLasting();
    mRowIndexesCurrent = false;
  }
  record->mRowIndex = static_cast<int>(index);
  mRows.insert(mRows.begin() + static_cast<std::ptrdiff_t>(index),
               adoptRecord(std::move(record)));
  return 0;
}

int ListView::setItem(const ListViewItem& item) {
  ListViewRecord* record = recordAt(item.iItem);
  if (record == nullptr) return 0;
  // The change exists only in this record, so it must no longer be given back and rebuilt from its
  // index.
  record->mPlain = false;
  record->mTexturesUpdate = 0xFFFFFFFF;
  if (item.iSubItem == 0) {
    record->m_lvItem.assign(item, item.mask);
    return 1;
  }
  LISTVIEW_SUBITEM* sub = record->findSub(item.iSubItem);
  if (sub == nullptr) {
    auto created = std::make_unique<LISTVIEW_SUBITEM>();
    created->m_lvItem.item.iSubItem = item.iSubItem;
    sub = created.release();
    // From here the row's record owns the sub-item, and its destructor deletes it.
    record->m_listSub.addTail(&sub->m_list);
    mNeetLayout = true;
  }
  sub->m_lvItem.assign(item, item.mask);
  return 1;
}

int ListView::getItem(ListViewItem& item) {
  ListViewRecord* record = recordAt(item.iItem);
  if (record == nullptr) return -1;
  const ListViewItem* source = &record->item();
  if (item.iSubItem != 0) {
    LISTVIEW_SUBITEM* sub = record->findSub(item.iSubItem);
    if (sub == nullptr) return -1;
    source = &sub->m_lvItem.item;
  }
  const uint32_t mask = item.mask;
  if ((mask & LVIF_TEXT) != 0 && item.pszText != nullptr && item.cchTextMax > 0) {
    const WCHAR* text = source->pszText != nullptr ? source->pszText : L"";
    const size_t length = wcslen(text);
    // The buffer must also hold the terminator: a text of 4 characters needs cchTextMax of at
    // least 5. A text that does not fit is not cut; the buffer stays untouched and the call still
    // returns 1.
    if (length < static_cast<size_t>(item.cchTextMax)) {
      std::copy(text, text + length + 1, item.pszText);
    }
  }
  if ((mask & LVIF_IMAGE) != 0) item.iImage = source->iImage;
  if ((mask & (LVIF_PARAM | LVIF_ADAPTER)) != 0) {
    item.lParam = source->lParam;
    item.paramType = source->paramType;
  }
  if ((mask & LVIF_STATE) != 0) item.state = source->state & item.stateMask;
  if ((mask & LVIF_TEXTID) != 0) item.iText = source->iText;
  return 1;
}

int ListView::deleteItem(int index) {
  if (index < 0 || index >= getItemCount()) return -1;
  if (index + 1 == getItemCount() && mRows.back() == nullptr) {
    mRows.pop_back();  // a plain last row: nothing to give back
    mFirstPaintRecord = nullptr;
  } else {
    removeRecord(recordAt(index));
  }
  mNeetLayout = true;
  invalidateRect(nullptr);
  return 1;
}

int ListView::deleteAllItems() {
  removeAllRecords();
  mZonePoint.set(0, 0);
  mNeetLayout = true;
  invalidateRect(nullptr);
  return 1;
}

int ListView::getItemCount() { return static_cast<int>(mRows.size()); }

// onTouchUp() fills mSelectedIndex around its tap notification and then sets it back to -1. At
// other times the highlighted record answers, or -1 when there is none.
int ListView::getHotItem() {
  if (mSelectedIndex >= 0) return mSelectedIndex;
  return mSelectedRecord != nullptr ? indexOf(mSelectedRecord) : -1;
}

// The offset is 0 at the top and negative when scrolled down. It is stored as given, without the
// limits that applyShift() puts on a drag.
int ListView::setZoneY(int y) {
  const int previous = mZonePoint.y;
  mZonePoint.y = y;
  mFirstPaintRecord = nullptr;
  invalidateRect(nullptr);
  return previous;
}

int ListView::setItemState(int index, const ListViewItem& item) {
  ListViewRecord* record = recordAt(index);
  if (record == nullptr) return -1;
  record->mPlain = false;
  ListViewItem& own = record->item();
  own.state = (own.state & ~item.stateMask) | (item.state & item.stateMask);
  invalidateRect(nullptr);
  return 1;
}

ListViewItem* ListView::getSelectedItem() {
  return mSelectedRecord != nullptr ? &mSelectedRecord->item() : nullptr;
}

int ListView::getSelectedItemIndex() { return mSelectedRecord != nullptr ? mSelectedIndex : -1; }

// This default never reports that a row belongs earlier, so sort() appends each row in turn and
// the order stays as it was. A subclass returns a negative value when the first record goes before
// the second.
int ListView::compare(ListViewRecord*, ListViewRecord*) { return 1; }

int ListView::selectItem(int index) {
  ListViewRecord* record = recordAt(index);
  mSelectedRecord = record;
  mUserSelectedRecord = record;
  return record != nullptr ? 1 : -1;
}

int ListView::sort() {
  std::vector<ListViewRecord*> sorted;
  try {
    // The room is reserved before any row is touched, so a failure here leaves the list as it was,
    // and the inserts below need no further allocation.
    sorted.reserve(mRows.size());
  } catch (const std::bad_alloc&) {
    ZLOGE("sort: out of memory for %d rows", getItemCount());
    return -1;
  }
  // The loop compares records, so no slot may be null, and plain rows must keep their original
  // index once they move.
  makeEveryRowLasting();
  for (ListViewRecord* r : mRows) {
    size_t low = 0;
    size_t high = sorted.size();
    while (low < high) {  // an equal row goes after the existing one
      const size_t middle = (low + high) / 2;
      if (compare(r, sorted[middle]) < 0) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    sorted.insert(sorted.begin() + static_cast<std::ptrdiff_t>(low), r);
  }
  mRows = std::move(sorted);
  // Positions have changed while mRowIndexesCurrent may still be true, so indexOf() would trust
  // the old numbers without this.
  renumberRows();
  mFirstPaintRecord = nullptr;
  mNeetLayout = true;
  invalidateRect(nullptr);
  return 0;
}

void ListView::refresh() {
  if (mListAdapter != nullptr) mListAdapter->refresh();
}

// ---- layout ----

void ListView::layoutIfNeeded() {
  if (mNeetLayout) layout();
}

namespace {

// The smallest m >= 1 with start + m * step >= limit: the rows a line of a vertical list
// holds before it wraps (INT_MAX when it never does).
int rowsBeforeWrap(int start, int step, int limit) {
  // With a start of 200, a step of 160 and a limit of 480 the result is 2, as 200 + 320 reaches
  // 480; from a start of 0 it is 3. The test for a step of 0 or less must stand before the
  // division.
  if (start + step >= limit) return 1;
  if (step <= 0) return INT_MAX;
  return (limit - start + step - 1) / step;
}

}  // namespace

// Every style places its rows in equal cells along lines, so a row's place follows from
// its index: a vertical list's first line starts at the left margin and the later ones at
// 0, and a line wraps once x reaches the width; a grid's lines start at the left margin and
// hold the cells that fit with their gap and the right margin; a strip is one line.
void ListView::layout() {
  const int w = width();
  const int h = height();
  const CTRL_LISTVIEW_LAYOUT& lay = activeLayout();
  const Rect& margin = lay.m_rcMargin;
  const int itemW = lay.m_sizeItem.cx;
  const int itemH = lay.m_sizeItem.cy;
  const int n = getItemCount();
  RowPlaces& p = mPlaces;
  // rectOf() reads these fields, so each branch fills its steps and line lengths before it asks
  // for the last row's place.
  p = RowPlaces{};
  p.firstX = margin.left;
  p.top = margin.top;
  p.cellW = itemW;
  p.cellH = itemH;
  if (isStrip()) {
    p.stepX = itemW;
    p.bottom = h - margin.bottom;
    mZoneSize.set(margin.left + n * itemW + margin.right, h - margin.top - margin.bottom);
  } else if (isIconGrid()) {
    const Size& gap = lay.m_sizeItemExtra;
    p.stepX = itemW + gap.cx;
    p.stepY = itemH + gap.cy;
    p.lineX = margin.left;
    const int room = w - margin.left - margin.right;
    // With 460 pixels of room, cells of 160 and a gap of 10, a line holds 460 / 170 = 2 cells. At
    // least one cell is placed even where none fits, which also keeps the divisor in rectOf() from
    // being 0.
    p.firstPerLine = p.perLine = p.stepX > 0 ? std::max(1, room / p.stepX) : INT_MAX;
    mZoneSize.set(room, n == 0 ? margin.top + margin.bottom
                               : rectOf(n - 1).top + itemH + margin.bottom);
  } else {
    p.stepX = itemW;
    p.stepY = itemH;
    p.lineX = 0;
    p.firstPerLine = rowsBeforeWrap(margin.left, itemW, w);
    p.perLine = rowsBeforeWrap(0, itemW, w);
    int contentH = margin.top + margin.bottom;
    if (n > 0) {  // where the place after the last row is
      const Rect last = rectOf(n - 1);
      // Without margins, ten rows of 480 x 110 in a list 480 wide end at 1100. Ten cells of 160 x
      // 110 fill three lines and start a fourth at 330, which gives 440.
      contentH = last.right >= w ? last.bottom + margin.bottom  // the last row wrapped
                 : last.right != 0 ? last.top + margin.bottom + itemH  // a partly filled line
                                   : last.top + margin.bottom;
    }
    mZoneSize.set(w - margin.left - margin.right, contentH);
  }
  for (size_t i = 0; i < mRows.size(); ++i) {
    // Only existing records are updated, which keeps plain rows free of cost; theirs is computed
    // when the record is made.
    if (mRows[i] != nullptr) mRows[i]->m_rect = rectOf(static_cast<int>(i));
  }
  mFirstPaintRecord = nullptr;
  mNeetLayout = false;
}

Rect ListView::rectOf(int index) const {
  const RowPlaces& p = mPlaces;
  int line = 0;
  int cell = index;
  if (index >= p.firstPerLine) {
    const int rest = index - p.firstPerLine;
    line = 1 + rest / p.perLine;
    cell = rest % p.perLine;
  }
  const int x = (line == 0 ? p.firstX : p.lineX) + cell * p.stepX;
  const int y = p.top + line * p.stepY;
  return Rect(x, y, x + p.cellW, isStrip() ? p.bottom : y + p.cellH);
}

// The first row whose place ends after `edge` on the axis the rows follow (y, a strip's
// x), or the last row when none does; -1 without rows. Laid-out places only grow.
int ListView::firstIndexEndingAfter(int edge) const {
  const bool strip = isStrip();
  int low = 0;
  int high = static_cast<int>(mRows.size());
  if (high == 0) return -1;
  while (low < high) {
    const int middle = low + (high - low) / 2;
    const Rect place = rectOf(middle);
    // A row that ends exactly on the edge is already past: with rows 110 high, an edge of 220
    // gives row 2, not row 1. In a grid the result is the first cell of its line, since cells of a
    // line share their bottom.
    if ((strip ? place.right : place.bottom) <= edge) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return std::min(low, static_cast<int>(mRows.size()) - 1);
}

// ---- rendering ----

ListViewRecord* ListView::findFirstPainRecord() {
  mFirstPaintRecord = recordAt(firstIndexEndingAfter(-mZonePoint.y));
  return mFirstPaintRecord;
}

int ListView::onRender() {
  mNeedRedraw = false;
  layoutIfNeeded();
  // The step needs the content size from the layout above for its limits, and it comes before the
  // rows are picked so that this frame already shows the new offset.
  cartoonShift();
  if (width() <= 0 || height() <= 0) return 0;
  const bool strip = isStrip();
  if (!strip) findFirstPainRecord();
  const int count = getItemCount();
  for (int index = firstIndexEndingAfter(strip ? -mZonePoint.x : -mZonePoint.y);
       index >= 0 && index < count; ++index) {
    const Rect place = rectOf(index);
    if (place.top + mZonePoint.y >= height()) break;
    if (strip) {
      if (place.left + mZonePoint.x >= width()) break;
      // The search falls back to the last row when none ends after the edge, so a row wholly left
      // of the strip can still turn up here.
      if (place.right + mZonePoint.x <= 0) continue;
    }
    renderRecord(recordAt(index));
  }
  // Both releases follow the drawing, so the records and textures used in this frame are judged by
  // the offset it was drawn with.
  releaseFarTextures();
  releaseFarPlainRows();
  return 0;
}

int ListView::renderRecord(ListViewRecord* record) {
  const int status = record == mSelectedRecord || record == mUserSelectedRecord ? 1 : 0;
  // Each row keeps two pictures, one normal and one highlighted, so moving the highlight back and
  // forth redraws nothing once both exist.
  SurfaceTexture& texture = record->mTextures[status];
  if (texture.isEmpty()) drawRecord(record, status);
  // Drawing can fail when the row has no size or no bitmap is available; the row is then left out
  // of this frame and tried again in the next.
  if (texture.isEmpty()) return 0;
  holdTextures(record);
  const int x = mRect.left + record->m_rect.left + mZonePoint.x;
  const int y = mRect.top + record->m_rect.top + mZonePoint.y;
  const int rowBottom = y + texture.getHeight();
  if (y >= mRect.top && rowBottom <= mRect.bottom) {
    mSurfaceEngine->drawTexture(texture, x, y, SE_MODE_BLEND);
    return 1;
  }
  // Cut by the list's top or bottom: only the part inside the list is drawn.
  const int top = std::max(y, mRect.top);
  const int bottom = std::min(rowBottom, mRect.bottom);
  const int rest = bottom - top;
  if (rest <= 0) return 0;
  // For a list from 100 to 900 and a row of height 110 at y = 60, the source starts 40 pixels down
  // and 70 rows of pixels are drawn at y = 100.
  mSurfaceEngine->drawTexture(texture, 0, top - y, texture.getWidth(), rest, x, top,
                              texture.getWidth(), rest, SE_MODE_BLEND);
  return 1;
}

int ListView::drawRecord(ListViewRecord* record, int status) {
  if (isIconGrid()) return drawListRecord(record, status);
  return drawListRecord(record, status);
}

int ListView::drawListRecord(ListViewRecord* record, int status) {
  const int rowW = record->m_rect.width();
  const int rowH = record->m_rect.height();
  if (rowW <= 0 || rowH <= 0) return 0;
  Bitmap* bitmap = mSurfaceEngine->getDrawBitmap(rowW, rowH);
  if (bitmap == nullptr) return 0;
  mCanvas.select(bitmap);
  mCanvas.mViewRect.set(0, 0, rowW, rowH);
  // Pixels that nothing paints stay transparent, which matters because the finished texture is
  // blended over what lies behind it.
  mCanvas.clear(0);
  mCanvas.setBkMode(TEXT_BK_TRANSPARENT);
  ListViewItem& item = record->item();
  const bool highlighted = record == mSelectedRecord;
  if ((item.mask & LVIF_ADAPTER) != 0 && mListAdapter != nullptr) {
    mListAdapter->PaintView(mCanvas, item, highlighted ? 1 : 0, 0);
    mListAdapter->setYoffset(mZonePoint.y);
  } else {
    mCanvas.setTextColor(status == 1 ? mSelectedTextColor : mTextColor);
    const bool alternate = (item.mask & LVIF_ALTERNATE) != 0 && (item.mask & LVIF_TEXTID) != 0;
    if (!alternate) {
      // Strip cells adjoin, so the 10 pixels left free on the right are what separates one box
      // from the next.
      Rect box = isStrip() ? Rect(0, 0, rowW - 10, rowH - 5) : Rect(0, 0, rowW, rowH);
      fill(mCanvas, doubleFrame(mCanvas, box, kRowFrame), kRowFill);
    } else {
      Rect box(41, 0, 41 + 396, 100);
      Rect inside = doubleFrame(mCanvas, box, kAlternateFrame);
      if (highlighted) {
        // The smaller fill leaves a bare ring of 2 pixels inside the frame: the box (41, 0, 437,
        // 100) is filled only from (45, 4) to (433, 96).
        inside.inflate(-2, -2);
        fill(mCanvas, inside, kRowFrame);
      } else {
        fill(mCanvas, inside, kRowFill);
      }
    }
    mCanvas.setTextSize(kRowTextSize);
    const Size& icon = activeLayout().m_sizeItemIcon;
    Rect textArea(0, 0, rowW, rowH);
    if ((item.mask & LVIF_IMAGE) != 0 && item.iImage > 0) {
      if (isStrip()) {
        mCanvas.drawImageResource(item.iImage, 0, 1, true);
      } else {
        mCanvas.drawImageResource(item.iImage, 10, (rowH - icon.cy) / 2, true);
        // With an icon of 60 x 60 in a row 110 high, the icon sits at (10, 25) and the text area
        // starts at 78. The text branches below add their own indent, giving 91 for a resource
        // text and 101 for a string.
        textArea.left = 10 + icon.cx + 8;
      }
    }
    // Each of the two flags takes the icon's width plus 2 off the right side, so both together
    // narrow a 480-pixel row's text area to 356 for a 60-pixel icon.
    if ((item.state & LVIS_INDICATOR) != 0) textArea.right -= icon.cx + 2;
    if ((item.state & LVIS_ARROW) != 0) textArea.right -= icon.cx + 2;
    // A resource text wins when the item carries both kinds of text.
    if ((item.mask & LVIF_TEXTID) != 0) {
      Rect area = textArea;
      area.left += 13;
      area.right -= 8;
      int format = TEXT_FORMAT_VCENTER | TEXT_FORMAT_SINGLELINE;
      if ((item.mask & LVIF_ALTERNATE) != 0) format |= TEXT_FORMAT_CENTER;
      mCanvas.drawTextResource(item.iText, area, format);
    } else if ((item.mask & LVIF_TEXT) != 0 && item.pszText != nullptr) {
      Rect area = textArea;
      area.left += 23;
      mCanvas.drawText(item.pszText, -1, area,
                       TEXT_FORMAT_VCENTER | TEXT_FORMAT_SINGLELINE | TEXT_FORMAT_END_ELLIPSIS);
    }
  }
  record->mTextures[status].create(*bitmap);
  return 1;
}

// ---- touch ----

ListViewRecord* ListView::recordFromPoint(int x, int y) {
  layoutIfNeeded();
  // Taking the offset away turns the point into content coordinates, in which rectOf() gives its
  // places.
  const int cx = x - mZonePoint.x;
  const int cy = y - mZonePoint.y;
  // From the first row reaching past the point, along the rows that start before it.
  const bool strip = isStrip();
  const int count = getItemCount();
  for (int index = firstIndexEndingAfter(strip ? cx : cy); index >= 0 && index < count;
       ++index) {
    const Rect place = rectOf(index);
    if ((strip ? place.left : place.top) > (strip ? cx : cy)) break;
    // Right and bottom edges are exclusive, so a point on the border of two adjoining rows belongs
    // to the later one. In a grid the loop goes on along the line, and a point in a gap finds no
    // row.
    if (place.ptIn(cx, cy)) return recordAt(index);
  }
  return nullptr;
}

void ListView::dropHighlight(bool redraw) {
  mSelectedRecord = nullptr;
  if (redraw) invalidateRect(nullptr);
}

int ListView::onTouchDown(int x, int y, uint32_t) {
  layoutIfNeeded();
  // Moves and the release are ignored without the capture, so this is what ties the rest of the
  // gesture to the list.
  setCapture(this);
  // A touch stops a running animation at once.
  mCartoon.stopGearshift();
  const int mode = isStrip() ? GestureDetector::kModeHorizontal : 0;
  if (isStrip()) mZonePoint.y = 0;
  mGestureDetector.onMsg(nullptr, nullptr, mode);
  ListViewRecord* record = recordFromPoint(x, y);
  if (record != nullptr) {
    mFocusedRecord = record;
    mSelectedRecord = record;
    ZLOGD("############mFocusedTime==%u", mFocusedTime);
    mFocusedTime = Time::getMillisecond();
    // Removing the timer first restarts the full 1500 ms for this touch.
    killTimer(LISTVIEW_LONG_PRESS_TIMER);
    setTimer(LISTVIEW_LONG_PRESS_TIMER, kLongPressMs);
  }
  invalidateRect(nullptr);
  mTouchDownPosition.set(x, y);
  mTouchPrevPosition.set(x, y);
  mTouchMove = false;
  mLongPressed = false;
  mCartoonRiffle = false;
  return 0;
}

int ListView::onTouchMove(int x, int y, uint32_t) {
  if (getCapture() != this) return 0;
  int speed = 0;
  int shift = 0;
  const int mode = isStrip() ? GestureDetector::kModeHorizontal : 0;
  const int reported = mGestureDetector.onMsg(&speed, &shift, mode);
  // Only vertical travel counts, and 17 pixels are enough. Once set, the flag lasts until the next
  // touch-down and keeps onTimer() from reporting a long press.
  if (std::abs(y - mTouchDownPosition.y) > kTouchMoveSlop) mTouchMove = true;
  if (reported != 0) {
    if (isStrip()) {
      cartoonDragX(shift);
    } else {
      cartoonDrag(shift);
    }
  }
  mTouchPrevPosition.set(x, y);
  return 0;
}

void ListView::postLeftSwipe() {
  if (mParent == nullptr) return;
  // Parameter 1 holds a 1 above the lower 16 bits and the command below. The swipe goes through
  // the message queue, unlike a tap, which calls the parent directly.
  postMessage(mParent, VM_COMMAND, (1u << 16) | LISTVIEW_SWIPE_COMMAND, toParameter(this));
}

int ListView::onTouchUp(int x, int y, uint32_t) {
  if (getCapture() != this) return 0;
  int speed = 0;
  int shift = 0;
  const int mode = isStrip() ? GestureDetector::kModeHorizontal : 0;
  const int reported = mGestureDetector.onMsg(&speed, &shift, mode);
  releaseCapture();
  killTimer(LISTVIEW_LONG_PRESS_TIMER);
  // A strip is checked for a tap even when the detector reported something; a vertical list only
  // when it reported nothing. isMove() and mLongPressed can still rule the tap out, so a long
  // press does not end in a tap as well.
  bool tapCheck = reported == 0;
  if (reported != 0) {
    if (isStrip()) {
      cartoonDragX(shift);
      tapCheck = true;
    } else if (speed != 0) {
      cartoonRiffle(speed);
    } else {
      cartoonDrag(shift);
    }
  }
  if (tapCheck && !mGestureDetector.isMove() && !mLongPressed) {
    const int dx = x - mTouchDownPosition.x;
    ListViewRecord* record = recordFromPoint(x, y);
    if (record != nullptr) {
      // The index is stored before the parent is told, so that the parent can ask for it from
      // inside onNotify().
      mSelectedIndex = indexOf(record);
      if (dx < -kLeftSwipeDistance) {
        postLeftSwipe();
      } else if (mParent != nullptr) {
        mParent->onNotify(this, LISTVIEW_NOTIFY_TAP, static_cast<uint32_t>(mSelectedIndex));
      }
    } else if (dx < -kLeftSwipeDistance) {
      ZLOGD("GESTURE_ID GESTURE_CODE_MOVE_LEFT");
      postLeftSwipe();
    }
  }
  // A fling bounces back by itself when it ends, in cartoonShift(). Without one, the list must be
  // brought back inside its limits now, or the highlight dropped if it already is.
  if (!mCartoonRiffle) cartoonTropic();
  mFocusedRecord = nullptr;
  mSelectedIndex = -1;
  return 0;
}

int ListView::onTimer(uint32_t id) {
  if (id != LISTVIEW_LONG_PRESS_TIMER) return 0;
  // View timers fire periodically, so it is removed at once to report a long press a single time.
  killTimer(LISTVIEW_LONG_PRESS_TIMER);
  if (mFocusedRecord != nullptr && !mTouchMove) {
    const int index = indexOf(mFocusedRecord);
    mFocusedRecord = nullptr;
    // This keeps the coming release from counting as a tap on the same row.
    mLongPressed = true;
    ZLOGI("ListView long press index=%d", index);
    if (mParent != nullptr) {
      mParent->onNotify(this, LISTVIEW_NOTIFY_LONG_PRESS, static_cast<uint32_t>(index));
    }
  }
  return 0;
}

// ---- scrolling ----

void ListView::cartoonDrag(int distance) {
  dropHighlight(false);
  const int y = mZonePoint.y;
  const int z = mZoneSize.cy;
  const int h = height();
  if (distance <= 0) {
    // Past the end the content follows at a twentieth: with a height of 800, a content of 1100 and
    // an offset of -300, a drag of -40 moves 2 pixels, and one shorter than 20 moves none.
    if (y + z + distance < h) {
      distance /= 20;  // pulled past the end
    } else if (y > 0) {
      distance /= 4;
    }
  } else {
    // Resting exactly at the top, the list does not follow a downward pull. Only a drag that
    // started further down can carry it past the top, and from there it follows at a quarter.
    if (y == 0) return;
    if (y > 0) distance /= 4;
  }
  applyShift(distance);
}

void ListView::cartoonDragX(int distance) {
  dropHighlight(false);
  mZonePoint.y = 0;
  const int x = mZonePoint.x;
  const int z = mZoneSize.cx;
  const int w = width();
  if (distance <= 0) {
    // Past either end a strip follows at two thirds of the finger, so a drag of 30 pixels moves it
    // 20.
    if (x + z + distance < w || x > 0) distance = distance * 2 / 3;
  } else {
    if (x == 0) return;
    if (x > 0) distance = distance * 2 / 3;
  }
  applyShift(distance);
}

int ListView::cartoonModifyDistance(int distance) {
  const int y = mZonePoint.y;
  const int z = mZoneSize.cy;
  const int h = height();
  if (distance < 0) {
    const int s = h / 4;
    const int highest = z < 2 * s ? 0 : s;  // where the content's end may rise to
    // With a height of 800 and a content of 1100 the end may rise to 200: from an offset of -850,
    // a shift of -100 is cut to -50. The bound of 0 matters when the content is already beyond the
    // limit, since the shift would otherwise change its direction.
    if (y + z + distance < highest) distance = std::min(0, highest - y - z);
  } else if (distance > 0) {
    const int maximum = h / 5;
    if (y + distance > maximum) distance = std::max(0, maximum - y);
  }
  return distance;
}

int ListView::cartoonModifyDistanceX(int distance) {
  const int x = mZonePoint.x;
  const int z = mZoneSize.cx;
  const int w = width();
  if (distance < 0) {
    const int s = w / 3;
    const int highest = z < 2 * s ? 0 : s;
    if (x + z + distance < highest) distance = std::min(0, highest - x - z);
  } else if (distance > 0) {
    // For a width of 480 the content's start may reach 320, so from an offset of 300 a shift of 50
    // becomes 20.
    const int maximum = 2 * w / 3;
    if (x + distance > maximum) distance = std::max(0, maximum - x);
  }
  return distance;
}

// Returns the distance really moved. cartoonShift() relies on this: 0 for a step that was not 0
// means that the limits hold the content.
int ListView::applyShift(int distance) {
  if (isStrip()) {
    distance = cartoonModifyDistanceX(distance);
    mZonePoint.x += distance;
  } else {
    distance = cartoonModifyDistance(distance);
    mZonePoint.y += distance;
  }
  if (distance != 0) invalidateRect(nullptr);
  return distance;
}

void ListView::startAnimation(int distance, int size) {
  mCartoon.startGearshift(distance, size);
  // Storing the distance moves nothing yet. The steps are taken while rendering, so a redraw must
  // be requested to get the first one.
  invalidateRect(nullptr);
}

void ListView::cartoonRiffle(int speed) {
  const int y = mZonePoint.y;
  const int z = mZoneSize.cy;
  const int h = height();
  // The speed is a percentage of the larger of content and list height: -20 with a content of 3000
  // gives -600. The product is formed in 64 bits so that a long list cannot overflow it.
  int distance = static_cast<int>(static_cast<int64_t>(speed) * std::max(z, h) / 100);
  ZLOGD("cartoonRiffle");
  if (distance < 0) {
    const int s = h / 3;
    const int highest = z < 2 * s ? 0 : s;
    if (y + z + distance < highest) distance = std::min(0, highest - y - z);
  } else if (distance > 0) {
    const int maximum = 2 * h / 3;
    // A fling may overshoot further than a drag: for a height of 800 the top may come down to 533,
    // so from -500 a distance of 1200 is cut to 1033.
    if (y + distance > maximum) distance = std::max(0, maximum - y);
  }
  if (y == 0 || y + z <= h) distance = 0;
  if (distance == 0) return;  // nothing to fling: the release bounces back instead
  startAnimation(distance, h);
  mCartoonRiffle = true;
}

void ListView::cartoonTropic() {
  const bool strip = isStrip();
  const int offset = strip ? mZonePoint.x : mZonePoint.y;
  const int content = strip ? mZoneSize.cx : mZoneSize.cy;
  const int size = strip ? width() : height();
  int distance = 0;
  if (offset > 0) {
    distance = -offset;
  } else if (offset < 0) {
    if (content > size) {
      // With a height of 800, a content of 1100 and an offset of -350 the end lies at 750, so the
      // list travels 50 pixels back. Content no longer than the list returns to offset 0 instead.
      if (offset + content < size) distance = size - (offset + content);
    } else {
      distance = -offset;
    }
  }
  if (distance == 0) {
    dropHighlight(true);
    return;
  }
  startAnimation(distance, size);
}

void ListView::cartoonShift() {
  if (mCartoonRiffle && mParent != nullptr) mParent->onNotify(this, LISTVIEW_NOTIFY_FLING, 0);
  if (!mCartoon.isExistGearshift()) {
    if (mCartoonRiffle) {
      // The fling has used up its distance. If it ended outside the limits this starts the way
      // back, and clearing the flag afterwards keeps that bounce from being treated as another
      // fling.
      cartoonTropic();
      if (mCartoon.isExistGearshift() && mParent != nullptr) {
        mParent->onNotify(this, LISTVIEW_NOTIFY_FLING, 0);
      }
      mCartoonRiffle = false;
    }
    return;
  }
  // Waiting input ends the animation where it stands, so that the user's touch is not held up by
  // further steps.
  if (mMessageQueue->isExistInput() != 0) {
    mCartoon.stopGearshift();
    mCartoonRiffle = false;
    return;
  }
  // This call waits until 41 ms have passed since the previous step, which sets the pace of the
  // animation and holds the rendering thread meanwhile.
  const int step = mCartoon.getGearshift();
  if (applyShift(step) == 0 && step != 0) {
    mCartoon.stopGearshift();  // held by the limits: nothing more to move
  } else {
    // Another frame is needed even after the last step, because only the next call sees that the
    // distance is used up and lets a fling bounce back.
    invalidateRect(nullptr);
  }
}

}  // namespace zelio
