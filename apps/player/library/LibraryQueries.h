#pragma once

// The library's queries, each written once: the lists of the library browser, the tracks of
// a group, the look-ups of single tracks and the saved playlists' member join, and the
// indexes that keep the lists' order from costing a sort of the whole library. Screens,
// adapters and the playing list call these by name and never write SQL themselves; outside
// texts (names, paths) are always bound to '?', never pasted into the text.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "player/library/mediaprovider.h"

namespace zelio {

// A complete select of `music` rows (the table's columns first, in their order), without
// the closing ';', and the values of its placeholders.
struct LibraryQuery {
  std::string sql;
  SqlArgs args;
  // An index gives the rows' order (ties by row id), so a window of them can be read on its
  // own with LIMIT and OFFSET in the same order as the whole result. Lists without it keep
  // their rows' ids and read a window's records by id.
  bool indexOrdered = false;
  // The count of its rows without reading them, when there is one cheaper than counting
  // the rows of `sql` (a subquery with its order is read row by row).
  std::string countSql = {};
  // The `_id` of the same rows in the same order, reading less than `sql` (a group's row is
  // taken from the same place of the same index walk); empty: the first column of `sql`.
  std::string idSql = {};
  // The table that keeps this list's row ids in its order (the table's row id is the
  // position, from 1), filled from `idSql` whenever `music` has changed since; empty: none.
  std::string listTable = {};
  // The column an index-ordered list is sorted by (ties in row-id order): a window next to
  // one already read starts from its last key instead of an OFFSET.
  std::string orderKey = {};

  bool operator==(const LibraryQuery& other) const = default;
};

// The orders of the all-tracks list.
enum class TrackOrder { Name, Album, Artist, Time };

namespace LibraryQueries {

// ---- the library browser's lists ----
LibraryQuery allTracks(TrackOrder order);
// Albums (one row per album name) of an artist and/or a genre; empty texts: any.
LibraryQuery albums(const std::string& artist, const std::string& genre);
// Artists (one row per artist) of a genre; empty: any.
LibraryQuery artists(const std::string& genre);
LibraryQuery genres();
LibraryQuery albumTracks(const std::string& album);
LibraryQuery artistAlbumTracks(const std::string& artist, const std::string& album);
LibraryQuery genreArtistAlbumTracks(const std::string& genre, const std::string& artist,
                                    const std::string& album);
// The tracks of saved playlist `id` (the member join on md5).
LibraryQuery playlistTracks(int id);

// The tracks of a group (any of the three may be absent), album by album in disc, track and
// name order: the order in which an album plays from its list.
LibraryQuery groupTracks(const char* artist, const char* album, const char* genre);

// ---- single tracks ----
LibraryQuery trackByPath(const std::string& path);
LibraryQuery trackById(int id);
// The tracks directly in `folder` (not in its subfolders), in the database's order.
LibraryQuery folderTracks(const std::string& folder);
// The rows of these ids (in any order; the caller places them).
LibraryQuery tracksById(const std::vector<int>& ids);

// `text` with '\', '%' and '_' escaped for a LIKE ... ESCAPE '\' pattern.
std::string escapeLike(const std::string& text);

// ---- saved playlists (the tables playlist and playlistmem) ----
// The rows of track `md5` in saved playlist `playlistId` (at most one, unless repeated).
LibraryQuery playlistMember(int playlistId, const std::string& md5);
// The tracks whose path ends with `path` (an entry of an imported playlist file).
LibraryQuery tracksByPathSuffix(const std::string& path);
void createPlaylistTables(mediaprovider& media);
// The id of the first playlist of that name, -1 when there is none.
int playlistIdByName(mediaprovider& media, const std::string& name);
// SQLite's result code of each.
int insertPlaylist(mediaprovider& media, const std::string& name);
int insertPlaylistMember(mediaprovider& media, int playlistId, const std::string& md5);
void deleteFromPlaylist(mediaprovider& media, int playlistId, const std::string& md5);
// The playlist and its members (in the caller's transaction).
void deletePlaylist(mediaprovider& media, int playlistId);

// ---- running them ----
// Runs `reading` (which returns the rows read) between the log lines of a library read.
int logRead(const LibraryQuery& query, const std::function<int()>& reading);
// Appends the rows of `query` to `rows`; returns their number.
int read(mediaprovider& media, const LibraryQuery& query, ArrayMediaInfo& rows);
// The `_id` (first column) of every row of `query`, in its order; SQLite's result code.
int readIds(mediaprovider& media, const LibraryQuery& query, std::vector<int>& ids);
// The number of rows of `query` into `rows`; SQLite's result code.
int count(mediaprovider& media, const LibraryQuery& query, int& rows);

// ---- indexes ----
// The indexes on the lists' sort and group keys.
struct Index {
  const char* name;
  const char* sql;
};
extern const Index kIndexes[];
extern const int kIndexCount;
// Creates every index that is missing and remakes one whose definition differs (a database
// of an older build gains them on its first open); keeps the sorter's scratch in memory.
void ensureIndexes(mediaprovider& media);
// Rebuilds the indexes of `music` after a list query found the database damaged; false when
// that fails too.
bool rebuildIndexes(mediaprovider& media);

// ---- the grouped lists kept in order ----
// The top-level albums, artists and genres, each kept in a table of its own (see
// LibraryQuery::listTable). Triggers on `music` mark every list stale when a row is added
// or deleted or a group column changes; a stale list is filled again before it is read.
// Creates what is missing (an older database gains the tables, stale); a list whose query
// changed since it was filled is stale too.
void ensureListTables(mediaprovider& media);
// Whether `list`'s table can be read by position now: true when it is up to date or was
// filled again here. False while a volume scan runs (the scanner fills it at its end) or
// when the table cannot be read or written: the list then reads its ids from its query.
bool listTableReady(mediaprovider& media, const LibraryQuery& list);
// The rows of `list`'s table (which listTableReady found ready): their number, and the ids
// of `rows` of them from position `first` (0 for the first row; -1 rows: all of them).
// SQLite's result codes; the count fails, as the list's own query would, without `music`.
int countListed(mediaprovider& media, const LibraryQuery& list, int& rows);
int readListedIds(mediaprovider& media, const LibraryQuery& list, int first, int rows,
                  std::vector<int>& ids);
// Fills every stale list table again (`all`: every one) on `connection` (in the caller's
// transaction: the scanner's at the end of a scan); SQLite's result code of the first failure.
int refreshListTables(sqlite3* connection, bool all = false);

// ---- windows of an index-ordered list next to one already read ----
// The sort key of `row` (`key` null when the row's key is NULL): its record's, unless that
// may stand for NULL ("(null)", 0), which is looked up; false when the row is gone.
bool orderKeyOf(mediaprovider& media, const LibraryQuery& list, const mediainfo& row,
                std::optional<std::string>& key);
// The rows that follow (`forward`) or precede row (`key`, `id`) in the list's order,
// nearest first, as consecutive selects to be read in turn, each ending with its order
// (the caller appends its limit).
std::vector<LibraryQuery> nextTo(const LibraryQuery& list, const std::optional<std::string>& key,
                                 int id, bool forward);

}  // namespace LibraryQueries

}  // namespace zelio
