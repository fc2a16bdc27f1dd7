#include "player/library/LibraryRows.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "DeviceRootFixture.h"
#include "LogCapture.h"
#include "player/library/LibraryQueries.h"

namespace zelio {
namespace {

// One row as the lists show it, for comparing a windowed list with its whole query.
std::string describe(const mediainfo* info) {
  if (info == nullptr) return "(none)";
  return std::to_string(info->id) + "|" + info->path + "|" + info->name + "|" + info->name_key +
         "|" + info->artist + "|" + info->album + "|" + info->genre + "|" +
         std::to_string(info->track) + "|" + std::to_string(info->times) + "|" + info->md5;
}

class LibraryRowsTest : public test::DeviceRootTest {
 protected:
  void SetUp() override {
    DeviceRootTest::SetUp();
    makeDir("/data");
    ASSERT_EQ(media.initialize(), SQLITE_OK);
  }
  void TearDown() override {
    media.close();
    DeviceRootTest::TearDown();
  }

  void sql(const std::string& text, const SqlArgs& args = {}) {
    ASSERT_EQ(media.querySqlCursor(text.c_str(), nullptr, args), SQLITE_OK) << text;
  }

  // 300 tracks over 130 albums and 75 artists, with ties in every sort key, names that
  // differ only in case (one key for two names), absent (NULL) and "(null)" texts.
  void fill() {
    sql("begin");
    for (int i = 0; i < 300; ++i) {
      const bool loud = i % 7 == 0;
      const std::string name = std::string(loud ? "TRACK " : "Track ") + std::to_string(i % 100);
      const std::string album = std::string(i % 11 == 0 ? "ALBUM " : "Album ") + std::to_string(i % 130);
      const std::string artist = std::string(i % 9 == 0 ? "ARTIST " : "Artist ") + std::to_string(i % 75);
      const std::string genre = i % 19 == 0 ? "(null)" : "Genre " + std::to_string(i % 6);
      auto key = [](std::string text) {
        for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return text;
      };
      const std::string md5 = "MD5-" + std::to_string(i / 2);  // two tracks of one CUE file
      sql("insert into music (path,name,name_key,title,title_key,artist,artist_key,album,"
          "album_key,genre,genre_key,track,img_path,coverimg_path,times,iscue,md5,disc_num) "
          "values(?,?,?,?,?,?,?,?,?,?,?,?,'(null)','(null)',?,0,?,?)",
          {"/mnt/firstsd/" + std::to_string(i) + ".flac", name, key(name), name, key(name),
           artist, key(artist), album, key(album), genre, key(genre), std::to_string((i * 7) % 12),
           std::to_string(i % 5), md5, std::to_string(1 + i % 2)});
    }
    // Absent texts: no name key, artist or genre at all.
    sql("update music set name_key=NULL where _id % 23 = 0");
    sql("update music set artist=NULL, artist_key=NULL where _id % 17 = 0");
    sql("update music set genre=NULL, genre_key=NULL where _id % 29 = 0");
    sql("update music set album=NULL, album_key=NULL where _id % 31 = 0");
    sql("insert into playlist (name,remark) values('P','(null)')");
    for (const char* md5 : {"MD5-40", "MD5-3", "MD5-77", "MD5-3", "MD5-120"}) {
      sql("insert into playlistmem (playlist_id,audio_md5) values(1,?)", {md5});
    }
    sql("commit");
  }

  std::vector<std::string> whole(const LibraryQuery& query) {
    ArrayMediaInfo all;
    EXPECT_EQ(media.selectMusic(query.sql.c_str(), query.args, &all), SQLITE_OK);
    std::vector<std::string> rows;
    for (int i = 0; i < all.getCount(); ++i) rows.push_back(describe(all.getMediaInfo(i)));
    return rows;
  }

  static std::vector<std::pair<std::string, LibraryQuery>> lists() {
    using namespace LibraryQueries;
    return {
        {"all by name", allTracks(TrackOrder::Name)},
        {"all by album", allTracks(TrackOrder::Album)},
        {"all by artist", allTracks(TrackOrder::Artist)},
        {"all by time", allTracks(TrackOrder::Time)},
        {"albums", albums("", "")},
        {"albums of an artist", albums("Artist 4", "")},
        {"albums of a genre", albums("", "Genre 2")},
        {"albums of an artist in a genre", albums("Artist 4", "Genre 4")},
        {"artists", artists("")},
        {"artists of the (null) genre", artists("(null)")},
        {"genres", genres()},
        {"an album's tracks", albumTracks("Album 5")},
        {"a case twin album's tracks", albumTracks("ALBUM 0")},
        {"an artist's album's tracks", artistAlbumTracks("Artist 5", "Album 5")},
        {"a genre's artist's album's tracks", genreArtistAlbumTracks("Genre 5", "Artist 5", "Album 5")},
        {"a saved playlist", playlistTracks(1)},
    };
  }

  mediaprovider media;
};

// Every row of every list, read forwards, backwards and by jumps through its windows, is
// the row of the whole query at that place; the ids handed on are the whole query's.
TEST_F(LibraryRowsTest, EveryListReadsRowByRowAsItsWholeQuery) {
  fill();
  for (const auto& [name, query] : lists()) {
    SCOPED_TRACE(name);
    const std::vector<std::string> expected = whole(query);
    LibraryRows rows(media);
    rows.reset(query);
    ASSERT_EQ(rows.count(), static_cast<int>(expected.size()));
    std::vector<int> order;
    for (int i = 0; i < rows.count(); ++i) order.push_back(i);
    for (int i = rows.count() - 1; i >= 0; --i) order.push_back(i);
    for (int i = 0; i < rows.count(); ++i) order.push_back((i * 97) % rows.count());
    for (const int row : order) {
      ASSERT_EQ(describe(rows.at(row)), expected[static_cast<size_t>(row)]) << "row " << row;
    }
    EXPECT_EQ(rows.at(-1), nullptr);
    EXPECT_EQ(rows.at(rows.count()), nullptr);
    std::vector<int> ids;
    ASSERT_EQ(media.selectIntegers(query.sql.c_str(), query.args,
                                   [&ids](int id) { ids.push_back(id); }),
              SQLITE_OK);
    EXPECT_EQ(rows.ids(), ids);
  }
}

// Rows deleted while a list is open: the list keeps its length until it is read again;
// a list of ids shows a deleted row as empty and every other one where it was, an
// index-ordered list shows the library as it now is, empty at its end; none of them
// shows a row that is gone.
TEST_F(LibraryRowsTest, RowsDeletedWhileTheListIsOpen) {
  fill();
  for (const auto& [name, query] : lists()) {
    SCOPED_TRACE(name);
    LibraryRows rows(media);
    rows.reset(query);
    const int before = rows.count();
    const std::vector<std::string> was = whole(query);
    sql("begin");
    sql("delete from music where _id % 10 = 3");
    const std::vector<std::string> now = whole(query);
    ASSERT_EQ(rows.count(), before);
    for (int row = 0; row < before; ++row) {
      const std::string shown = describe(rows.at(row));
      if (query.indexOrdered) {
        EXPECT_EQ(shown, row < static_cast<int>(now.size()) ? now[static_cast<size_t>(row)] : "(none)");
      } else {
        const std::string& old = was[static_cast<size_t>(row)];
        const bool gone = std::stoi(old) % 10 == 3;
        EXPECT_EQ(shown, gone ? "(none)" : old) << "row " << row;
      }
    }
    rows.reload();
    EXPECT_EQ(rows.count(), static_cast<int>(now.size()));
    sql("rollback");
  }
}

// The lists' orders come from the indexes: no sort of the library, no scratch file.
TEST_F(LibraryRowsTest, TheListsWalkAnIndexInsteadOfSorting) {
  auto plan = [&](const LibraryQuery& query) {
    Cursor rows;
    media.querySqlCursor(("EXPLAIN QUERY PLAN " + query.sql + " limit 64 offset 100").c_str(),
                         &rows, query.args);
    std::string details;
    for (int i = 0; i < rows.getCount(); ++i) {
      CString detail;
      rows.getValueCstring(i, "detail", detail);
      details += std::string(detail.getString()) + "; ";
    }
    return details;
  };
  using namespace LibraryQueries;
  const struct {
    LibraryQuery query;
    const char* index;
  } cases[] = {
      {allTracks(TrackOrder::Name), "music_name_key"},
      {allTracks(TrackOrder::Album), "music_album_key"},
      {allTracks(TrackOrder::Artist), "music_artist_key"},
      {allTracks(TrackOrder::Time), "music_times"},
      {albums("", ""), "music_album"},
      {albums("Artist 1", ""), "music_artist"},
      {artists(""), "music_artist"},
      {artists("Genre 1"), "music_genre"},
      {genres(), "music_genre"},
      {albumTracks("Album 1"), "music_album"},
      {artistAlbumTracks("Artist 1", "Album 1"), "music_"},  // by artist or by album
  };
  for (const auto& c : cases) {
    const std::string details = plan(c.query);
    SCOPED_TRACE(c.query.sql + " -> " + details);
    EXPECT_NE(details.find(std::string("INDEX ") + c.index), std::string::npos);
    EXPECT_EQ(details.find("TEMP B-TREE FOR GROUP BY"), std::string::npos);
    if (c.query.indexOrdered) {
      EXPECT_EQ(details.find("TEMP B-TREE"), std::string::npos);
    }
  }
  Cursor store;
  media.querySqlCursor("PRAGMA temp_store", &store);
  CString value;
  ASSERT_TRUE(store.getValueCstring(0, "temp_store", value));
  EXPECT_STREQ(value.getString(), "2");  // MEMORY
}

// A database of an older build (no indexes, or one of another definition) gains them when
// it opens; its rows stay.
TEST_F(LibraryRowsTest, AnOlderDatabaseGainsTheIndexesWhenItOpens) {
  fill();
  sql("DROP INDEX music_name_key");
  sql("DROP INDEX music_genre");
  sql("DROP INDEX music_times");
  sql("CREATE INDEX music_times ON music(name)");
  media.close();
  test::LogCapture log;
  ASSERT_EQ(media.initialize(), SQLITE_OK);
  EXPECT_TRUE(log.contains("index music_times has another definition"));
  for (int i = 0; i < LibraryQueries::kIndexCount; ++i) {
    const LibraryQueries::Index& index = LibraryQueries::kIndexes[i];
    Cursor found;
    media.querySqlCursor("select sql from sqlite_master where name=?", &found, {index.name});
    CString text;
    ASSERT_TRUE(found.getValueCstring(0, "sql", text)) << index.name;
    EXPECT_STREQ(text.getString(), index.sql);
  }
  EXPECT_EQ(media.queryMusicNum(), 300);
}

// A list whose reads fail logs it and shows what it has: the window it read before.
TEST_F(LibraryRowsTest, AFailingWindowLogsAndKeepsWhatItHas) {
  fill();
  for (const LibraryQuery& query :
       {LibraryQueries::allTracks(TrackOrder::Name), LibraryQueries::albums("", "")}) {
    SCOPED_TRACE(query.sql);
    const std::vector<std::string> expected = whole(query);
    LibraryRows rows(media);
    rows.reset(query);
    ASSERT_EQ(describe(rows.at(0)), expected[0]);
    sql("ALTER TABLE music RENAME TO hidden");
    test::LogCapture log;
    EXPECT_EQ(rows.at(rows.count() - 1), nullptr);
    EXPECT_TRUE(log.contains("could not be read"));
    EXPECT_EQ(describe(rows.at(0)), expected[0]);
    rows.reload();
    EXPECT_EQ(rows.count(), 0);
    EXPECT_TRUE(log.contains("could not be counted"));
    sql("ALTER TABLE hidden RENAME TO music");
  }
}

// The grouped lists kept in tables: a list reads its rows there by position (the table holds
// the whole query's ids in order), and any change of `music` that can change a list (rows
// added or deleted, a group column changed) makes the next read fill it again; a change of
// another column does not.
TEST_F(LibraryRowsTest, TheGroupListsAreKeptInOrderAndFilledAgainAfterAChange) {
  fill();
  using namespace LibraryQueries;
  const struct {
    const char* change;
    bool refills;
  } changes[] = {
      {"", true},  // the first read after the rows were written
      {"delete from music where _id % 10 = 3", true},
      {"insert into music (path,album,album_key,artist,artist_key,genre) "
       "values('/mnt/firstsd/new.flac','AAA','aaa','Zed','zed','Genre 9')",
       true},
      {"update music set album='Album 7',album_key='album 7' where _id = 12", true},
      {"update music set genre='Genre 0' where _id = 40", true},
      {"update music set inplay=3, add_time=500", false},
      {"", false},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.change);
    if (*c.change != '\0') sql(c.change);
    for (const LibraryQuery& query : {albums("", ""), artists(""), genres()}) {
      SCOPED_TRACE(query.listTable);
      test::LogCapture log;
      LibraryRows rows(media);
      rows.reset(query);
      EXPECT_EQ(log.contains("list " + query.listTable + " filled again"), c.refills);
      const std::vector<std::string> expected = whole(query);
      ASSERT_EQ(rows.count(), static_cast<int>(expected.size()));
      for (int row = rows.count() - 1; row >= 0; --row) {
        ASSERT_EQ(describe(rows.at(row)), expected[static_cast<size_t>(row)]) << "row " << row;
      }
      std::vector<int> listed;
      ASSERT_EQ(media.selectIntegers(
                    ("select music_id from " + query.listTable + " order by pos").c_str(), {},
                    [&listed](int id) { listed.push_back(id); }),
                SQLITE_OK);
      EXPECT_EQ(rows.ids(), listed);
      EXPECT_EQ(static_cast<int>(listed.size()), rows.count());
    }
  }
}

// A database of an older build has no list tables: it gains them when it opens, and its
// lists are filled on their first read; a list filled by another query is filled again.
TEST_F(LibraryRowsTest, AnOlderDatabaseGainsTheListTablesWhenItOpens) {
  fill();
  const LibraryQuery albums = LibraryQueries::albums("", "");
  LibraryRows rows(media);
  rows.reset(albums);  // filled
  for (const char* drop : {"DROP TRIGGER music_lists_insert", "DROP TRIGGER music_lists_delete",
                           "DROP TRIGGER music_lists_update", "DROP TABLE music_album_list",
                           "DROP TABLE music_lists"}) {
    sql(drop);
  }
  sql("delete from music where _id < 20");  // unseen by any trigger
  media.close();
  {
    test::LogCapture log;
    ASSERT_EQ(media.initialize(), SQLITE_OK);
    EXPECT_TRUE(log.contains("group lists are kept in tables"));
  }
  for (const char* name : {"music_lists", "music_album_list", "music_lists_insert",
                           "music_lists_delete", "music_lists_update"}) {
    Cursor found;
    media.querySqlCursor("select name from sqlite_master where name=?", &found, {name});
    EXPECT_EQ(found.getCount(), 1) << name;
  }
  for (const LibraryQuery& query :
       {albums, LibraryQueries::artists(""), LibraryQueries::genres()}) {
    test::LogCapture log;
    rows.reset(query);
    EXPECT_TRUE(log.contains("list " + query.listTable + " filled again"));
    const std::vector<std::string> expected = whole(query);
    ASSERT_EQ(rows.count(), static_cast<int>(expected.size()));
    for (int row = 0; row < rows.count(); ++row) {
      ASSERT_EQ(describe(rows.at(row)), expected[static_cast<size_t>(row)]) << "row " << row;
    }
  }
  // Filled by another build's query: filled again after the next open.
  sql("update music_lists set query='select 1' where name='music_artist_list'");
  media.close();
  ASSERT_EQ(media.initialize(), SQLITE_OK);
  test::LogCapture log;
  rows.reset(LibraryQueries::artists(""));
  EXPECT_TRUE(log.contains("list music_artist_list filled again"));
  EXPECT_EQ(rows.count(), static_cast<int>(whole(LibraryQueries::artists("")).size()));
}

// All tracks read window after window from the neighbouring window's last (or first) key:
// long runs of one key and of NULL keys, longer than a window, cross window borders in
// row-id order in both directions, and rows deleted between windows are never shown.
TEST_F(LibraryRowsTest, AllTracksWindowsFollowEachOtherAcrossTiesAndNulls) {
  sql("begin");
  for (int i = 0; i < 420; ++i) {
    // 100 NULL names, then 150 of one name, then names of their own; scan generations in
    // runs of 200.
    const std::string key = i % 4 == 0 && i < 400 ? ""
                            : i < 250             ? "same"
                                                  : "n" + std::to_string(i % 37);
    sql("insert into music (path,name,name_key,album,album_key,artist,artist_key,times,md5) "
        "values(?,?,?,?,?,?,?,?,?)",
        {"/mnt/firstsd/" + std::to_string(i) + ".flac", key, key, "A" + std::to_string(i % 3),
         "a" + std::to_string(i % 3), "R", "r", std::to_string(i / 200), "M" + std::to_string(i)});
  }
  sql("update music set name_key=NULL where name_key=''");
  sql("commit");
  for (TrackOrder order :
       {TrackOrder::Name, TrackOrder::Album, TrackOrder::Artist, TrackOrder::Time}) {
    const LibraryQuery query = LibraryQueries::allTracks(order);
    SCOPED_TRACE(query.sql);
    const std::vector<std::string> expected = whole(query);
    LibraryRows rows(media);
    rows.reset(query);
    ASSERT_EQ(rows.count(), static_cast<int>(expected.size()));
    for (int row = 0; row < rows.count(); ++row) {
      ASSERT_EQ(describe(rows.at(row)), expected[static_cast<size_t>(row)]) << "row " << row;
    }
    for (int row = rows.count() - 1; row >= 0; --row) {
      ASSERT_EQ(describe(rows.at(row)), expected[static_cast<size_t>(row)]) << "row " << row;
    }
    // Rows deleted while the list scrolls: the windows read since hold none of them.
    sql("begin");
    for (int row = 0; row < rows.count(); ++row) {
      if (row == 150) sql("delete from music where _id % 3 = 0");
      const mediainfo* shown = rows.at(row);
      const bool readSince = row >= 150 + LibraryRows::kWindowRows;  // past the window held
      if (readSince && shown != nullptr) {
        EXPECT_NE(shown->id % 3, 0) << "row " << row;
      }
    }
    sql("rollback");
  }
}

// A library file whose index pages were overwritten on the card keeps its rows when it
// opens: the indexes are made again from them (the damaged file kept aside), and the lists
// that walk those indexes are right.
TEST_F(LibraryRowsTest, ADamagedIndexIsMadeAgainWhenTheLibraryOpens) {
  fill();
  for (const char* index : {"music_name_key", "music_album"}) {
    SCOPED_TRACE(index);
    const LibraryQuery byName = LibraryQueries::allTracks(TrackOrder::Name);
    const std::vector<std::string> expected = whole(byName);
    const std::vector<std::string> albums = whole(LibraryQueries::albums("", ""));
    int root = 0, pageSize = 0;
    ASSERT_EQ(media.selectIntegers("select rootpage from sqlite_master where name=?", {index},
                                   [&root](int page) { root = page; }),
              SQLITE_OK);
    media.selectIntegers("PRAGMA page_size", {}, [&pageSize](int size) { pageSize = size; });
    ASSERT_GT(root, 1);
    media.close();  // writes the log's pages back into the file
    std::string file = readFile("/data/zelio.db");
    ASSERT_GE(file.size(), static_cast<size_t>(root) * pageSize);
    for (int i = 0; i < pageSize; ++i)
      file[static_cast<size_t>((root - 1) * pageSize + i)] = '\xa5';
    writeFile("/data/zelio.db", file);
    test::LogCapture log;
    ASSERT_EQ(media.initialize(), SQLITE_OK);
    EXPECT_TRUE(log.contains("/data/zelio.db is damaged in its indexes"));
    EXPECT_FALSE(log.contains("made anew"));
    EXPECT_TRUE(std::filesystem::exists(hostPath("/data/zelio.db.damaged")));
    EXPECT_EQ(media.queryMusicNum(), 300);
    EXPECT_EQ(whole(byName), expected);
    LibraryRows rows(media);
    for (const auto& [query, want] :
         {std::pair{byName, expected}, std::pair{LibraryQueries::albums("", ""), albums}}) {
      rows.reset(query);
      ASSERT_EQ(rows.count(), static_cast<int>(want.size()));
      for (int row = 0; row < rows.count(); ++row) {
        ASSERT_EQ(describe(rows.at(row)), want[static_cast<size_t>(row)]) << "row " << row;
      }
    }
    std::filesystem::remove(hostPath("/data/zelio.db.damaged"));
  }
}

// The tracks of a group, as they go to a saved playlist or the playing list: album by
// album, each in disc, track and name order.
TEST_F(LibraryRowsTest, AGroupsTracksComeInDiscTrackAndNameOrder) {
  fill();
  ArrayMediaInfo group;
  LibraryQueries::read(media, LibraryQueries::groupTracks("Artist 5", nullptr, nullptr), group);
  ArrayMediaInfo expected;
  media.selectMusic(
      "select * from music where artist = 'Artist 5' order by album_key,album,disc_num,track,name_key",
      {}, &expected);
  ASSERT_GT(group.getCount(), 1);
  ASSERT_EQ(group.getCount(), expected.getCount());
  for (int i = 0; i < group.getCount(); ++i) {
    EXPECT_EQ(describe(group.getMediaInfo(i)), describe(expected.getMediaInfo(i)));
  }
}

}  // namespace
}  // namespace zelio
