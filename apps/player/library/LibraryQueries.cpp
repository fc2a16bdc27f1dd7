#include "player/library/LibraryQueries.h"

#include <cstring>
#include <functional>

#include "party/Log.h"

namespace zelio {

namespace LibraryQueries {

namespace {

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
    if (value == nullptr) continue;
    where += where.empty() ? "where " : "and ";
    where += std::string(column) + " = ? ";
    args.emplace_back(value);
  }
  return where;
}

}  // namespace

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

LibraryQuery allTracks(TrackOrder order) {
  static constexpr const char* kKeys[] = {"name_key", "album_key", "artist_key", "times"};
  const std::string rest = std::string(" order by ") + kKeys[static_cast<int>(order)] + " ";
  LibraryQuery query = select(rest);
  query.indexOrdered = true;
  query.countSql = "select count(*) from music";
  query.idSql = "select _id from music " + rest;  // the same index walk, without the records
  return query;
}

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
  return groupSelect(where + " group by album order by album_key", std::move(args));
}

LibraryQuery artists(const std::string& genre) {
  if (genre.empty()) return groupSelect("group by artist order by artist_key");
  return groupSelect("where genre = ? group by artist order by artist_key", {genre});
}

LibraryQuery genres() { return groupSelect("group by genre"); }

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

LibraryQuery folderTracks(const std::string& folder) {
  const std::string pattern = escapeLike(folder);
  return select(" where path like ? escape '\\' and not path like ? escape '\\' ",
                {pattern + "/%", pattern + "/%/%"});
}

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

int playlistIdByName(mediaprovider& media, const std::string& name) {
  Cursor cursor;
  media.querySqlCursor("select * from playlist where name=?", &cursor, {name});
  CString id;
  if (!cursor.getValueCstring(0, "_id", id)) return -1;
  return mediaprovider::str_to_int(id.getString());
}

int insertPlaylist(mediaprovider& media, const std::string& name) {
  return media.querySqlCursor("insert into playlist (name,remark) values(?,'(null)')", nullptr,
                              {name});
}

int insertPlaylistMember(mediaprovider& media, int playlistId, const std::string& md5) {
  const std::string sql = "insert into playlistmem (playlist_id,audio_md5) values(" +
                          std::to_string(playlistId) + ",?)";
  return media.querySqlCursor(sql.c_str(), nullptr, {md5});
}

void deletePlaylist(mediaprovider& media, int playlistId) {
  const std::string id = std::to_string(playlistId);
  media.querySqlCursor(("delete from playlist where _id=" + id).c_str(), nullptr);
  media.querySqlCursor(("delete from playlistmem where playlist_id=" + id).c_str(), nullptr);
}

void deleteFromPlaylist(mediaprovider& media, int playlistId, const std::string& md5) {
  media.querySqlCursor("delete from playlistmem where audio_md5 = ? and playlist_id = ?", nullptr,
                       {md5, std::to_string(playlistId)});
}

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

int read(mediaprovider& media, const LibraryQuery& query, ArrayMediaInfo& rows) {
  return logRead(query, [&] {
    const int before = rows.getCount();
    media.selectMusic(query.sql.c_str(), query.args, &rows);
    return rows.getCount() - before;
  });
}

int readIds(mediaprovider& media, const LibraryQuery& query, std::vector<int>& ids) {
  const std::string& sql = query.idSql.empty() ? query.sql : query.idSql;
  return media.selectIntegers(sql.c_str(), query.args,
                              [&ids](int id) { ids.push_back(id); });
}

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
    made = media.querySqlCursor(index.sql, nullptr) == SQLITE_OK && made;
  }
  return made;
}

}  // namespace LibraryQueries

}  // namespace zelio
