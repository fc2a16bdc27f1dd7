/*
 * Checks mediaprovider against a real SQLite database under a temporary device root, along with
 * the containers it fills: Cursor, CursorItem, ArrayMediaInfo and IntegerArray. Most database
 * tests share a fixture that opens an empty library, adds rows through insert and reads them back
 * by query, so one check often covers both the write and the read path. The container tests need
 * no database. The last test manages the device root itself, because it needs a library that fails
 * to open.
 */
#include "player/library/mediaprovider.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "DeviceRootFixture.h"
#include "LogCapture.h"
#include "party/DeviceRoot.h"

namespace zelio {
namespace {

// Builds a row whose set texts are separate heap copies, even where two hold the same words, so
// that freeMediaInfo can release each one. The memset leaves the remaining fields zero or null.
// The name is what follows the last slash: "/mnt/firstsd/a.mp3" gives "a.mp3", and a path without
// a slash is used whole.
mediainfo record(const char* path, const char* title, int track = 1000) {
  mediainfo info;
  memset(&info, 0, sizeof info);
  info.path = strdup(path);
  const char* slash = strrchr(path, '/');
  info.name = strdup(slash ? slash + 1 : path);
  info.name_key = strdup(info.name);
  info.title = strdup(title);
  info.title_key = strdup(title);
  info.artist = strdup("A");
  info.artist_key = strdup("a");
  info.album = strdup("Al");
  info.album_key = strdup("al");
  info.genre = strdup("G");
  info.genre_key = strdup("g");
  info.track = track;
  info.img_path = strdup("(null)");
  info.coverimg_path = strdup("(null)");
  info.md5 = strdup("MD5");
  // Not zero on purpose: the read-back test expects 0 from a row made here, which shows that this
  // value does not come back.
  info.disc_num = 7;
  return info;
}

class MediaProviderTest : public test::DeviceRootTest {
 protected:
  // The base SetUp comes first because makeDir works inside the root it prepares. The database
  // file needs /data to exist, and a failed ASSERT here keeps the test body from running.
  void SetUp() override {
    DeviceRootTest::SetUp();
    makeDir("/data");
    ASSERT_EQ(media.initialize(), SQLITE_OK);
  }
  // The connection is closed while its folder still exists, before the base class takes the root
  // down.
  void TearDown() override {
    media.close();
    DeviceRootTest::TearDown();
  }
  // The record stays the caller's, so it is freed after the insert. The result of the insert is
  // not checked here; tests notice a lost row through count() or a query.
  void add(const char* path, const char* title, int track = 1000) {
    mediainfo info = record(path, title, track);
    media.insert("music", &info);
    freeMediaInfo(info);
  }
  int count() { return media.queryMusicNum(); }
  // Whole-table text for comparing contents.
  std::string titles(const char* order = "order by _id") {
    // A bar follows each title, so rows "here" and "other" give "here|other|" and an empty table
    // gives an empty string.
    ArrayMediaInfo array;
    media.queryMusicArray(order, &array);
    std::string out;
    for (int i = 0; i < array.getCount(); ++i)
      out += std::string(array.getMediaInfo(i)->title) + "|";
    return out;
  }
  mediaprovider media;
};

// A library that cannot be opened, or fails its quick check, is moved aside and made
// anew at start (the cards are then scanned again), instead of failing every later write.
TEST_F(MediaProviderTest, DamagedLibraryIsMovedAsideAndMadeAnew) {
  // Each row carries its 200-character title twice, as title and title_key, so 400 rows hold at
  // least 160,000 bytes of text. That puts the range overwritten below well inside the file.
  for (int i = 0; i < 400; ++i) {
    add(("/mnt/firstsd/" + std::to_string(i) + ".flac").c_str(), std::string(200, 'x').c_str());
  }
  // Closing the last connection lets SQLite fold a write-ahead log into the main file, so the
  // bytes read next are the complete library.
  media.close();
  const std::string file = hostPath("/data/zelio.db");
  std::string damaged = readFile("/data/zelio.db");
  ASSERT_GT(damaged.size(), 16384u);
  // The first 8192 bytes, with SQLite's header, stay intact, so the file still passes for a
  // database and the harm shows only in its later pages. The second case has no valid header at
  // all.
  for (size_t i = 8192; i < 16384; ++i) damaged[i] = static_cast<char>(i * 37);
  const std::string cases[] = {damaged,
                               "not a database at all, only text" + std::string(5000, '!')};
  for (const std::string& bytes : cases) {
    // Each round must start from the main file alone: an old .damaged copy could satisfy the check
    // below, and a leftover -wal could be applied to the replaced bytes.
    std::filesystem::remove(hostPath("/data/zelio.db.damaged"));
    std::filesystem::remove(hostPath("/data/zelio.db-wal"));
    std::filesystem::remove(hostPath("/data/zelio.db-shm"));
    writeFile("/data/zelio.db", bytes);
    test::LogCapture log;
    ASSERT_EQ(media.initialize(), SQLITE_OK);
    EXPECT_TRUE(log.contains("/data/zelio.db is damaged"));
    EXPECT_TRUE(log.contains("moved aside to /data/zelio.db.damaged and made anew"));
    // The original bytes must survive in the copy. Comparing inside EXPECT_TRUE keeps a failure
    // from printing the whole binary content.
    EXPECT_TRUE(readFile("/data/zelio.db.damaged") == bytes);
    EXPECT_EQ(count(), 0);
    // Shows that the new library accepts writes. After the last round this row is also the one the
    // sound library must still hold.
    add("/mnt/firstsd/new.flac", "New");
    EXPECT_EQ(count(), 1);
    media.close();
  }
  // A sound library is left as it is.
  test::LogCapture log;
  ASSERT_EQ(media.initialize(), SQLITE_OK);
  EXPECT_FALSE(log.contains("is damaged"));
  EXPECT_EQ(count(), 1);
}

TEST_F(MediaProviderTest, FreshDatabaseHasTheTablesAndNoRows) {
  EXPECT_EQ(count(), 0);
  Cursor tables;
  media.querySqlCursor("select name from sqlite_master where type='table' order by name", &tables);
  std::string names;
  for (int i = 0; i < tables.getCount(); ++i) {
    CString n;
    tables.getValueCstring(i, "name", n);
    // The comma ends each name, so the search for "playlist," cannot be satisfied by
    // "playlistmem,".
    names += std::string(n.getString()) + ",";
  }
  EXPECT_NE(names.find("music,"), std::string::npos);
  EXPECT_NE(names.find("playlist,"), std::string::npos);
  EXPECT_NE(names.find("playlistmem,"), std::string::npos);
  IntegerArray highest;
  EXPECT_EQ(media.queryIntegers("select times from music order by times desc limit 1", &highest),
            0);
  // Columns come back by position in the given order.
  Cursor row;
  add("/mnt/firstsd/a.mp3", "T");
  media.queryCursor("", &row);
  ASSERT_EQ(row.getCount(), 1);
  const char* expected[] = {"_id",       "path",      "name",       "name_key", "title",
                            "title_key", "artist",    "artist_key", "album",    "album_key",
                            "genre",     "genre_key", "track",      "img_path", "coverimg_path",
                            "add_time",  "duration",  "inplay",     "times",    "iscue",
                            "cuestart",  "md5",       "disc_num"};
  const CursorItem* item = row.getCursorItem(0);
  // Stops the test on a different column count, since the loop indexes both the item and the
  // expected names up to 22.
  ASSERT_EQ(item->mLen, 23);
  for (int i = 0; i < 23; ++i) {
    CString key;
    item->mKey.getCString(i, key);
    EXPECT_STREQ(key.getString(), expected[i]);
  }
}

TEST_F(MediaProviderTest, RecordsReadBackWithNullTextsAndWithoutDiscNumber) {
  add("/mnt/firstsd/a.mp3", "T");
  media.exec("update music set artist=NULL", nullptr, nullptr);
  mediainfo* rows = nullptr;
  // The condition is given without "where", unlike in queryMusicArray, and "0" is bound to the
  // question mark. The caller owns the result: first the texts of each row, then the array itself.
  ASSERT_EQ(media.querymusic("_id > ?", &rows, {"0"}), 1);
  EXPECT_STREQ(rows[0].artist, "(null)");
  EXPECT_STREQ(rows[0].path, "/mnt/firstsd/a.mp3");
  EXPECT_EQ(rows[0].disc_num, 0);
  EXPECT_EQ(rows[0].track, 1000);
  freeMediaInfo(rows[0]);
  free(rows);
  EXPECT_EQ(media.querymusic("_id < 0", &rows), 0);
}

// Outside texts that look like SQL are stored as they are and change no statement.
TEST_F(MediaProviderTest, HostileTextsAreStoredVerbatimAndChangeNoStatement) {
  const char* nasty[] = {
      "/mnt/firstsd/Rock'n'Roll/it's.mp3", "/mnt/firstsd/x\"; drop table music; --.mp3",
      "/mnt/firstsd/a'); delete from music; --/b.mp3", "/mnt/firstsd/semi;colon -- dash/c.mp3"};
  for (const char* path : nasty) add(path, path);
  // A harmless row on the other card, which none of the deletes below may touch.
  add("/mnt/external_sd/keep.mp3", "keep");
  ASSERT_EQ(count(), 5);
  for (const char* path : nasty) {
    ArrayMediaInfo found;
    EXPECT_EQ(media.queryMusicArray("where path = ?", &found, {path}), 1) << path;
    if (found.getCount() == 1) {
      EXPECT_STREQ(found.getMediaInfo(0)->title, path);
    }
  }
  // The folder with apostrophes is found by checkfile and deleted by its prefix.
  writeFile("/mnt/firstsd/Rock'n'Roll/it's.mp3", "x");
  // The file exists on disk, so its row stays. The other rows have no files but lie outside this
  // folder, so the count remains 5.
  media.checkfile("/mnt/firstsd/Rock'n'Roll", false);
  EXPECT_EQ(count(), 5);
  media.deleteMusicOnDir("/mnt/firstsd/Rock'n'Roll");
  EXPECT_EQ(count(), 4);
  // The prefix is matched as plain text, so just the row below that oddly named folder goes, 4 to
  // 3.
  media.deleteMusicOnDir("/mnt/firstsd/a'); delete from music; --");
  EXPECT_EQ(count(), 3);
  // Only the first statement of a caller's clause runs.
  ArrayMediaInfo none;
  media.queryMusicArray("where 1=0; delete from music", &none);
  EXPECT_EQ(count(), 3);
}

TEST_F(MediaProviderTest, CheckfileDropsVanishedFilesAndRaisesTheGeneration) {
  writeFile("/mnt/firstsd/d/here.mp3", "x");
  add("/mnt/firstsd/d/here.mp3", "here");
  add("/mnt/firstsd/d/gone.mp3", "gone");
  add("/mnt/external_sd/d/other.mp3", "other");
  media.exec("update music set times=4 where title='here'", nullptr, nullptr);
  media.mCurrentTimes = 0;
  // Of the two rows under this card only "gone" has no file. "other" has none either, but is on a
  // card that is not being checked, so it stays. The row with times 4 lifts mCurrentTimes from 0
  // to 4.
  media.checkfile("/mnt/firstsd", false);
  EXPECT_EQ(titles(), "here|other|");
  EXPECT_EQ(media.mCurrentTimes, 4);
  struct stat st {};
  EXPECT_EQ(stat(hostPath("/data/.album_img").c_str(), &st), 0);
}

TEST_F(MediaProviderTest, UpdatesAndDeletes) {
  add("/mnt/firstsd/a.mp3", "a");
  add("/mnt/firstsd/b.mp3", "b");
  // An id of -1 addresses all rows, a real id just one: both rows get 3, then row 2 gets 9.
  media.updateInPlay(3, -1);
  media.updateInPlay(9, 2);
  IntegerArray inplay;
  media.queryIntegers("select inplay from music order by _id", &inplay);
  EXPECT_EQ(inplay.getItem(0), 3);
  EXPECT_EQ(inplay.getItem(1), 9);
  media.updateInPlay(0, -1);
  test::LogCapture log;
  media.updateAddTime(5000, 0);
  EXPECT_TRUE(log.contains("updateAddTime value=5000"));
  IntegerArray times;
  media.queryIntegers("select add_time from music", &times);
  // With 0 as second argument the call is logged but stores nothing. A missing item would read as
  // -1, so the sum also shows that two rows came back.
  EXPECT_EQ(times.getItem(0) + times.getItem(1), 0);
  media.updateAddTime(5000, 1);
  IntegerArray ids;
  EXPECT_EQ(media.queryAllMusicId(&ids), 2);
  // The row leaves the music table although the first argument names no table; 0 reports success.
  EXPECT_EQ(media.del("anything", ids.getItem(0)), 0);
  EXPECT_EQ(count(), 1);
}

TEST_F(MediaProviderTest, CursorItemInsertSkipsUnknownColumnsAndStoresAbsentAsNullText) {
  CursorItem item;
  item.addItem("path", "/mnt/firstsd/x.mp3");
  item.addItem("title", static_cast<const char*>(nullptr));
  item.addItem("track", 4);
  // A column name cannot be bound as a parameter, so a key that is not a known column has to be
  // left out of the statement. The other three values are still stored.
  item.addItem("evil) values(1); drop table music; --", "v");
  media.insertCursorItem(item);
  Cursor cur;
  media.queryCursor("where path = ?", &cur, {"/mnt/firstsd/x.mp3"});
  ASSERT_EQ(cur.getCount(), 1);
  CString title, track;
  cur.getValueCstring(0, "title", title);
  cur.getValueCstring(0, "track", track);
  EXPECT_STREQ(title.getString(), "(null)");
  EXPECT_STREQ(track.getString(), "4");
}

TEST(CursorTest, ItemAndCursorLookups) {
  CursorItem item;
  item.addItem("k", "first");
  // Duplicate keys are kept side by side. Lookup and removal take the first match, so "second"
  // appears only after the first "k" is removed.
  item.addItem("k", "second");
  item.addItem("n", 12);
  CString out = "untouched";
  EXPECT_TRUE(item.getValue("k", out));
  EXPECT_STREQ(out.getString(), "first");
  EXPECT_FALSE(item.getValue("K", out));
  item.setValue("n", 13);
  // setValue changes existing keys only; the count stays 3.
  item.setValue("missing", "x");
  EXPECT_EQ(item.getCount(), 3);
  EXPECT_TRUE(item.removeItem("k"));
  EXPECT_TRUE(item.getValue("k", out));
  EXPECT_STREQ(out.getString(), "second");
  EXPECT_FALSE(item.removeItem("zzz"));

  Cursor cursor;
  for (int i = 0; i < 150; ++i) cursor.addCursorItem(item);
  EXPECT_EQ(cursor.getCount(), 150);
  // mMax is the reserved capacity, not the number of items, so it may exceed getCount().
  EXPECT_EQ(cursor.mMax, 200);
  out = "keep";
  // Valid rows are 0 to 149. A failed lookup returns false and leaves the output text as it was.
  EXPECT_FALSE(cursor.getValueCstring(-1, "n", out));
  EXPECT_FALSE(cursor.getValueCstring(150, "n", out));
  EXPECT_STREQ(out.getString(), "keep");
  EXPECT_TRUE(cursor.getValueCstring(149, "n", out));
  EXPECT_STREQ(out.getString(), "13");
}

TEST(CursorTest, CursorMediaInfoReadsItsKeysAndFlagsBadNumbers) {
  CursorItem item;
  // Text that does not start with a digit cannot become an id: the field ends as 0 and an error is
  // logged. Keys that CursorMediaInfo does not read, such as genre, leave their field null.
  item.addItem("_id", "x12");
  item.addItem("path", "/p");
  item.addItem("track", 5);
  item.addItem("genre", "ignored");
  test::LogCapture log;
  CursorMediaInfo info;
  info.setCursorItem(item);
  EXPECT_EQ(info.mInfo.id, 0);
  EXPECT_TRUE(log.contains("CursorMediaInfo error"));
  EXPECT_STREQ(info.mInfo.path, "/p");
  EXPECT_EQ(info.mInfo.track, 5);
  EXPECT_EQ(info.mInfo.genre, nullptr);
  EXPECT_EQ(info.mInfo.title, nullptr);
}

struct SortCase {
  int sortby;
  std::vector<std::tuple<const char*, const char*, int, int, const char*>>
      rows;              // album, title, track, cue, path
  std::string expected;  // titles after sorting
};

class SortTest : public ::testing::TestWithParam<SortCase> {};

// Title and name keys get the same text, so the expected string shows the order but not which of
// the two keys decided it. One-letter titles joined together make that string.
TEST_P(SortTest, BubbleSortOrders) {
  ArrayMediaInfo array;
  for (const auto& [album, title, track, cue, path] : GetParam().rows) {
    mediainfo info;
    memset(&info, 0, sizeof info);
    info.album_key = strdup(album);
    info.title_key = strdup(title);
    info.title = strdup(title);
    info.name_key = strdup(title);
    info.path = strdup(path);
    info.track = track;
    info.isCue = cue;
    array.addMediaInfo(&info);
  }
  array.sort(GetParam().sortby);
  std::string out;
  for (int i = 0; i < array.getCount(); ++i) out += array.getMediaInfo(i)->title;
  EXPECT_EQ(out, GetParam().expected);
}

// Mode 0 sorts by title. Mode 1 goes by album before track, so track 9 of "a" precedes track 1 of
// "b", and track 0 counts as unnumbered and goes last. Mode 7 leaves the rows in the order they
// were added.
INSTANTIATE_TEST_SUITE_P(
    Orders, SortTest,
    ::testing::Values(
        SortCase{0, {{"a", "c", 0, 0, "p"}, {"a", "a", 0, 0, "p"}, {"a", "b", 0, 0, "p"}}, "abc"},
        // Tracks 2, 0, 1 of one album: 1, 2, then 0.
        SortCase{
            1, {{"x", "t2", 2, 0, "p"}, {"x", "t0", 0, 0, "p"}, {"x", "t1", 1, 0, "p"}}, "t1t2t0"},
        SortCase{1, {{"b", "B", 1, 0, "p"}, {"a", "A", 9, 0, "p"}}, "AB"},
        // Two tracks of one CUE file go by track whatever their names.
        SortCase{2, {{"x", "z", 3, 1, "/f.flac"}, {"x", "y", 1, 1, "/f.flac"}}, "yz"},
        SortCase{2, {{"x", "z", 3, 0, "/f.flac"}, {"x", "y", 1, 0, "/g.flac"}}, "yz"},
        SortCase{7, {{"x", "z", 3, 0, "p"}, {"x", "y", 1, 0, "p"}}, "zy"}));

TEST(IntegerArrayTest, GrowsAndBoundsChecks) {
  IntegerArray array;
  for (int i = 0; i < 101; ++i) array.addItem(i);
  EXPECT_EQ(array.mMax, 200);
  EXPECT_EQ(array.getItem(100), 100);
  // Items 0 to 100 exist; an index past them gives -1 instead of reading spare capacity.
  EXPECT_EQ(array.getItem(101), -1);
  // Conversion stops at the first character that is not a digit, so "3/12" gives 3. Text without a
  // leading number, and null, give 0.
  EXPECT_EQ(mediaprovider::str_to_int("3/12"), 3);
  EXPECT_EQ(mediaprovider::str_to_int("A1"), 0);
  EXPECT_EQ(mediaprovider::str_to_int(nullptr), 0);
  char text[] = "it's";
  // Replaces the apostrophe in place, so the text must be writable; its length does not change.
  mediaprovider::slqCheck(text);
  EXPECT_STREQ(text, "it`s");
  char out[32];
  // Doubles each apostrophe, so the output may need twice the input length plus the terminator.
  // Here three characters become four.
  mediaprovider::slqFormatOut("a'b", out);
  EXPECT_STREQ(out, "a''b");
}

TEST(MediaProviderFailureTest, UnopenableOrCorruptDatabaseIsLoggedAndHarmless) {
  test::TempDir dir;
  // No fixture is used here, so the device root is remembered and put back by hand at the end.
  const std::string previous = deviceRoot();
  setDeviceRoot(dir.path());
  {
    test::LogCapture log;
    mediaprovider media;  // no /data folder: cannot open
    EXPECT_NE(media.initialize(), SQLITE_OK);
    EXPECT_TRUE(log.contains("sqlite3_exec open error path: /data/zelio.db"));
    // Without a connection the count is -1, which keeps it apart from the 0 of an empty library;
    // the array query simply finds nothing.
    EXPECT_EQ(media.queryMusicNum(), -1);
    EXPECT_EQ(media.exec("select 1", nullptr, nullptr), 1);
    ArrayMediaInfo array;
    EXPECT_EQ(media.queryMusicArray("", &array), 0);
  }
  // With the folder in place, a failure to open can now come only from the file's content.
  mkdir((dir.path() + "/data").c_str(), 0755);
  FILE* f = fopen((dir.path() + "/data/zelio.db").c_str(), "wb");
  fputs("SQLite format 3\0garbage garbage garbage garbage garbage garbage", f);
  for (int i = 0; i < 200; ++i) fputs("not a database page ", f);
  // Closing flushes the buffered bytes, so initialize sees the whole file.
  fclose(f);
  {
    test::LogCapture log;
    mediaprovider media;  // a damaged file: moved aside, and the library made anew
    EXPECT_EQ(media.initialize(), SQLITE_OK);
    EXPECT_TRUE(log.contains("/data/zelio.db is damaged"));
    EXPECT_EQ(media.queryMusicNum(), 0);
    media.close();
  }
  // The checks above are all EXPECTs, which carry on after a failure, so this line is still
  // reached. A failing ASSERT would return early and leave later tests on this root.
  setDeviceRoot(previous);
}

}  // namespace
}  // namespace zelio
