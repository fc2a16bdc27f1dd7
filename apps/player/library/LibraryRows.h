#pragma once

// The rows of one library list, read when they are needed. The list knows its row count and
// holds the records of one window of rows around the last row asked for, never the whole
// result: an index-ordered list (all tracks) reads the window next to the one it has from
// that window's last (or first) sort key, and any other with LIMIT and OFFSET on its own
// query; a list kept in a table of its own (the albums, artists and genres) reads its count
// and a window's ids there by position; the others (an artist's albums, an album's or a
// playlist's tracks) keep the ids of their rows in order. Those two read a window's records
// by id. Used on the main thread only.

#include <functional>
#include <vector>

#include "player/library/LibraryQueries.h"
#include "player/library/mediaprovider.h"

namespace zelio {

class LibraryRows {
 public:
  // Records kept: about nine screens of list rows, five of the cover grid.
  static constexpr int kWindowRows = 64;

  explicit LibraryRows(mediaprovider& media = gmediaprovider) : mMedia(media) {}
  LibraryRows(const LibraryRows&) = delete;
  LibraryRows& operator=(const LibraryRows&) = delete;

  // The rows of `query` from now on: reads their number (and, unless index-ordered, their
  // ids); the window is emptied.
  void reset(const LibraryQuery& query);
  // The same query read again (after a scan or a card change).
  void reload() { reset(mQuery); }
  const LibraryQuery& query() const { return mQuery; }

  int count() const { return mCount; }
  // The record of `row`, or null when the row is outside the list, is no longer in the
  // library or its window could not be read. Valid until the next call of at().
  const mediainfo* at(int row);
  // The id of every row, in the list's order.
  std::vector<int> ids();

 private:
  // Runs `read`; when it finds the database damaged, rebuilds the indexes (once for this
  // list) and runs it again. SQLite's result code.
  int repaired(const std::function<int()>& read);
  bool load(int row);
  int loadByOffset(int start, int rows);
  // The window from the sort key of the row before it (or after it) in the window there
  // is; false when neither is there, SQLite's result code in `rc` otherwise.
  bool loadNextTo(int start, int rows, int& rc);
  int loadByPosition(int start, int rows);
  int loadByIds(int start, const std::vector<int>& wanted);
  // The window's records: `read` holds rows start + lead.. in order (fewer when rows went).
  void takeInOrder(ArrayMediaInfo& read, int start, int rows, int lead);

  enum class Source { Offset, Table, Ids };

  mediaprovider& mMedia;
  LibraryQuery mQuery;
  Source mSource = Source::Ids;
  int mCount = 0;
  std::vector<int> mIds;  // the rows' ids, for Source::Ids
  // The window: records of rows mWindowStart.. in mWindow, mPlace[i] the record of row
  // mWindowStart + i in mWindow (-1: the row is gone).
  ArrayMediaInfo mWindow;
  std::vector<int> mPlace;
  int mWindowStart = 0;
  bool mRebuilt = false;  // the indexes were rebuilt once after a damaged read
};

}  // namespace zelio
