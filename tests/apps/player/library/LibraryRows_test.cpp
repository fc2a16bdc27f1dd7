#include "player/library/LibraryRows.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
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
