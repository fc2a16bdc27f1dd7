/*
 * Builds the SQL of the music library's lists, runs it, and keeps the schema behind it. Each
 * builder returns a LibraryQuery: a text with its bound arguments and, for some lists, a lighter
 * text for the ids or the count, the order column, or the table that stores the list ready-made.
 * The unfiltered album, artist and genre lists live in such tables, which triggers on music mark
 * stale and fillList fills again from the id query. ensureListTables has to have run before
 * listTableReady can succeed, and countListed and readListedIds expect a filled table.
 */
#include "player/library/LibraryQueries.h"

#include <cstring>
#include <functional>
#include <unordered_map>

#include "party/Log.h"

namespace zelio {

namespace LibraryQueries {

namespace {

// Besides starting most texts here, this is the prefix logRead looks for. A query that begins
// otherwise, such as playlistTracks with its "select music.*", runs without the log lines.
constexpr const char* kSelect = "select * from music ";

LibraryQuery select(const std::string& rest, SqlArgs args = {}) {
  return {kSelect + rest, std::move(args)};
}

// A group list whose index walk does not depend on the columns read: its ids alone come
// from the same rows without reading each track's record.
LibraryQuery groupSelect(const std::string& rest, SqlArgs args = {}) {
  LibraryQuery query = select(rest, std::move(args));
  query.idSql = "select _id from music " + rest;
  return query;
}

// "where" followed by "column = ? " for every given value, joined by "and ".
std::string whereEach(std::initializer_list<std::pair<const char*, const char*>> columns,
                      SqlArgs& args) {
  std::string where;
  for (const auto& [column, value] : columns) {
    // Null means no condition on the column, while an empty string is still compared. Text and
    // arguments grow together, so placeholders and values stay in step: with only album given the
    // result is "where album = ? " and one argument.
    if (value == nullptr) continue;
    where += where.empty() ? "where " : "and ";
    where += std::string(column) + " = ? ";
    args.emplace_back(value);
  }
  return where;
}

}  // namespace

// The result belongs in a pattern used with an escape clause naming the backslash; without it the
// added backslashes would be matched as text. A backslash is escaped as well, or one in a name
// would change the meaning of the character after it: a_b\c becomes a\_b\\c.
std::string escapeLike(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\\' || c == '%' || c == '_') out += '\\';
    out += c;
  }
  return out;
}

// The lists' orders and groups each walk one of these instead of sorting the library.
const Index kIndexes[] = {
    {"music_name_key", "CREATE INDEX music_name_key ON music(name_key)"},
    {"music_album_key", "CREATE INDEX music_album_key ON music(album_key)"},
    {"music_artist_key", "CREATE INDEX music_artist_key ON music(artist_key)"},
    {"music_times", "CREATE INDEX music_times ON music(times)"},
    // The groups' own sort keys come last: one key per name, so the walk's order is that of
    // the leading columns, and a group list's ids and order are read from the index alone.
    {"music_album", "CREATE INDEX music_album ON music(album,disc_num,track,album_key)"},
    {"music_artist", "CREATE INDEX music_artist ON music(artist,album,artist_key)"},
    {"music_genre", "CREATE INDEX music_genre ON music(genre,artist,artist_key)"},
};
const int kIndexCount = static_cast<int>(std::size(kIndexes));

// The numeric value of `order` picks the column, so kKeys has to follow the sequence of the
// TrackOrder values. The chosen column is also stored as orderKey, which orderKeyOf and nextTo
// need to find a row's neighbours.
LibraryQuery allTracks(TrackOrder order) {
  static constexpr const char* kKeys[] = {"name_key", "album_key", "artist_key", "times"};
  const std::string rest = std::string(" order by ") + kKeys[static_cast<int>(order)] + " ";
  LibraryQuery query = select(rest);
  query.indexOrdered = true;
  query.countSql = "select count(*) from music";
  query.idSql = "select _id from music " + rest;  // the same index walk, without the records
  query.orderKey = kKeys[static_cast<int>(order)];
  return query;
}

// An empty name means no filter. The arguments are pushed in the order of their placeholders,
// genre before artist: artist A with genre G gives "genre = ?" then "artist = ?" and the arguments
// G, A.
LibraryQuery albums(const std::string& artist, const std::string& genre) {
  std::string where;
  SqlArgs args;
  if (!genre.empty() || !artist.empty()) where = "where";
  if (!genre.empty()) {
    where += " genre = ? ";
    args.push_back(genre);
  }
  if (!genre.empty() && !artist.empty()) where += " and ";
  if (!artist.empty()) {
    where += " artist = ? ";
    args.push_back(artist);
  }
  // With a genre the groups are sorted, not walked: the ids are read from the rows.
  if (!genre.empty()) return select(where + " group by album order by album_key", std::move(args));
  LibraryQuery query = groupSelect(where + " group by album order by album_key", std::move(args));
  // The genre is known to be empty here, so an empty artist leaves the unfiltered list, the one
  // keptLists asks for.
  if (artist.empty()) query.listTable = "music_album_list";
  return query;
}

LibraryQuery artists(const std::string& genre) {
  if (!genre.empty()) {
    return groupSelect("where genre = ? group by artist order by artist_key", {genre});
  }
  LibraryQuery query = groupSelect("group by artist order by artist_key");
  query.listTable = "music_artist_list";
  return query;
}

LibraryQuery genres() {
  // There is no order by: the genres come in the order the grouping yields, and fillList fixes
  // that order as positions in the list's table.
  LibraryQuery query = groupSelect("group by genre");
  query.listTable = "music_genre_list";
  return query;
}

LibraryQuery albumTracks(const std::string& album) {
  return select("where album = ? order by disc_num,track,name_key", {album});
}

LibraryQuery artistAlbumTracks(const std::string& artist, const std::string& album) {
  return select("where artist = ? and album = ? order by disc_num,track,title_key", {artist, album});
}

LibraryQuery genreArtistAlbumTracks(const std::string& genre, const std::string& artist,
                                    const std::string& album) {
  return select("where genre = ? and artist = ? and album = ? order by disc_num,track,title_key",
                {genre, artist, album});
}

// The join goes by md5, so a member whose track is not in music yields no row, and two tracks of
// equal md5 both appear for one member.
LibraryQuery playlistTracks(int id) {
  return {"select music.* from  music,playlistmem where playlistmem.playlist_id=? and "
          "music.md5=playlistmem.audio_md5",
          {std::to_string(id)}};
}

LibraryQuery groupTracks(const char* artist, const char* album, const char* genre) {
  SqlArgs args;
  const std::string where = whereEach({{"artist", artist}, {"album", album}, {"genre", genre}}, args);
  return select(where + "order by album_key,album,disc_num,track,name_key", std::move(args));
}

LibraryQuery trackByPath(const std::string& path) { return select(" where path = ? ", {path}); }

LibraryQuery trackById(int id) { return select(" where _id = ? ", {std::to_string(id)}); }

// The first pattern takes everything below the folder, the second removes what lies deeper than
// one level. For /m/a, both /m/a/x.mp3 and /m/a/b/y.mp3 match "/m/a/%", and the latter is dropped
// by "/m/a/%/%". The folder comes without a trailing slash, as one is added here.
LibraryQuery folderTracks(const std::string& folder) {
  const std::string pattern = escapeLike(folder);
  return select(" where path like ? escape '\\' and not path like ? escape '\\' ",
                {pattern + "/%", pattern + "/%/%"});
}

// The rows come in no promised order, and an id given twice yields one row, so a caller that needs
// the order of `ids` has to restore it. With no ids the text ends in "in ()", which SQLite accepts
// and which matches nothing.
LibraryQuery tracksById(const std::vector<int>& ids) {
  std::string list;
  for (const int id : ids) {
    if (!list.empty()) list += ',';
    list += std::to_string(id);  // numbers only: nothing outside reaches the text
  }
  return select("where _id in (" + list + ")");
}

LibraryQuery playlistMember(int playlistId, const std::string& md5) {
  return {"select music.* from music,playlistmem where playlistmem.playlist_id=" +
              std::to_string(playlistId) + " and music.md5=? and playlistmem.audio_md5=?",
          {md5, md5}};
}

LibraryQuery tracksByPathSuffix(const std::string& path) {
  return {"select * from music where path like ? escape '\\'",
          {mediaprovider::likeSuffixPattern(path)}};
}

void createPlaylistTables(mediaprovider& media) {
  media.querySqlCursor(
      "CREATE TABLE IF NOT EXISTS playlist(\t\t_id INTEGER PRIMARY KEY autoincrement,\t\tname "
      "TEXT,\t\tremark TEXT\t\t);",
      nullptr);
  media.querySqlCursor(
      "CREATE TABLE IF NOT EXISTS playlistmem(\t_id INTEGER PRIMARY KEY autoincrement,\tplaylist_id "
      "INTEGER,\taudio_md5 TEXT\t);",
      nullptr);
}

// Gives -1 when no row has the name. The table does not make names unique, so among several
// playlists of one name the first row returned decides.
int playlistIdByName(mediaprovider& media, const std::string& name) {
  Cursor cursor;
  media.querySqlCursor("select * from playlist where name=?", &cursor, {name});
  CString id;
  if (!cursor.getValueCstring(0, "_id", id)) return -1;
  return mediaprovider::str_to_int(id.getString());
}

// The remark is stored as the text (null), not as an SQL NULL.
int insertPlaylist(mediaprovider& media, const std::string& name) {
  return media.querySqlCursor("insert into playlist (name,remark) values(?,'(null)')", nullptr,
                              {name});
}

// Nothing rejects a repeated member: adding the same md5 twice makes two rows, and
// deleteFromPlaylist then removes both at once.
int insertPlaylistMember(mediaprovider& media, int playlistId, const std::string& md5) {
  const std::string sql = "insert into playlistmem (playlist_id,audio_md5) values(" +
                          std::to_string(playlistId) + ",?)";
  return media.querySqlCursor(sql.c_str(), nullptr, {md5});
}

// playlistmem declares no foreign key, so the members need a delete of their own or they would
// stay behind under an id without a playlist.
void deletePlaylist(mediaprovider& media, int playlistId) {
  const std::string id = std::to_string(playlistId);
  media.querySqlCursor(("delete from playlist where _id=" + id).c_str(), nullptr);
  media.querySqlCursor(("delete from playlistmem where playlist_id=" + id).c_str(), nullptr);
}

void deleteFromPlaylist(mediaprovider& media, int playlistId, const std::string& md5) {
  media.querySqlCursor("delete from playlistmem where audio_md5 = ? and playlist_id = ?", nullptr,
                       {md5, std::to_string(playlistId)});
}

// `reading` does the work and returns its number of rows, which is logged and passed on unchanged.
int logRead(const LibraryQuery& query, const std::function<int()>& reading) {
  // The reads of `music` rows say what they ran and found (the scenario tests wait for it).
  const bool logged = query.sql.rfind(kSelect, 0) == 0;
  if (logged) ZLOGI("queryMusicArray:sql=%s;", query.sql.c_str());
  const int rows = reading();
  if (logged) {
    ZLOGI("exec complete");
    ZLOGI("MusicArray count=%d", rows);
  }
  return rows;
}

// The result is the growth of `rows`, so entries it held before are not counted: 20 before and 50
// after gives 30.
int read(mediaprovider& media, const LibraryQuery& query, ArrayMediaInfo& rows) {
  return logRead(query, [&] {
    const int before = rows.getCount();
    media.selectMusic(query.sql.c_str(), query.args, &rows);
    return rows.getCount() - before;
  });
}

// Appends to `ids` without clearing it and returns the SQLite result code, not a number of ids.
int readIds(mediaprovider& media, const LibraryQuery& query, std::vector<int>& ids) {
  const std::string& sql = query.idSql.empty() ? query.sql : query.idSql;
  return media.selectIntegers(sql.c_str(), query.args,
                              [&ids](int id) { ids.push_back(id); });
}

// Wrapping the whole text as a subquery counts the rows of the list, so a grouped list gives its
// number of groups and not of tracks. `rows` stays 0 when the read delivers nothing.
int count(mediaprovider& media, const LibraryQuery& query, int& rows) {
  rows = 0;
  const std::string sql =
      query.countSql.empty() ? "select count(*) from (" + query.sql + ")" : query.countSql;
  return media.selectIntegers(sql.c_str(), query.args, [&rows](int n) { rows = n; });
}

void ensureIndexes(mediaprovider& media) {
  if (media.db == nullptr) return;
  // Sorting a list's rows that an index does not order stays in memory: no scratch file.
  media.querySqlCursor("PRAGMA temp_store=MEMORY", nullptr);
  for (const Index& index : kIndexes) {
    Cursor found;
    media.querySqlCursor("select sql from sqlite_master where type='index' and name=?", &found,
                         {index.name});
    CString sql;
    const bool present = found.getValueCstring(0, "sql", sql);
    // SQLite keeps the text an index was created with, so equal text means equal definition. The
    // texts in kIndexes must stay in the form it stores: "IF NOT EXISTS", for one, is not kept,
    // and adding it would make every open drop and build the index again.
    if (present && sql.getString() != nullptr && strcmp(sql.getString(), index.sql) == 0) continue;
    if (present) {
      ZLOGE("library: index %s has another definition, made again", index.name);
      media.querySqlCursor((std::string("DROP INDEX ") + index.name).c_str(), nullptr);
    }
    if (media.querySqlCursor(index.sql, nullptr) == SQLITE_OK) {
      ZLOGI("library: index %s created", index.name);
    }
  }
}

bool rebuildIndexes(mediaprovider& media) {
  ZLOGE("library: a list found the database damaged, rebuilding the indexes of music");
  if (media.querySqlCursor("REINDEX music", nullptr) == SQLITE_OK) return true;
  // A REINDEX that cannot read an index's pages: drop them all and make them again.
  bool made = true;
  for (const Index& index : kIndexes) {
    media.querySqlCursor((std::string("DROP INDEX IF EXISTS ") + index.name).c_str(), nullptr);
    // The statement stands to the left of &&, so one index that fails does not stop the later ones
    // from being made, yet it still turns the result false.
    made = media.querySqlCursor(index.sql, nullptr) == SQLITE_OK && made;
  }
  return made;
}

namespace {

// The lists kept in tables of their own, and what keeps them.
std::vector<LibraryQuery> keptLists() { return {albums("", ""), artists(""), genres()}; }

// One row per kept list: the name of its table, the id query it is filled from, and whether music
// has changed since the last fill (1) or not (0).
constexpr const char* kListState = "CREATE TABLE music_lists(name TEXT,query TEXT,stale INTEGER)";
// No list is named, so one change to music marks all of them. The condition stale=0 keeps further
// changes from writing again: of a thousand inserts in a row, only the first updates the marks.
constexpr const char* kMarkStale = " BEGIN UPDATE music_lists SET stale=1 WHERE stale=0; END";
// What a list's rows depend on: which rows there are, their groups and the columns of the
// group indexes that decide which track stands for a group.
const std::pair<const char*, std::string> kListTriggers[] = {
    {"music_lists_insert",
     std::string("CREATE TRIGGER music_lists_insert AFTER INSERT ON music") + kMarkStale},
    {"music_lists_delete",
     std::string("CREATE TRIGGER music_lists_delete AFTER DELETE ON music") + kMarkStale},
    {"music_lists_update",
     std::string("CREATE TRIGGER music_lists_update AFTER UPDATE OF _id,album,album_key,artist,"
                 "artist_key,genre,genre_key,track,disc_num ON music") +
         kMarkStale},
};

// pos is the rowid under another name. fillList leaves it out of its insert, so SQLite numbers the
// rows 1, 2, 3 as the query delivers them, and both the list's order and its length can be read
// from pos.
std::string listTableSql(const std::string& table) {
  return "CREATE TABLE " + table + "(pos INTEGER PRIMARY KEY,music_id INTEGER)";
}

// Fills `list`'s table from its query. The mark is cleared first: a row written meanwhile
// (by the scanner's connection) marks it again. Positions start at 1 in an emptied table.
int fillList(sqlite3* connection, const LibraryQuery& list) {
  const std::string& table = list.listTable;
  int rc = mediaprovider::selectIntegersOn(connection,
                                           "update music_lists set stale=0 where name=?", {table});
  if (rc == SQLITE_OK)
    rc = mediaprovider::selectIntegersOn(connection, ("delete from " + table).c_str(), {});
  if (rc == SQLITE_OK) {
    const std::string fill = "insert into " + table + "(music_id) " + list.idSql;
    rc = mediaprovider::selectIntegersOn(connection, fill.c_str(), list.args);
  }
  if (rc == SQLITE_OK) ZLOGI("library: the list %s filled again", table.c_str());
  // The mark was cleared before the table was emptied, so after a failure it could present an
  // incomplete table as current. Setting it again makes a later read or refresh try once more.
  if (rc != SQLITE_OK) {
    ZLOGE("library: the list %s could not be filled again", table.c_str());
    mediaprovider::selectIntegersOn(connection, "update music_lists set stale=1 where name=?",
                                    {table});
  }
  return rc;
}

// The names and texts of the tables and triggers the library holds.
std::unordered_map<std::string, std::string> schemaTexts(mediaprovider& media) {
  Cursor found;
  media.querySqlCursor("select name,sql from sqlite_master where type in ('table','trigger')",
                       &found);
  std::unordered_map<std::string, std::string> texts;
  for (int i = 0; i < found.getCount(); ++i) {
    CString name, sql;
    found.getValueCstring(i, "name", name);
    found.getValueCstring(i, "sql", sql);
    if (name.getString() == nullptr) continue;
    // An entry without a text still gets its key, because ensureListTables asks for presence by
    // name alone.
    texts[name.getString()] = sql.getString() != nullptr ? sql.getString() : "";
  }
  return texts;
}

// Makes every trigger that is missing or of another definition; true when one was.
bool ensureListTriggers(mediaprovider& media,
                        const std::unordered_map<std::string, std::string>& schema) {
  bool made = false;
  for (const auto& [name, sql] : kListTriggers) {
    const auto found = schema.find(name);
    if (found != schema.end() && found->second == sql) continue;
    if (found != schema.end()) media.execute((std::string("DROP TRIGGER ") + name).c_str());
    media.execute(sql.c_str());
    made = true;
  }
  return made;
}

}  // namespace

void ensureListTables(mediaprovider& media) {
  if (media.db == nullptr) return;
  const std::unordered_map<std::string, std::string> schema = schemaTexts(media);
  const std::vector<LibraryQuery> lists = keptLists();
  // All tables and triggers must be present before the recorded queries are worth comparing;
  // music_lists itself is read only in that case.
  bool complete = schema.count("music_lists") != 0;
  for (const auto& [name, sql] : kListTriggers) complete = complete && schema.count(name) != 0;
  for (const LibraryQuery& list : lists) complete = complete && schema.count(list.listTable) != 0;
  std::unordered_map<std::string, std::string> filledFrom;  // list -> the query it was filled from
  if (complete) {
    Cursor state;
    media.querySqlCursor("select name,query from music_lists", &state);
    for (int i = 0; i < state.getCount(); ++i) {
      CString name, query;
      state.getValueCstring(i, "name", name);
      state.getValueCstring(i, "query", query);
      if (name.getString() != nullptr && query.getString() != nullptr) {
        filledFrom[name.getString()] = query.getString();
      }
    }
    bool current = true;
    // The recorded text is compared with the id query the code builds now, so a changed group
    // query is noticed at the next open and its table is not read with the old contents.
    for (const LibraryQuery& list : lists) {
      const auto found = filledFrom.find(list.listTable);
      current = current && found != filledFrom.end() && found->second == list.idSql;
    }
    if (current && !ensureListTriggers(media, schema)) return;  // the usual open: reads only
  }
  // Something is missing or changed: every list is filled again before it is next read
  // (rows may have changed while no trigger watched them).
  LibraryTransaction transaction(media);
  if (schema.count("music_lists") == 0) media.execute(kListState);
  ensureListTriggers(media, schema);
  for (const LibraryQuery& list : lists) {
    if (schema.count(list.listTable) == 0) media.execute(listTableSql(list.listTable).c_str());
    // music_lists has no unique key on name, so the old row is removed first; otherwise a list
    // could have two rows with different marks. The list's table is not emptied here, as fillList
    // does that.
    media.execute("delete from music_lists where name=?", {list.listTable});
    media.execute("insert into music_lists(name,query,stale) values(?,?,1)",
                  {list.listTable, list.idSql});
  }
  if (transaction.commit()) ZLOGI("library: the group lists are kept in tables, filled when read");
}

bool listTableReady(mediaprovider& media, const LibraryQuery& list) {
  if (list.listTable.empty() || media.db == nullptr) return false;
  // Stays -1 when music_lists has no row for the list, which is told apart from 0 (current) and 1
  // (marked).
  int stale = -1;
  if (media.selectIntegers("select stale from music_lists where name=?", {list.listTable},
                           [&stale](int value) { stale = value; }) != SQLITE_OK ||
      stale < 0) {
    return false;
  }
  if (stale == 0) return true;
  // A scan's writer holds the library most of the time: its end fills the lists.
  if (!media.volumeInScan().empty()) return false;
  LibraryTransaction transaction(media);
  // The table counts as ready only once the fill is committed as well; if either step fails the
  // caller gets false.
  return fillList(media.db, list) == SQLITE_OK && transaction.commit();
}

// Positions run from 1 without gaps, so the greatest one is the count: 240 albums end at pos 240.
// The test on music covers a table not yet refilled after the library was emptied: max then sees
// no row, gives NULL, and ifnull turns it into 0.
int countListed(mediaprovider& media, const LibraryQuery& list, int& rows) {
  rows = 0;
  const std::string sql =
      "select ifnull(max(pos),0) from " + list.listTable + " where exists (select 1 from music)";
  return media.selectIntegers(sql.c_str(), {}, [&rows](int n) { rows = n; });
}

int readListedIds(mediaprovider& media, const LibraryQuery& list, int first, int rows,
                  std::vector<int>& ids) {
  const auto take = [&ids](int id) { ids.push_back(id); };
  // A negative `rows` asks for the whole list, and `first` is then ignored.
  if (rows < 0) {
    return media.selectIntegers(
        ("select music_id from " + list.listTable + " order by pos").c_str(), {}, take);
  }
  // `first` counts from 0 and pos from 1, hence the open lower and closed upper bound: first 50
  // with rows 25 reads positions 51 to 75. The bounds are passed as strings, which SQLite compares
  // as numbers because pos is an INTEGER column.
  const std::string sql =
      "select music_id from " + list.listTable + " where pos > ? and pos <= ? order by pos";
  return media.selectIntegers(sql.c_str(), {std::to_string(first), std::to_string(first + rows)},
                              take);
}

// Works on the given connection, so a writer other than the mediaprovider can bring the lists up
// to date. A list that fails does not stop the others, and the first error is what is returned.
int refreshListTables(sqlite3* connection, bool all) {
  int first = SQLITE_OK;
  for (const LibraryQuery& list : keptLists()) {
    // Starts at 1 so that a list is filled when `all` skips the query, and also when music_lists
    // has no row for it.
    int stale = 1;
    int rc = all ? SQLITE_OK
                 : mediaprovider::selectIntegersOn(
                       connection, "select stale from music_lists where name=?", {list.listTable},
                       [&stale](int value) { stale = value; });
    if (rc == SQLITE_OK && stale != 0) rc = fillList(connection, list);
    if (first == SQLITE_OK) first = rc;
  }
  return first;
}

// Takes the key from the row in memory when it is unambiguous and otherwise asks the database.
// `key` ends up without a value when the column is NULL; false means the lookup failed or the
// track is gone. orderKey goes into the text as a column name, so `list` has to come from
// allTracks, the builder that sets it.
bool orderKeyOf(mediaprovider& media, const LibraryQuery& list, const mediainfo& row,
                std::optional<std::string>& key) {
  const char* const text = list.orderKey == "name_key"     ? row.name_key
                           : list.orderKey == "album_key"  ? row.album_key
                           : list.orderKey == "artist_key" ? row.artist_key
                                                           : nullptr;
  // The text (null) in memory does not tell a missing key from a real one, so such a row takes the
  // lookup below, as does one whose times is 0.
  if (text != nullptr && strcmp(text, "(null)") != 0) {
    key = text;
    return true;
  }
  if (list.orderKey == "times" && row.times != 0) {
    key = std::to_string(row.times);
    return true;
  }
  const int id = row.id;
  Cursor found;
  // ifnull turns NULL into an empty text, which a stored empty key would look like too, so the
  // separate absent column keeps them apart: 1 for NULL, 0 for an empty key.
  const std::string sql = "select " + list.orderKey + " is null as absent,ifnull(" + list.orderKey +
                          ",'') as value from music where _id=?";
  if (media.querySqlCursor(sql.c_str(), &found, {std::to_string(id)}) != SQLITE_OK) return false;
  CString absent, value;
  if (!found.getValueCstring(0, "absent", absent) || !found.getValueCstring(0, "value", value)) {
    return false;
  }
  if (mediaprovider::str_to_int(absent.getString()) != 0) {
    key.reset();
  } else {
    key = value.getString() != nullptr ? value.getString() : "";
  }
  return true;
}

// Forwards: the rows of the same key after `id`, then those of greater keys (after NULL:
// every key). Backwards: the same key before `id`, the smaller keys, then the NULL keys.
std::vector<LibraryQuery> nextTo(const LibraryQuery& list, const std::optional<std::string>& key,
                                 int id, bool forward) {
  // The parts are meant to be read one after the other. Backwards, both columns descend, so the
  // nearest row comes first: with ids 3, 5 and 7 under one key, going back from 7 gives 5, then 3.
  const std::string& k = list.orderKey;
  const std::string order =
      forward ? " order by " + k + ",_id " : " order by " + k + " desc,_id desc ";
  const std::string ids = std::to_string(id);
  std::vector<LibraryQuery> parts;
  // A comparison with NULL is never true in SQL, so these rows need "is null" in place of "=".
  // SQLite sorts NULL before every value, which is why going backwards from here leaves just the
  // NULL rows of smaller id.
  if (!key) {
    parts.push_back(
        select("where " + k + " is null and _id " + (forward ? ">" : "<") + " ?" + order, {ids}));
    if (forward) parts.push_back(select("where " + k + " is not null" + order));
    return parts;
  }
  parts.push_back(
      select("where " + k + " = ? and _id " + (forward ? ">" : "<") + " ?" + order, {*key, ids}));
  parts.push_back(select("where " + k + (forward ? " > ?" : " < ?") + order, {*key}));
  if (!forward) parts.push_back(select("where " + k + " is null" + order));
  return parts;
}

}  // namespace LibraryQueries

}  // namespace zelio
