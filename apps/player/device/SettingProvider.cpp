/*
 * Keeps the player's settings and equaliser levels in a small SQLite database. Initialization
 * opens it, creates the two tables and fills in whatever rows are missing; after that, settings
 * are read and changed by their row id and equaliser presets by their preset number. Most
 * statements go through exec, which logs failures, while those that store a caller's text use
 * bound parameters. The volume is special: its row holds a shifted value, and inserting it also
 * writes a separate file.
 */
#include "player/device/SettingProvider.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "party/DeviceRoot.h"
#include "party/FaultPoint.h"
#include "party/Log.h"
#include "player/Protocol.h"
#include "player/library/mediaprovider.h"

namespace zelio {

SettingProvider gSettingProvider;

// The row number is the preset's _id in eqdata, and the columns follow val_0 to val_9, so
// reordering either would mismatch databases already filled.
const int EqValue[kEqPresetCount][kEqBandCount] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},      // custom
    {3, 1, 0, -2, -4, -4, -2, 0, 1, 2},  // classic
    {-2, 0, 2, 4, -2, -2, 0, 0, 4, 4},   // pop
    {0, 8, 8, 4, 0, 0, 0, 0, 2, 2},      // dance
    {-2, 3, 4, 1, -2, -2, 0, 0, 4, 4},   // rock
    {1, 1, 4, -2, -2, -4, 0, 0, 3, 6},   // bass
};

namespace {

constexpr const char* kDatabasePath = "/data/zeliosetting.db";
constexpr const char* kVolumePath = "/data/volume";
constexpr int kVolumeId = 2;
// Added by update and taken off by query: volume 40 is stored as 340 and read as 40. The default
// row holds a plain 170, which gives -130 on reading, and any negative result becomes
// kVolumeFallback.
constexpr int kVolumeOffset = 300;
constexpr int kVolumeFallback = 170;
constexpr int kVolumeFileSize = 10;

struct DefaultRow {
  int id;
  int value;
  const char* name;
};

constexpr DefaultRow kDefaultRows[] = {
    {1, 180, "brightness"},     {2, 170, "volume"},
    {3, 0, "playmode"},         {4, 0, "gapless"},
    {5, 0, "eqmode"},           {6, 0, "eqopenOrclose"},
    {7, 0, "playposition"},     {8, 30, "autosleepTime"},
    {9, 0, "languageId"},       {10, 1200, "autopoweroffTime"},
    {11, 0, "scanSdcardState"}, {12, 0, "forcePowerOff"},
    {13, -1, "playlistorder"},  {14, 0, "digitalfilter"},
    {15, 10, "softrlvolume"},   {16, -1, "nowplayingmusic"},
    {17, 0, "delfromstorage"},  {100, 100, "reserve"},
};

// Rows added since the first databases were made: inserted where they are missing, so an
// older database opens with them.
constexpr DefaultRow kLaterRows[] = {
    {PLAYLIST_SETTING_REPLAYGAIN_MODE, 0, "replaygainmode"},
    {PLAYLIST_SETTING_REPLAYGAIN_PREAMP, 0, "replaygainpreamp"},
};

// Appends every result row to a Cursor as column-name and value pairs.
int cursor_sql_callback(void* use, int argc, char** argv, char** szColName) {
  CursorItem item;
  for (int i = 0; i < argc; ++i) {
    // NULL is turned into an empty string, so a reader of the Cursor cannot tell the two apart.
    item.addItem(szColName[i] != nullptr ? szColName[i] : "", argv[i] != nullptr ? argv[i] : "");
  }
  static_cast<Cursor*>(use)->addCursorItem(item);
  return 0;
}

void logError(const char* message) { ZLOGE("sqlite3_exec error : %s\n", message); }

}  // namespace

SettingProvider::~SettingProvider() { uninitialize(); }

// May be called repeatedly, as db is null after the first time. initialize starts with it so that
// a second start does not leave the old connection open.
void SettingProvider::uninitialize() {
  if (db != nullptr) sqlite3_close(db);
  db = nullptr;
}

bool SettingProvider::exec(const char* sql, int (*callback)(void*, int, char**, char**),
                           void* argument) {
  if (db == nullptr) {
    logError("no database connection");
    return false;
  }
  char* message = nullptr;
  faultPoint("sql");
  if (sqlite3_exec(db, sql, callback, argument, &message) != SQLITE_OK) {
    // SQLite may fail without supplying a message, in which case the connection's own error text
    // is logged. A supplied message belongs to the caller and is freed here.
    logError(message != nullptr ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    return false;
  }
  return true;
}

// Appends each column of each row in order, so a one-column query yields one number per row and an
// equaliser row yields ten. Returning 0 lets SQLite go on to the next row.
int SettingProvider::sql_callback(void* use, int argc, char** argv, char** /*szColName*/) {
  IntegerArray* array = static_cast<IntegerArray*>(use);
  for (int i = 0; i < argc; ++i) array->addItem(mediaprovider::str_to_int(argv[i]));
  return 0;
}

void SettingProvider::initialize() {
  uninitialize();
  // A damaged file is moved aside and made anew: the defaults below fill it. The main
  // thread and the playing list's writer thread share the connection (serialized).
  if (mediaprovider::openChecked(kDatabasePath, &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                     SQLITE_OPEN_FULLMUTEX) != SQLITE_OK) {
    ZLOGE("sqlite3_exec open error path: %s\n", kDatabasePath);
    // With db null the object stays usable: statements log an error, and query returns 0 rows with
    // the value -1, or 170 for the volume.
    db = nullptr;
    return;
  }
  // The tables and their defaults in one transaction: one sync on a first start instead of
  // one per row, and a start killed half-way leaves nothing that the next start would
  // take for a complete database.
  exec("BEGIN IMMEDIATE");
  exec("CREATE TABLE IF NOT EXISTS settings(_id INTEGER PRIMARY KEY,value INTEGER,name TEXT);");
  int value = -1;
  // Row 1 stands for the whole default set: if it is missing, the table is taken as new and all
  // defaults are inserted.
  if (query(1, value) == 0) insertDefaults();
  for (const DefaultRow& row : kLaterRows) {
    // These rows are checked one by one, because an older database has row 1 and so skips
    // insertDefaults.
    if (query(row.id, value) == 0) insert(row.id, row.value, row.name);
  }
  exec(
      "CREATE TABLE IF NOT EXISTS eqdata(_id INTEGER PRIMARY KEY,val_0 INTEGER,val_1 "
      "INTEGER,val_2 INTEGER,val_3 INTEGER,val_4 INTEGER,val_5 INTEGER,val_6 INTEGER,val_7 "
      "INTEGER,val_8 INTEGER,val_9 INTEGER);");
  int levels[kEqBandCount];
  // The custom preset stands for the whole table in the same way; levels is needed only for the
  // call.
  if (EqQuery(EQ_CUSTOM, levels) == 0) {
    for (int preset = 0; preset < kEqPresetCount; ++preset) EqInsert(preset, EqValue[preset]);
  }
  exec("COMMIT");
}

void SettingProvider::insertDefaults() {
  for (const DefaultRow& row : kDefaultRows) insert(row.id, row.value, row.name);
}

void SettingProvider::saveVolume(int volume) {
  // The decimal volume and a dot, padded with zero bytes.
  char text[kVolumeFileSize] = {};
  // 170 gives "170." followed by six zero bytes. All ten bytes are written, so the file has the
  // same size for any volume.
  snprintf(text, sizeof text, "%d.", volume);
  ZLOGI("saveVolume mstr=%s,vol=%d", text, volume);
  FILE* file = fopen(rootPath(kVolumePath).c_str(), "w");
  if (file == nullptr) {
    ZLOGE("%s", kVolumePath);
    return;
  }
  if (fwrite(text, 1, sizeof text, file) != sizeof text) ZLOGE("%s: short write", kVolumePath);
  fclose(file);
}

void SettingProvider::insert(int id, int value, const char* name) {
  // Comes before the check of db, so the volume file is written even without a database.
  if (id == kVolumeId) saveVolume(value);
  if (db == nullptr) {
    logError("no database connection");
    return;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "insert into settings values(?,?,?)", -1, &statement, nullptr) !=
      SQLITE_OK) {
    logError(sqlite3_errmsg(db));
    return;
  }
  sqlite3_bind_int(statement, 1, id);
  sqlite3_bind_int(statement, 2, value);
  // SQLITE_TRANSIENT makes SQLite copy the text, so name need not outlive the call.
  sqlite3_bind_text(statement, 3, name != nullptr ? name : "", -1, SQLITE_TRANSIENT);
  faultPoint("sql");
  if (sqlite3_step(statement) != SQLITE_DONE) logError(sqlite3_errmsg(db));
  sqlite3_finalize(statement);
}

void SettingProvider::update(int id, int value) {
  if (id == kVolumeId) value += kVolumeOffset;
  char sql[128];
  // A row that does not exist is not created: the statement then changes nothing and still counts
  // as a success.
  snprintf(sql, sizeof sql, "update settings set value=%d where _id=%d", value, id);
  if (exec(sql)) {
    ZLOGI("sqlite3_exec sucess:%s", sql);
  } else {
    ZLOGE("sql=%s", sql);
  }
  // Row 100 is set back to 100 after each update, whether or not that update succeeded.
  exec("update settings set value=100 where _id=100");
}

void SettingProvider::updateSDcard(int value, const char* buf, int id) {
  char sql[192];
  // This text is only for the log, where a long name may be cut off. The statement below binds the
  // values, so a quote in buf is stored as plain text.
  snprintf(sql, sizeof sql, "update settings set value=%d,name='%s' where _id=%d", value,
           buf != nullptr ? buf : "", id);
  if (db == nullptr) {
    logError("no database connection");
    return;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "update settings set value=?,name=? where _id=?", -1, &statement,
                         nullptr) != SQLITE_OK) {
    logError(sqlite3_errmsg(db));
    return;
  }
  sqlite3_bind_int(statement, 1, value);
  sqlite3_bind_text(statement, 2, buf != nullptr ? buf : "", -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(statement, 3, id);
  faultPoint("sql");
  if (sqlite3_step(statement) == SQLITE_DONE) {
    ZLOGI("sqlite3_exec sucess:%s", sql);
  } else {
    logError(sqlite3_errmsg(db));
  }
  sqlite3_finalize(statement);
}

// Returns the number of rows found, 0 or 1 because _id is the primary key. A missing row gives -1,
// which rows 13 and 16 also hold by default, so only the returned count tells whether the row
// exists.
int SettingProvider::query(int id, int& value) {
  char sql[96];
  snprintf(sql, sizeof sql, "select value from settings where _id=%d", id);
  IntegerArray array;
  exec(sql, sql_callback, &array);
  value = array.getCount() > 0 ? array.getItem(0) : -1;
  if (id == kVolumeId) {
    value -= kVolumeOffset;
    if (value < 0) value = kVolumeFallback;
  }
  ZLOGI("SettingProvider::query array=%d", array.getCount());
  return array.getCount();
}

void SettingProvider::queryCursor(int id, Cursor& cur) {
  char sql[96];
  snprintf(sql, sizeof sql, "select * from settings where _id=%d", id);
  exec(sql, cursor_sql_callback, &cur);
}

// The result counts numbers, not rows: ten for a stored preset, 0 for a missing one. value must
// have room for kEqBandCount entries; they are all set, to 0 when the preset is missing.
int SettingProvider::EqQuery(int id, int* value) {
  char sql[192];
  snprintf(sql, sizeof sql,
           "select val_0,val_1,val_2,val_3,val_4,val_5,val_6,val_7,val_8,val_9 from eqdata "
           "where _id=%d",
           id);
  IntegerArray array;
  if (exec(sql, sql_callback, &array)) ZLOGI("sqlite3_exec sucess : %s\n", sql);
  for (int band = 0; band < kEqBandCount; ++band) {
    value[band] = array.getCount() >= kEqBandCount ? array.getItem(band) : 0;
  }
  ZLOGI("SettingProvider::query array=%d", array.getCount());
  return array.getCount();
}

// An id that is already in the table violates the primary key; the error is logged and the old
// levels stay.
void SettingProvider::EqInsert(int id, const int* value) {
  // Eleven numbers of at most 11 characters, ten commas and the fixed text come to 158 characters,
  // so the statement is not cut off.
  char sql[192];
  snprintf(sql, sizeof sql, "insert into eqdata values(%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d)", id,
           value[0], value[1], value[2], value[3], value[4], value[5], value[6], value[7], value[8],
           value[9]);
  exec(sql);
}

// Changes an existing preset only; for an unknown id nothing is stored, although the success line
// is still logged.
void SettingProvider::EqUpdate(int id, const int* value) {
  char sql[256];
  snprintf(sql, sizeof sql,
           "update eqdata set val_0=%d,val_1=%d,val_2=%d,val_3=%d,val_4=%d,val_5=%d,val_6=%d,"
           "val_7=%d,val_8=%d,val_9=%d where _id=%d",
           value[0], value[1], value[2], value[3], value[4], value[5], value[6], value[7], value[8],
           value[9], id);
  if (exec(sql)) ZLOGI("sqlite3_exec success: %s\n", sql);
}

}  // namespace zelio
