#include "player/library/LibraryRows.h"

#include <algorithm>
#include <unordered_map>

#include "party/Log.h"

namespace zelio {

namespace {

void swapRows(ArrayMediaInfo& a, ArrayMediaInfo& b) {
  std::swap(a.mplaylist, b.mplaylist);
  std::swap(a.len, b.len);
  std::swap(a.mMax, b.mMax);
}

}  // namespace

void LibraryRows::reset(const LibraryQuery& query) {
  if (&query != &mQuery) mQuery = query;
  mWindow.clear();
  mPlace.clear();
  mWindowStart = 0;
  mIds.clear();
  mCount = LibraryQueries::logRead(mQuery, [this] {
    int rows = 0;
    const int rc = repaired([&] {
      mIds.clear();
      if (mQuery.indexOrdered) return LibraryQueries::count(mMedia, mQuery, rows);
      const int read = LibraryQueries::readIds(mMedia, mQuery, mIds);
      rows = static_cast<int>(mIds.size());
      return read;
    });
    if (rc != SQLITE_OK) {
      ZLOGE("library list: the rows of \"%s\" could not be counted", mQuery.sql.c_str());
      mIds.clear();
      rows = 0;
    }
    return rows;
  });
}

int LibraryRows::repaired(const std::function<int()>& read) {
  int rc = read();
  if (rc == SQLITE_CORRUPT && !mRebuilt) {
    mRebuilt = true;
    if (LibraryQueries::rebuildIndexes(mMedia)) rc = read();
  }
  return rc;
}

const mediainfo* LibraryRows::at(int row) {
  if (row < 0 || row >= mCount) return nullptr;
  const int inWindow = row - mWindowStart;
  if (inWindow < 0 || inWindow >= static_cast<int>(mPlace.size())) {
    if (!load(row)) return nullptr;
  }
  const int place = mPlace[static_cast<size_t>(row - mWindowStart)];
  return place >= 0 ? mWindow.getMediaInfo(place) : nullptr;
}

std::vector<int> LibraryRows::ids() {
  if (!mQuery.indexOrdered) return mIds;
  std::vector<int> all;
  all.reserve(static_cast<size_t>(mCount));
  if (LibraryQueries::readIds(mMedia, mQuery, all) != SQLITE_OK) {
    ZLOGE("library list: the ids of \"%s\" could not be read", mQuery.sql.c_str());
  }
  return all;
}

// Reads the window around `row` (half of it before, for scrolling either way). A failed read
// keeps the window there was: the list shows what it has.
bool LibraryRows::load(int row) {
  const int start = std::max(0, std::min(row - kWindowRows / 2, mCount - kWindowRows));
  const int rows = std::min(kWindowRows, mCount - start);
  const int rc = repaired(
      [&] { return mQuery.indexOrdered ? loadByOffset(start, rows) : loadByIds(start, rows); });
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
  swapRows(mWindow, read);
  mWindowStart = start;
  mPlace.resize(static_cast<size_t>(rows));
  // Rows deleted since the count leave the window's end empty.
  for (int i = 0; i < rows; ++i) mPlace[static_cast<size_t>(i)] = i < mWindow.getCount() ? i : -1;
  return SQLITE_OK;
}

int LibraryRows::loadByIds(int start, int rows) {
  const std::vector<int> wanted(mIds.begin() + start, mIds.begin() + start + rows);
  ArrayMediaInfo read;
  const LibraryQuery query = LibraryQueries::tracksById(wanted);
  const int rc = mMedia.selectMusic(query.sql.c_str(), query.args, &read);
  if (rc != SQLITE_OK) return rc;
  std::unordered_map<int, int> byId;
  for (int i = 0; i < read.getCount(); ++i) byId.emplace(read.getMediaInfo(i)->id, i);
  swapRows(mWindow, read);
  mWindowStart = start;
  mPlace.resize(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    const auto found = byId.find(wanted[static_cast<size_t>(i)]);
    mPlace[static_cast<size_t>(i)] = found != byId.end() ? found->second : -1;
  }
  return SQLITE_OK;
}

}  // namespace zelio
