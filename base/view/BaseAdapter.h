#pragma once

#include "util/Rect.h"

namespace zelio {

class Canvas;
struct ListViewItem;

// Paints the rows of a list view that carry the adapter-painted mask bit (0x10000). A
// screen derives its adapters from this and keeps them for the list's lifetime.
class BaseAdapter {
 public:
  BaseAdapter() = default;
  BaseAdapter(const BaseAdapter&) = delete;
  BaseAdapter& operator=(const BaseAdapter&) = delete;

  // Paints one row into the canvas (its bitmap has the row's size). `isSec` tells whether
  // the row is the highlighted one; `isRight` is 0.
  virtual void PaintView(Canvas& canvas, ListViewItem& lvitem, int isSec, int isRight) = 0;
  virtual void getview(Rect& rect, int x, int y) = 0;
  virtual void refresh() {}
  virtual int getCount() = 0;
  virtual void* getItem(int index) { return nullptr; }
  virtual int getId() { return mId; }
  virtual void setYoffset(int y) { mYoffset = y; }
  virtual int getYoffset() { return mYoffset; }

  int mId = 0;
  int mYoffset = 0;

 protected:
  ~BaseAdapter() = default;  // never deleted through the base
};

}  // namespace zelio
