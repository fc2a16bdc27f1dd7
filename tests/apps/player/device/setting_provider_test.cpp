/*
 * Checks how SettingProvider creates, reads, changes and recovers its SQLite settings database.
 * The tests work on a file in the fixture's /data folder: the provider opens it in initialize,
 * while sql() opens a separate connection to the same file to inspect it or alter it from outside.
 * A test that needs a particular starting file prepares it before initialize, because that call
 * creates tables, adds default rows and replaces a damaged file. Settings are addressed by numeric
 * row id, and equalizer presets by index with ten levels each.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DeviceRootFixture.h"
#include "LogCapture.h"
#include "party/CString.h"
#include "player/device/SettingProvider.h"
#include "player/library/mediaprovider.h"

namespace zelio {
namespace {

constexpr const char* kDatabase = "/data/zeliosetting.db";

struct Row {
  int id;
  int value;
  std::string name;
  bool operator==(const Row&) const = default;
};

class SettingProviderTest : public test::DeviceRootTest {
 protected:
  void SetUp() override {
    DeviceRootTest::SetUp();
    makeDir("/data");
  }
  void TearDown() override {
    // Also runs when initialize could not open the database, or when the test has already
    // uninitialized the provider.
    mProvider.uninitialize();
    DeviceRootTest::TearDown();
  }

  // Runs SQL on a connection of the test's own; returns the rows as texts.
  std::vector<std::vector<std::string>> sql(const std::string& statement) const {
    sqlite3* db = nullptr;
    // SQLite creates a missing file on open, which lets a test build a database before the
    // provider has ever run. The check is an EXPECT because an ASSERT cannot be used in a function
    // that returns a value.
    EXPECT_EQ(sqlite3_open(hostPath(kDatabase).c_str(), &db), SQLITE_OK);
    std::vector<std::vector<std::string>> rows;
    char* error = nullptr;
    // sqlite3_exec runs all statements in the string and calls the lambda once per result row. The
    // lambda captures nothing, so it converts to a C function pointer, and `rows` reaches it
    // through the void pointer.
    const int rc = sqlite3_exec(
        db, statement.c_str(),
        [](void* out, int argc, char** argv, char**) {
          std::vector<std::string> row;
          // A NULL column becomes the text "NULL", which std::stoi would reject with an exception,
          // so the numeric helpers below need non-null values.
          for (int i = 0; i < argc; ++i) row.emplace_back(argv[i] != nullptr ? argv[i] : "NULL");
          static_cast<std::vector<std::vector<std::string>>*>(out)->push_back(row);
          return 0;
        },
        &rows, &error);
    EXPECT_EQ(rc, SQLITE_OK) << statement << ": " << (error != nullptr ? error : "");
    // Freeing a null message is allowed, so success needs no separate branch.
    sqlite3_free(error);
    sqlite3_close(db);
    return rows;
  }
  std::vector<Row> settingsRows() const {
    std::vector<Row> rows;
    for (const auto& r : sql("select _id,value,name from settings order by rowid")) {
      rows.push_back({std::stoi(r[0]), std::stoi(r[1]), r[2]});
    }
    return rows;
  }
  int storedValue(int id) const {
    const auto rows = sql("select value from settings where _id=" + std::to_string(id));
    // The marker -9999 tells a missing row from a stored -1, which is a real default in rows 13
    // and 16.
    return rows.empty() ? -9999 : std::stoi(rows[0][0]);
  }

  SettingProvider mProvider;
};

TEST_F(SettingProviderTest, FirstStartCreatesTheDefaultRowsAndPresets) {
  mProvider.initialize();
  ASSERT_TRUE(mProvider.isOpen());
  // Nineteen consecutive ids plus the reserve row at 100 give 20 rows, the base for the counts in
  // later tests.
  const std::vector<Row> expected = {{1, 180, "brightness"},     {2, 170, "volume"},
                                     {3, 0, "playmode"},         {4, 0, "gapless"},
                                     {5, 0, "eqmode"},           {6, 0, "eqopenOrclose"},
                                     {7, 0, "playposition"},     {8, 30, "autosleepTime"},
                                     {9, 0, "languageId"},       {10, 1200, "autopoweroffTime"},
                                     {11, 0, "scanSdcardState"}, {12, 0, "forcePowerOff"},
                                     {13, -1, "playlistorder"},  {14, 0, "digitalfilter"},
                                     {15, 10, "softrlvolume"},   {16, -1, "nowplayingmusic"},
                                     {17, 0, "delfromstorage"},  {18, 0, "replaygainmode"},
                                     {19, 0, "replaygainpreamp"}, {100, 100, "reserve"}};
  EXPECT_EQ(settingsRows(), expected);

  const auto presets = sql("select * from eqdata order by _id");
  ASSERT_EQ(presets.size(), 6u);
  const int factory[6][10] = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0},    {3, 1, 0, -2, -4, -4, -2, 0, 1, 2},
                              {-2, 0, 2, 4, -2, -2, 0, 0, 4, 4}, {0, 8, 8, 4, 0, 0, 0, 0, 2, 2},
                              {-2, 3, 4, 1, -2, -2, 0, 0, 4, 4}, {1, 1, 4, -2, -2, -4, 0, 0, 3, 6}};
  for (int preset = 0; preset < 6; ++preset) {
    EXPECT_EQ(std::stoi(presets[preset][0]), preset);
    int levels[10];
    EXPECT_EQ(mProvider.EqQuery(preset, levels), 10);
    for (int band = 0; band < 10; ++band) {
      // Column 0 is the preset id, so band 0 is in column 1. The stored row, the EqQuery result
      // and the global EqValue table must all agree with the factory levels.
      EXPECT_EQ(std::stoi(presets[preset][band + 1]), factory[preset][band]);
      EXPECT_EQ(levels[band], factory[preset][band]);
      EXPECT_EQ(EqValue[preset][band], factory[preset][band]);
    }
  }
  // The explicit length keeps the NUL padding: four characters and six NULs make ten bytes.
  // Without it the string would end after the dot.
  EXPECT_EQ(readFile("/data/volume"), std::string("170.\0\0\0\0\0\0", 10));

  // A second start finds its rows and adds nothing.
  mProvider.uninitialize();
  // Emptied so that a rewrite of the volume file during the second start would be visible.
  writeFile("/data/volume", "");
  mProvider.initialize();
  EXPECT_EQ(settingsRows(), expected);
  EXPECT_EQ(sql("select count(*) from eqdata")[0][0], "6");
  EXPECT_EQ(readFile("/data/volume"), "");
}

TEST_F(SettingProviderTest, VolumeRowIsStoredWithAnOffset) {
  mProvider.initialize();
  int value = 0;
  EXPECT_EQ(mProvider.query(2, value), 1);
  EXPECT_EQ(value, 170) << "the default row is below the offset";
  mProvider.update(2, 50);
  // Volume is stored 300 higher than it is given, so 50 becomes 350 and reads back as 50.
  EXPECT_EQ(storedValue(2), 350);
  EXPECT_EQ(mProvider.query(2, value), 1);
  EXPECT_EQ(value, 50);
  // A stored 200 lies below the offset. Subtracting would give -100, but the query reports the
  // default 170 instead.
  sql("update settings set value=200 where _id=2");
  mProvider.query(2, value);
  EXPECT_EQ(value, 170);
  // Other rows have no offset.
  mProvider.update(13, 2);
  EXPECT_EQ(storedValue(13), 2);
  EXPECT_EQ(mProvider.query(13, value), 1);
  EXPECT_EQ(value, 2);
}

TEST_F(SettingProviderTest, EveryUpdateRestoresTheReserveRow) {
  mProvider.initialize();
  // Changed from outside first, so that finding 100 again proves the update wrote this row too.
  sql("update settings set value=7 where _id=100");
  mProvider.update(5, 3);
  EXPECT_EQ(storedValue(5), 3);
  EXPECT_EQ(storedValue(100), 100);
  // Also after an update that changes no row.
  sql("update settings set value=7 where _id=100");
  mProvider.update(55, 1);
  EXPECT_EQ(storedValue(100), 100);
}

TEST_F(SettingProviderTest, MissingRowsAndPresetsGiveTheNoValueResults) {
  mProvider.initialize();
  test::LogCapture log;
  // Starts at neither -1 nor 0, so the check shows that a failed query overwrites the caller's
  // value.
  int value = 12;
  EXPECT_EQ(mProvider.query(42, value), 0);
  EXPECT_EQ(value, -1);
  EXPECT_TRUE(log.contains("SettingProvider::query array=0"));
  int levels[10] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  // Presets are numbered 0 to 5, so 6 is the first missing one. The caller's nines must be cleared
  // to zeros even though nothing is found.
  EXPECT_EQ(mProvider.EqQuery(6, levels), 0);
  for (int level : levels) EXPECT_EQ(level, 0);
}

TEST_F(SettingProviderTest, DatabaseWithRowsMissingIsNotRepaired) {
  // Builds both tables with few rows before the first initialize, including a NULL setting and a
  // preset with a single level filled in.
  sql("CREATE TABLE settings(_id INTEGER PRIMARY KEY,value INTEGER,name TEXT);"
      "insert into settings values(1,180,'brightness');"
      "insert into settings values(6,NULL,'eqopenOrclose');"
      "CREATE TABLE eqdata(_id INTEGER PRIMARY KEY,val_0 INTEGER,val_1 INTEGER,val_2 "
      "INTEGER,val_3 INTEGER,val_4 INTEGER,val_5 INTEGER,val_6 INTEGER,val_7 INTEGER,val_8 "
      "INTEGER,val_9 INTEGER);"
      "insert into eqdata values(0,1,2,3,4,5,6,7,8,9,10);"
      "insert into eqdata(_id,val_0) values(4,5);");
  mProvider.initialize();
  // Rows 18 and 19 are left out of the count because initialize adds them to a database that lacks
  // them. What remains is the two rows inserted above.
  EXPECT_EQ(sql("select count(*) from settings where _id<18 or _id>19")[0][0], "2");
  EXPECT_EQ(sql("select count(*) from eqdata")[0][0], "2");
  int value = 0;
  EXPECT_EQ(mProvider.query(13, value), 0);
  EXPECT_EQ(value, -1);
  // A missing volume row still returns 0 for not found, but the value is the default 170 rather
  // than -1.
  EXPECT_EQ(mProvider.query(2, value), 0);
  EXPECT_EQ(value, 170);
  EXPECT_EQ(mProvider.query(6, value), 1);
  EXPECT_EQ(value, 0) << "a NULL value reads as 0";
  int levels[10];
  EXPECT_EQ(mProvider.EqQuery(0, levels), 10);
  EXPECT_EQ(levels[9], 10);
  EXPECT_EQ(mProvider.EqQuery(4, levels), 10) << "NULL levels are counted as zeros";
  EXPECT_EQ(levels[0], 5);
  EXPECT_EQ(levels[1], 0);
  // Preset 5 has no row at all, which gives 0, unlike preset 4, whose row exists with mostly NULL
  // levels.
  EXPECT_EQ(mProvider.EqQuery(5, levels), 0);
}

// A database made before the ReplayGain rows existed: it keeps every value and gains the
// two rows (off, no pre-amp), which an update then changes.
TEST_F(SettingProviderTest, AnOlderDatabaseGainsTheReplayGainRows) {
  mProvider.initialize();
  // Deleting the two rows recreates the older layout. The 4 in row 5 differs from its default 0,
  // so a reset to defaults would be noticed.
  sql("delete from settings where _id in (18,19); update settings set value=4 where _id=5");
  mProvider.uninitialize();
  mProvider.initialize();
  EXPECT_EQ(storedValue(5), 4);
  EXPECT_EQ(sql("select count(*) from settings")[0][0], "20");
  EXPECT_EQ(sql("select value,name from settings where _id=18")[0],
            (std::vector<std::string>{"0", "replaygainmode"}));
  EXPECT_EQ(sql("select value,name from settings where _id=19")[0],
            (std::vector<std::string>{"0", "replaygainpreamp"}));
  mProvider.update(19, -300);
  int value = 0;
  EXPECT_EQ(mProvider.query(19, value), 1);
  EXPECT_EQ(value, -300);
}

TEST_F(SettingProviderTest, PresetLevelsRoundTrip) {
  mProvider.initialize();
  const int edited[10] = {-12, 12, 0, 1, -1, 5, -5, 7, -7, 3};
  mProvider.EqUpdate(EQ_ROCK, edited);
  int levels[10];
  EXPECT_EQ(mProvider.EqQuery(EQ_ROCK, levels), 10);
  for (int band = 0; band < 10; ++band) EXPECT_EQ(levels[band], edited[band]);
  EXPECT_EQ(mProvider.EqQuery(EQ_POP, levels), 10);
  // The edited preset holds 1 in this band, so the factory 4 shows that the update stayed within
  // its own row.
  EXPECT_EQ(levels[3], 4);
}

TEST_F(SettingProviderTest, PlayPositionRowHoldsIndexAndMd5) {
  mProvider.initialize();
  const char* md5 = "0123456789ABCDEF0123456789ABCDEF";
  // The arguments are value, name and row id: row 7 gets the index 12 as its value and the MD5
  // text as its name.
  mProvider.updateSDcard(12, md5, 7);
  Cursor cursor;
  mProvider.queryCursor(7, cursor);
  ASSERT_EQ(cursor.getCount(), 1);
  CString text;
  // The cursor hands out each column as text, so numbers are compared as strings.
  ASSERT_TRUE(cursor.getValueCstring(0, "_id", text));
  EXPECT_STREQ(text.getString(), "7");
  ASSERT_TRUE(cursor.getValueCstring(0, "value", text));
  EXPECT_STREQ(text.getString(), "12");
  ASSERT_TRUE(cursor.getValueCstring(0, "name", text));
  EXPECT_STREQ(text.getString(), md5);
  Cursor none;
  mProvider.queryCursor(77, none);
  EXPECT_EQ(none.getCount(), 0);
}

TEST_F(SettingProviderTest, TextsAreStoredAsGivenAndCannotChangeTheStatement) {
  mProvider.initialize();
  // If this text were pasted into the statement, its quote would close the literal and the rest
  // would run as SQL. Stored as given, it is just a name.
  const std::string hostile = "x' where _id=1; drop table settings; --";
  mProvider.updateSDcard(3, hostile.c_str(), 7);
  mProvider.insert(50, 4, "a'); delete from settings; --");
  // The 20 default rows plus the inserted row 50.
  EXPECT_EQ(sql("select count(*) from settings")[0][0], "21");
  EXPECT_EQ(sql("select name from settings where _id=7")[0][0], hostile);
  EXPECT_EQ(sql("select name from settings where _id=50")[0][0], "a'); delete from settings; --");
  EXPECT_EQ(storedValue(1), 180);
}

TEST_F(SettingProviderTest, WithoutAConnectionEverythingIsLoggedAndEmpty) {
  std::error_code ignored;
  // SQLite can create a missing file but not a missing folder, so removing /data makes the open
  // fail.
  std::filesystem::remove_all(hostPath("/data"), ignored);
  test::LogCapture log;
  mProvider.initialize();
  EXPECT_FALSE(mProvider.isOpen());
  EXPECT_TRUE(log.contains("sqlite3_exec open error path: /data/zeliosetting.db"));
  int value = 3;
  EXPECT_EQ(mProvider.query(5, value), 0);
  EXPECT_EQ(value, -1);
  int levels[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(mProvider.EqQuery(1, levels), 0);
  for (int level : levels) EXPECT_EQ(level, 0);
  // Drops the messages of initialize and the queries, so the checks at the end see what the calls
  // below logged.
  log.clear();
  mProvider.update(5, 1);
  mProvider.updateSDcard(1, "ABC", 7);
  mProvider.EqUpdate(1, levels);
  mProvider.insert(2, 170, "volume");
  Cursor cursor;
  mProvider.queryCursor(7, cursor);
  EXPECT_EQ(cursor.getCount(), 0);
  EXPECT_TRUE(log.contains("sqlite3_exec error : "));
  EXPECT_TRUE(log.contains("sql=update settings set value=1 where _id=5"));
}

// A damaged settings database is moved aside (kept for a look) and made anew with its
// defaults, instead of failing every later read and write.
TEST_F(SettingProviderTest, DamagedDatabaseIsMovedAsideAndMadeAnewWithItsDefaults) {
  std::string garbage(4096, '\0');
  // A computed pattern gives the same bytes on every run, starting 7, 138, 13, so the file moved
  // aside can be compared exactly.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 131 + 7) & 0xff);
  // The second sample has the 15 readable characters of SQLite's header but not the NUL that
  // completes it, so it looks right at first and is still no database.
  for (const std::string& bytes : {garbage, "SQLite format 3" + std::string(4000, '\x5a')}) {
    // On the second round this overwrites the good database made by the first, and the .damaged
    // file from that round must be replaced as well.
    writeFile(kDatabase, bytes);
    test::LogCapture log;
    mProvider.initialize();
    ASSERT_TRUE(mProvider.isOpen());
    EXPECT_TRUE(log.contains("/data/zeliosetting.db is damaged"));
    EXPECT_TRUE(log.contains("moved aside to /data/zeliosetting.db.damaged and made anew"));
    int value = 0;
    EXPECT_EQ(mProvider.query(2, value), 1);
    EXPECT_EQ(storedValue(2), 170);
    EXPECT_EQ(settingsRows().size(), 20u);  // the eighteen and the two ReplayGain rows
    int levels[10];
    EXPECT_EQ(mProvider.EqQuery(0, levels), 10);
    mProvider.uninitialize();
    // Compared inside EXPECT_TRUE so that a failure does not print thousands of raw bytes.
    EXPECT_TRUE(readFile("/data/zeliosetting.db.damaged") == bytes);
  }
}

}  // namespace
}  // namespace zelio
