/*
 * Serves a library list row by row while holding the records of one window only. A reset picks
 * where the rows come from and counts them; a request for a row outside the window then goes to
 * the reader that fits that source. The readers collect into a local array and swap it in only
 * after a successful read, so a failure leaves the old window whole. Beside the records lies a
 * table of places, which keeps a vanished row as an empty slot instead of shifting its neighbours.
 */
#include "player/library/LibraryRows.h"

#include <algorithm>
#include <unordered_map>

#include "party/Log.h"

namespace zelio {

namespace {

// Buffer, length and capacity must move together, as they describe one allocation; no record is
// copied.
void swapRows(ArrayMediaInfo& a, ArrayMediaInfo& b) {
  std::swap(a.mplaylist, b.mplaylist);
  std::swap(a.len, b.len);
  std::swap(a.mMax, b.mMax);
}

}  // namespace

void LibraryRows::reset(const LibraryQuery& query) {
  // reload() passes mQuery itself, which needs no copy onto itself.
  if (&query != &mQuery) mQuery = query;
  mWindow.clear();
  mPlace.clear();
  mWindowStart = 0;
  mIds.clear();
  mCount = LibraryQueries::logRead(mQuery, [this] {
    mSource = mQuery.indexOrdered                              ? Source::Offset
              : LibraryQueries::listTableReady(mMedia, mQuery) ? Source::Table
                                                               : Source::Ids;
    int rows = 0;
    const int rc = repaired([&] {
      // repaired() may run this twice and readIds appends, so ids from a broken first attempt must
      // go.
      mIds.clear();
      switch (mSource) {
        case Source::Offset:
          return LibraryQueries::count(mMedia, mQuery, rows);
        case Source::Table:
          return LibraryQueries::countListed(mMedia, mQuery, rows);
        case Source::Ids:
          break;
      }
      const int read = LibraryQueries::readIds(mMedia, mQuery, mIds);
      rows = static_cast<int>(mIds.size());
      return read;
    });
    if (rc != SQLITE_OK) {
      ZLOGE("library list: the rows of \"%s\" could not be counted", mQuery.sql.c_str());
      // Count and ids fall to empty together: load() cuts its id range out of mIds by mCount.
      mIds.clear();
      rows = 0;
    }
    return rows;
  });
}

int LibraryRows::repaired(const std::function<int()>& read) {
  int rc = read();
  if (rc == SQLITE_CORRUPT && !mRebuilt) {
    // Set before the rebuild and not cleared by reset(), so damage that persists cannot start a
    // rebuild on each read.
    mRebuilt = true;
    if (LibraryQueries::rebuildIndexes(mMedia)) rc = read();
  }
  return rc;
}

const mediainfo* LibraryRows::at(int row) {
  if (row < 0 || row >= mCount) return nullptr;
  const int inWindow = row - mWindowStart;
  // After a reset mPlace is empty, so the first request loads whatever the row.
  if (inWindow < 0 || inWindow >= static_cast<int>(mPlace.size())) {
    if (!load(row)) return nullptr;
  }
  const int place = mPlace[static_cast<size_t>(row - mWindowStart)];
  return place >= 0 ? mWindow.getMediaInfo(place) : nullptr;
}

std::vector<int> LibraryRows::ids() {
  if (mSource == Source::Ids) return mIds;
  std::vector<int> all;
  all.reserve(static_cast<size_t>(mCount));
  const int rc = mSource == Source::Table
                     ? LibraryQueries::readListedIds(mMedia, mQuery, 0, -1, all)
                     : LibraryQueries::readIds(mMedia, mQuery, all);
  if (rc != SQLITE_OK)
    ZLOGE("library list: the ids of \"%s\" could not be read", mQuery.sql.c_str());
  return all;
}

// Reads the window around `row` (half of it before, for scrolling either way). A failed read
// keeps the window there was: the list shows what it has.
bool LibraryRows::load(int row) {
  // With 1000 rows, row 500 gives start 468 (rows 468 to 531); row 990 is held back to 936, so the
  // last window is still full; a list of 10 rows starts at 0 and reads 10.
  const int start = std::max(0, std::min(row - kWindowRows / 2, mCount - kWindowRows));
  const int rows = std::min(kWindowRows, mCount - start);
  const int rc = repaired([&] {
    switch (mSource) {
      case Source::Offset: {
        int read = SQLITE_OK;
        // False means no usable neighbour, so the offset read takes over; a failed neighbour read
        // returns true and its code goes to repaired().
        return loadNextTo(start, rows, read) ? read : loadByOffset(start, rows);
      }
      case Source::Table:
        return loadByPosition(start, rows);
      case Source::Ids:
        break;
    }
    return loadByIds(start, std::vector<int>(mIds.begin() + start, mIds.begin() + start + rows));
  });
  if (rc != SQLITE_OK) {
    ZLOGE("library list: rows %d to %d of \"%s\" could not be read", start, start + rows - 1,
          mQuery.sql.c_str());
    return false;
  }
  return true;
}

int LibraryRows::loadByOffset(int start, int rows) {
  LibraryQuery window = mQuery;
  window.sql += " limit ? offset ?";
  window.args.push_back(std::to_string(rows));
  window.args.push_back(std::to_string(start));
  ArrayMediaInfo read;
  const int rc = mMedia.selectMusic(window.sql.c_str(), window.args, &read);
  if (rc != SQLITE_OK) return rc;
  takeInOrder(read, start, rows, 0);
  return SQLITE_OK;
}

// Scrolling reads the window that borders the one held: it starts at the key of the row next
// to it and walks the index from there, where an OFFSET walks it from the list's first row.
bool LibraryRows::loadNextTo(int start, int rows, int& rc) {
  if (mQuery.orderKey.empty()) return false;
  const int held = static_cast<int>(mPlace.size());
  // Both are indexes into the held window, of the rows just outside the new one. Holding 468 to
  // 531 and asking for row 532 gives start 500: before is 31 (row 499), so it reads forward.
  // Asking for row 467 gives start 435: before is -34, after is 31 (row 499 again), so it reads
  // backward. A far jump finds neither.
  const int before = start - 1 - mWindowStart;
  const int after = start + rows - mWindowStart;
  const bool forward = before >= 0 && before < held && mPlace[static_cast<size_t>(before)] >= 0;
  if (!forward && !(after >= 0 && after < held && mPlace[static_cast<size_t>(after)] >= 0)) {
    return false;
  }
  const mediainfo& next = *mWindow.getMediaInfo(mPlace[static_cast<size_t>(forward ? before : after)]);
  const int id = next.id;
  std::optional<std::string> key;
  if (!LibraryQueries::orderKeyOf(mMedia, mQuery, next, key)) return false;  // gone: by offset
  ArrayMediaInfo read;
  for (LibraryQuery& part : LibraryQueries::nextTo(mQuery, key, id, forward)) {
    // The parts share one limit: if the first yields 40 of 64 rows, the next may add 24.
    const int wanted = rows - read.getCount();
    if (wanted <= 0) break;
    part.sql += " limit ?";
    part.args.push_back(std::to_string(wanted));
    rc = mMedia.selectMusic(part.sql.c_str(), part.args, &read);
    if (rc != SQLITE_OK) return true;
  }
  // Backward parts deliver the nearest row first; the window needs list order.
  if (!forward) std::reverse(read.mplaylist, read.mplaylist + read.len);
  // Backwards the rows nearest the window held are the last ones: rows gone meanwhile
  // leave the window's beginning empty.
  takeInOrder(read, start, rows, forward ? 0 : rows - read.getCount());
  rc = SQLITE_OK;
  return true;
}

void LibraryRows::takeInOrder(ArrayMediaInfo& read, int start, int rows, int lead) {
  // The previous records leave in the caller's `read`, so pointers handed out by at() end here.
  swapRows(mWindow, read);
  mWindowStart = start;
  mPlace.resize(static_cast<size_t>(rows));
  // Rows deleted since the count leave the window's end (or its beginning) empty.
  for (int i = 0; i < rows; ++i) {
    // With 64 rows wanted, 60 read backward and lead 4, slots 0 to 3 become -1 and slot 4 takes
    // record 0.
    const int place = i - lead;
    mPlace[static_cast<size_t>(i)] = place >= 0 && place < mWindow.getCount() ? place : -1;
  }
}

int LibraryRows::loadByPosition(int start, int rows) {
  std::vector<int> wanted;
  wanted.reserve(static_cast<size_t>(rows));
  const int rc = LibraryQueries::readListedIds(mMedia, mQuery, start, rows, wanted);
  if (rc != SQLITE_OK) return rc;
  wanted.resize(static_cast<size_t>(rows), 0);  // no row has id 0: an empty place
  return loadByIds(start, wanted);
}

int LibraryRows::loadByIds(int start, const std::vector<int>& wanted) {
  ArrayMediaInfo read;
  const LibraryQuery query = LibraryQueries::tracksById(wanted);
  const int rc = mMedia.selectMusic(query.sql.c_str(), query.args, &read);
  if (rc != SQLITE_OK) return rc;
  // The select returns its rows in no promised order, so they are matched by id: wanted 7, 3, 9
  // with records 3, 7 read gives places 1, 0, -1.
  std::unordered_map<int, int> byId;
  for (int i = 0; i < read.getCount(); ++i) byId.emplace(read.getMediaInfo(i)->id, i);
  swapRows(mWindow, read);
  mWindowStart = start;
  const size_t rows = wanted.size();
  mPlace.resize(rows);
  for (size_t i = 0; i < rows; ++i) {
    const auto found = byId.find(wanted[i]);
    mPlace[i] = found != byId.end() ? found->second : -1;
  }
  return SQLITE_OK;
}

}  // namespace zelio
