#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DeviceRootFixture.h"
#include "../PlaybackFakes.h"
#include "player/playback/playlist.h"
#include "view/ListView.h"

namespace zelio {
namespace {

using test::FakeHost;
using test::FakePlayer;

class PlaylistStoreTest : public test::DeviceRootTest {
 protected:
  void SetUp() override {
    DeviceRootTest::SetUp();
    makeDir("/data");
    ASSERT_EQ(media.initialize(), SQLITE_OK);
    list = std::make_unique<Playlist>(&host, &media);
  }
  void TearDown() override {
    list.reset();
    media.close();
    DeviceRootTest::TearDown();
  }
  // Library rows 1..n, each with an existing file.
  void library(int n) {
    for (int i = 1; i <= n; ++i) addRow("/mnt/firstsd/lib/" + std::to_string(i) + ".flac");
  }
  void addRow(const std::string& path) {
    writeFile(path, std::string(64, 'x'));
    mediainfo info = test::track(0, path, "MD5-" + path);
    media.insert("music", &info);
    freeMediaInfo(info);
  }
  // The library row with this _id, as the playing list gets it.
  void listRow(int id) {
    ArrayMediaInfo rows;
    media.queryMusicArray("where _id=?", &rows, {std::to_string(id)});
    ASSERT_EQ(rows.getCount(), 1);
    list->addArrayItem(rows);
  }
  int column(int id, const char* name) {
    Cursor rows;
    media.queryCursor("where _id=?", &rows, {std::to_string(id)});
    CString value;
    int number = -1;
    if (rows.getValueCstring(0, name, value)) value.toIneger(number);
    return number;
  }
  std::vector<std::string> playlistNames() {
    ArrayPlayListItem items;
    list->queryPlaylist(&items, "order by _id");
    std::vector<std::string> names;
    for (int i = 0; i < items.getCount(); ++i) names.push_back(items.mList[i].name);
    return names;
  }
  int playlistId(const std::string& name) {
    ArrayPlayListItem items;
    list->queryPlaylist(&items, "where name=?", {name});
    return items.getCount() == 1 ? items.mList[0].id : -1;
  }
  int rowsOf(const char* sql) {
    Cursor rows;
    media.querySqlCursor(sql, &rows);
    return rows.getCount();
  }
  std::unique_ptr<Playlist> restored() {
    list->waitForSaves();
    auto fresh = std::make_unique<Playlist>(&host, &media);
    fresh->cursorInit();
    return fresh;
  }

  FakePlayer player;
  FakeHost host;
  test::PlayerSwap swap{&player};
  mediaprovider media;
  std::unique_ptr<Playlist> list;
};

TEST_F(PlaylistStoreTest, NewPlaylistTakesTheSmallestFreeNumber) {
  list->newPlaylist("Playlist1");
  list->newPlaylist("Playlist3");
  EXPECT_EQ(list->newPlaylist(), 1);
  EXPECT_EQ(list->newPlaylist(), 1);
  EXPECT_EQ(playlistNames(),
            (std::vector<std::string>{"Playlist1", "Playlist3", "Playlist2", "Playlist4"}));
}

TEST_F(PlaylistStoreTest, NamesAreStoredExactlyAndOnlyOnce) {
  const std::vector<std::string> names = {"Rock'n'Roll", "x'); drop table music; --", "100%_\\"};
  for (const auto& name : names) {
    EXPECT_EQ(list->newPlaylist(name.c_str()), 1);
    EXPECT_EQ(list->newPlaylist(name.c_str()), 0) << "a second call adds no row";
  }
  EXPECT_EQ(playlistNames(), names);
  EXPECT_EQ(media.queryMusicNum(), 0) << "the library table is still there";
  ArrayPlayListItem items;
  list->queryPlaylist(&items, nullptr);
  std::unique_ptr<PlaylistItem> first(items.getItem(0));
  EXPECT_STREQ(first->remark, "(null)");
  std::unique_ptr<PlaylistItem> outside(items.getItem(3));
  EXPECT_EQ(outside->id, 0);
  EXPECT_EQ(outside->name, nullptr);
}

TEST_F(PlaylistStoreTest, MembershipsFollowTheirPlaylistAndTheTracksStay) {
  library(5);
  list->newPlaylist("Mine");
  list->newPlaylist("Other");
  const int mine = playlistId("Mine");
  const int other = playlistId("Other");
  ASSERT_GT(mine, 0);
  const std::string second = "MD5-/mnt/firstsd/lib/2.flac";
  const std::string fourth = "MD5-/mnt/firstsd/lib/4.flac";
  list->insertToPlaylist(mine, second.c_str());
  list->insertToPlaylist(mine, fourth.c_str());
  list->insertToPlaylist(other, second.c_str());
  ArrayMediaInfo members;
  EXPECT_EQ(list->queryPlaylistMem(&members, mine), 2);
  EXPECT_EQ(list->queryPlaylistMem(&members, mine, fourth.c_str()), 1);
  EXPECT_EQ(list->queryPlaylistMem(&members, other, fourth.c_str()), 0);
  EXPECT_EQ(list->queryPlaylistMem(&members, mine, "x' or '1'='1"), 0);
  list->delPlaylist(mine);
  EXPECT_EQ(playlistNames(), std::vector<std::string>{"Other"});
  EXPECT_EQ(list->queryPlaylistMem(&members, mine), 0);
  EXPECT_EQ(rowsOf("select * from playlistmem"), 1);
  EXPECT_EQ(media.queryMusicNum(), 5);
}

TEST_F(PlaylistStoreTest, MusicByPathEndTakesWildcardsAndQuotesLiterally) {
  addRow("/mnt/firstsd/a_b/x.mp3");
  addRow("/mnt/firstsd/aXb/x.mp3");
  addRow("/mnt/firstsd/it's/y.mp3");
  ArrayMediaInfo found;
  EXPECT_EQ(list->queryMusic(&found, "a_b/x.mp3"), 1);
  EXPECT_STREQ(found.getMediaInfo(0)->path, "/mnt/firstsd/a_b/x.mp3");
  EXPECT_EQ(list->queryMusic(&found, "x.mp3"), 2);
  EXPECT_EQ(list->queryMusic(&found, "it's/y.mp3"), 1);
  EXPECT_EQ(list->queryMusic(&found, "%"), 0);
}

TEST_F(PlaylistStoreTest, SavedListKeepsItsOrderUpToHalfTheLibrary) {
  struct Case {
    std::vector<int> ids;  // the playing list, by library row
    bool ordered;
  };
  const Case cases[] = {{{7, 3, 9, 1, 5}, true}, {{7, 3, 9, 1, 5, 2}, false}};
  library(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ids.size());
    list->clearAllSong();
    for (int id : c.ids) listRow(id);
    list->moveToPosition(2);
    list->mOrderBy = 4;
    list->savePlayintList();
    for (int id = 1; id <= 10; ++id) {
      const auto at = std::find(c.ids.begin(), c.ids.end(), id);
      const int expected = at == c.ids.end() ? 0 : c.ordered ? 1 + int(at - c.ids.begin()) : 1;
      EXPECT_EQ(column(id, "inplay"), expected) << "row " << id;
    }
    auto back = restored();
    ASSERT_EQ(back->getCount(), static_cast<int>(c.ids.size()));
    std::vector<int> ids;
    for (int i = 0; i < back->getCount(); ++i) ids.push_back(back->getItem(i)->id);
    if (!c.ordered) std::sort(ids.begin(), ids.end());
    std::vector<int> want = c.ids;
    if (!c.ordered) std::sort(want.begin(), want.end());
    EXPECT_EQ(ids, want);
    EXPECT_EQ(back->getPlayingItem()->id, 9) << "current found again by md5";
    EXPECT_EQ(back->mOrderBy, 4);
    for (int i = 0; i < back->getCount(); ++i) EXPECT_EQ(back->getItem(i)->isPlayed, 0);
  }
}

TEST_F(PlaylistStoreTest, ResumePositionIsSavedWhilePlayingOrPausedOnly) {
  struct Case {
    const char* state;
    int stored;
  };
  library(4);
  for (const Case c : {Case{"stopped", 0}, Case{"paused", 12345}, Case{"playing", 23456}}) {
    SCOPED_TRACE(c.state);
    media.querySqlCursor("update music set add_time=0", nullptr);
    list->clearAllSong();
    listRow(1);
    listRow(2);
    list->moveToPosition(1);
    list->startPlay();
    const std::string state = c.state;
    if (state == "stopped") {
      list->stopPlayer();
    } else if (state == "paused") {
      list->pause();
    }
    player.position = c.stored;
    list->savePlayintList();
    EXPECT_EQ(column(2, "add_time"), c.stored);
    EXPECT_EQ(column(1, "add_time"), 0);
  }
  // The paused position is where the restored list starts, once.
  auto back = restored();
  ASSERT_EQ(back->getPlayingItem()->id, 2);
  player.calls.clear();
  back->startPlay();
  EXPECT_TRUE(player.called("seek 23456"));
  EXPECT_EQ(column(2, "add_time"), 0);
}

TEST_F(PlaylistStoreTest, RestoreSkipsVanishedRowsAndAnUnknownCurrent) {
  library(3);
  listRow(1);
  listRow(2);
  listRow(3);
  list->moveToPosition(2);
  list->savePlayintList();
  media.del("music", 3);  // a rescan dropped the current track
  auto back = restored();
  EXPECT_EQ(back->getCount(), 2);
  EXPECT_EQ(back->mCurrent, 0);
}

TEST_F(PlaylistStoreTest, ClosedDatabaseLeavesTheListAlone) {
  library(2);
  listRow(1);
  listRow(2);
  media.close();
  list->savePlayintList();
  list->newPlaylist("After");
  ArrayMediaInfo found;
  EXPECT_EQ(list->queryPlaylistMem(&found, 1), 0);
  EXPECT_EQ(list->getCount(), 2);
  auto back = restored();
  EXPECT_EQ(back->getCount(), 0);
}

TEST_F(PlaylistStoreTest, PlaylistGridEndsWithTheNewPlaylistTile) {
  const Rect rect(0, 0, 480, 640);
  ListView grid(nullptr, nullptr, &rect, 0);
  grid.onCreate();
  PlayListAdapter adapter(&grid, &media);
  adapter.refresh();
  EXPECT_EQ(adapter.getCount(), 1);
  EXPECT_EQ(grid.getItemCount(), 1);
  EXPECT_EQ(grid.getAdapter(), &adapter);
  list->newPlaylist("One");
  list->newPlaylist("Two");
  adapter.refresh();
  ASSERT_EQ(adapter.getCount(), 3);
  EXPECT_EQ(grid.getItemCount(), 3);
  EXPECT_STREQ(adapter.mArrayPlayList.mList[0].name, "One");
  EXPECT_EQ(adapter.mArrayPlayList.mList[2].id, -1);
  EXPECT_EQ(adapter.mArrayPlayList.mList[2].name, nullptr);
  ListViewItem row;
  row.iItem = 2;
  row.mask = LVIF_ADAPTER;
  ASSERT_EQ(grid.getItem(row), 1);
  EXPECT_EQ(row.lParam, 5);
  EXPECT_EQ(row.paramType, 1);
}

}  // namespace
}  // namespace zelio

namespace zelio {
namespace {

// The list keeps ids of library rows and reads a record when asked: a hand-over by ids
// gives the records a hand-over of the rows gives; a rescan that writes the rows again
// under new ids leaves the list on the same tracks; a track the library does not hold as
// it was handed over keeps its own record.
TEST_F(PlaylistStoreTest, TracksByIdReadTheirRecordsAndSurviveARescan) {
  library(6);
  Playlist byRows(&host, &media);
  ArrayMediaInfo rows;
  media.queryMusicArray("order by _id desc", &rows);
  byRows.addArrayItem(rows);
  list->addTrackIds({6, 5, 4, 3, 2, 1, 4, 99});  // a repeat and a missing row are left out
  ASSERT_EQ(list->getCount(), 6);
  ASSERT_EQ(byRows.getCount(), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const mediainfo& a = *list->getItem(i);
    const mediainfo& b = *byRows.getItem(i);
    EXPECT_EQ(a.id, b.id);
    EXPECT_STREQ(a.path, b.path);
    EXPECT_STREQ(a.md5, b.md5);
    EXPECT_STREQ(a.title, b.title);
    EXPECT_EQ(a.genre, nullptr);
  }
  EXPECT_EQ(list->indexOfId(4), 2);

  // A record unlike its row (a changed title) is kept as it was handed over.
  mediainfo changed = test::track(2, "/mnt/firstsd/lib/2.flac", "MD5-/mnt/firstsd/lib/2.flac");
  free(changed.title);
  changed.title = strdup("Not the row's");
  Playlist own(&host, &media);
  own.playMediaInfo(changed);
  freeMediaInfo(changed);
  EXPECT_STREQ(own.getItem(0)->title, "Not the row's");

  // The rescan of a card: every row goes and comes back under a new id.
  media.querySqlCursor("delete from music", nullptr);
  library(6);
  Playlist fresh(&host, &media);  // nothing cached yet
  fresh.addTrackIds({12, 11});  // the rows of 6 and 5 now
  media.querySqlCursor("delete from music", nullptr);
  library(6);
  ASSERT_EQ(fresh.getCount(), 2);
  EXPECT_STREQ(fresh.getItem(0)->path, "/mnt/firstsd/lib/6.flac");
  EXPECT_STREQ(fresh.getItem(1)->path, "/mnt/firstsd/lib/5.flac");
  EXPECT_EQ(fresh.getItem(0)->id, 18);

  // A track whose row went for good shows as a missing file.
  media.querySqlCursor("delete from music", nullptr);
  Playlist gone(&host, &media);
  library(1);
  gone.addTrackIds({19});
  media.querySqlCursor("delete from music", nullptr);
  ASSERT_EQ(gone.getCount(), 1);
  EXPECT_STREQ(gone.getItem(0)->path, "");
}

}  // namespace
}  // namespace zelio

namespace zelio {
namespace {

// What the list saves as it goes: a process killed at any moment (nothing saved at power-
// off) comes back with its list, its track and the position at most 30 s behind.
TEST_F(PlaylistStoreTest, ATrackHeardToItsEndStartsFromItsBeginningNextTime) {
  library(2);
  listRow(1);
  listRow(2);
  list->moveToPosition(1);
  list->startPlay();
  // A save while it plays keeps where it stood; then its end is heard (the list ends there).
  player.position = 23456;
  list->savePlayintList();
  ASSERT_EQ(column(2, "add_time"), 23456);
  list->callbackPlay();
  list->waitForSaves();
  EXPECT_EQ(column(2, "add_time"), 0);
  // Picked again from the library, it is not resumed.
  list->clearAllSong();
  listRow(2);
  player.calls.clear();
  list->startPlay();
  EXPECT_FALSE(player.called("seek 23456"));
}

TEST_F(PlaylistStoreTest, KilledDuringPlaybackComesBackWithTheListAndThePosition) {
  Time::setSource(&test::fakeClock);
  library(6);
  for (int id : {5, 2, 6}) listRow(id);
  list->moveToPosition(1);
  list->startPlay();
  list->saveChanges();  // the new list and its track
  list->waitForSaves();
  EXPECT_EQ(column(5, "inplay"), 1);
  EXPECT_EQ(column(6, "inplay"), 3);
  EXPECT_EQ(host.settings[7].second, "MD5-/mnt/firstsd/lib/2.flac");
  // Playing on: the position every 30 s, nothing in between.
  const uint64_t start = test::gFakeMicroseconds;
  for (int second = 1; second <= 75; ++second) {
    test::gFakeMicroseconds = start + static_cast<uint64_t>(second) * 1000000u;
    player.position = second * 1000;
    list->saveChanges();
  }
  list->waitForSaves();
  EXPECT_EQ(column(2, "add_time"), 60000);
  // The next track: saved at once, with its position later on.
  list->playNext(true);
  list->saveChanges();
  auto back = restored();
  ASSERT_EQ(back->getCount(), 3);
  EXPECT_EQ(back->getItem(0)->id, 5);
  EXPECT_EQ(back->getItem(1)->id, 2);
  EXPECT_EQ(back->getPlayingItem()->id, 6);
  EXPECT_EQ(back->getItem(1)->add_time, 60000) << "the position of the track left";
  Time::setSource(nullptr);
}

}  // namespace
}  // namespace zelio

namespace zelio {
namespace {

// The track and the order are kept with the list in the library database, committed with
// it; the settings rows are written after and read only where the library has none.
TEST_F(PlaylistStoreTest, TheTrackComesBackFromTheLibraryOrFromAnOlderDatabasesSettings) {
  struct Case {
    const char* name;
    bool olderDatabase;  // no saved state in the library: the settings rows hold it
    int currentId;
    int orderBy;
  };
  const Case cases[] = {
      {"settings written after the list", false, 3, 4},
      {"killed between the list and the settings", false, 3, 4},
      {"a database of an older player", true, 2, 9},
  };
  library(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list->clearAllSong();
    for (int id : {1, 2, 3}) listRow(id);
    list->moveToPosition(2);
    list->mOrderBy = 4;
    list->savePlayintList();
    ASSERT_EQ(host.settings[PLAYLIST_SETTING_POSITION].second, "MD5-/mnt/firstsd/lib/3.flac");
    if (std::string(c.name) != "settings written after the list") {
      host.settings[PLAYLIST_SETTING_POSITION] = {1, "MD5-/mnt/firstsd/lib/2.flac"};
      host.settings[PLAYLIST_SETTING_ORDER_BY] = {9, ""};
    }
    if (c.olderDatabase) media.querySqlCursor("drop table playingstate", nullptr);
    auto back = restored();
    ASSERT_EQ(back->getCount(), 3);
    EXPECT_EQ(back->getPlayingItem()->id, c.currentId);
    EXPECT_EQ(back->mOrderBy, c.orderBy);
  }
}

// The save is written by a thread of its own: with the library locked by another writer
// the main thread goes on, and the save lands once the lock is gone.
TEST_F(PlaylistStoreTest, ASaveWhileTheLibraryIsLockedIsWrittenWhenTheLockGoes) {
  library(4);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(hostPath("/data/zelio.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  for (int id : {4, 2}) listRow(id);
  list->moveToPosition(1);
  list->saveChanges();  // returns with the lock still held
  sqlite3_stmt* read = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(other, "select count(*) from music where inplay>0", -1, &read,
                               nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(read), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(read, 0), 0) << "nothing written while the lock is held";
  sqlite3_finalize(read);
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  list->waitForSaves();
  EXPECT_EQ(column(4, "inplay"), 1);
  EXPECT_EQ(column(2, "inplay"), 2);
  EXPECT_EQ(host.settings[PLAYLIST_SETTING_POSITION].second, "MD5-/mnt/firstsd/lib/2.flac");
}

}  // namespace
}  // namespace zelio
