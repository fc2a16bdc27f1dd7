#include "player/playback/PlaylistWriter.h"

#include <sqlite3.h>

#include <system_error>

#include "party/FaultPoint.h"
#include "party/Log.h"
#include "player/Protocol.h"
#include "player/library/mediaprovider.h"
#include "player/playback/playlist.h"

namespace zelio {

const char* const PlayingListWriter::kCreateTable =
    "CREATE TABLE IF NOT EXISTS playingstate(_id INTEGER PRIMARY KEY,value INTEGER,name TEXT);";

namespace {

// The writer's connection to the library for one save; closed with the object.
class Connection {
 public:
  explicit Connection(const std::string& file) {
    if (sqlite3_open_v2(file.c_str(), &mDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      ZLOGE("playing list writer: cannot open the library: %s", mDb ? sqlite3_errmsg(mDb) : "");
      sqlite3_close_v2(mDb);
      mDb = nullptr;
      return;
    }
    // Long enough for a batch of the scanner's or a write of the main thread to end.
    sqlite3_busy_timeout(mDb, 10000);
    run("PRAGMA synchronous=NORMAL");
  }
  ~Connection() {
    for (auto& entry : mStatements) sqlite3_finalize(entry.second);
    if (mDb != nullptr) {
      if (sqlite3_get_autocommit(mDb) == 0) sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close_v2(mDb);
    }
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool isOpen() const { return mDb != nullptr; }

  // One statement with integer and text arguments; its first column of the first row
  // into `first`, when given.
  bool run(const char* sql, std::initializer_list<int> numbers = {}, const char* text = nullptr,
           int* first = nullptr) {
    sqlite3_stmt* statement = prepared(sql);
    if (statement == nullptr) return false;
    int at = 1;
    for (const int number : numbers) sqlite3_bind_int(statement, at++, number);
    if (text != nullptr) sqlite3_bind_text(statement, at, text, -1, SQLITE_TRANSIENT);
    faultPoint("sql");
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW && first != nullptr) *first = sqlite3_column_int(statement, 0);
    while (rc == SQLITE_ROW) rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (rc == SQLITE_DONE) return true;
    ZLOGE("sqlite3_exec error : %s", sql);
    ZLOGE("sqlite3_exec pErrMsg : %s", sqlite3_errmsg(mDb));
    return false;
  }

 private:
  sqlite3_stmt* prepared(const char* sql) {
    for (const auto& entry : mStatements) {
      if (entry.first == sql) return entry.second;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(mDb, sql, -1, &statement, nullptr) != SQLITE_OK) {
      ZLOGE("sqlite3_exec error : %s", sql);
      ZLOGE("sqlite3_exec pErrMsg : %s", sqlite3_errmsg(mDb));
      sqlite3_finalize(statement);
      return nullptr;
    }
    mStatements.emplace_back(sql, statement);
    return statement;
  }

  sqlite3* mDb = nullptr;
  std::vector<std::pair<const char*, sqlite3_stmt*>> mStatements;  // keyed by the text's address
};

}  // namespace

void PlayingListSave::takeOver(PlayingListSave&& older) {
  if (!hasList && older.hasList) {
    hasList = true;
    ids = std::move(older.ids);
    orderBy = older.orderBy;
  }
  if (!hasTrack && older.hasTrack) {
    hasTrack = true;
    current = older.current;
    md5 = std::move(older.md5);
  }
  // The older positions first: where both hold one for a row, this one's is written last.
  older.addTimes.insert(older.addTimes.end(), addTimes.begin(), addTimes.end());
  addTimes = std::move(older.addTimes);
}

PlayingListWriter::PlayingListWriter(PlaylistHost& host) : mHost(host) {}

PlayingListWriter::~PlayingListWriter() {
  if (!mThread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mStopping = true;
  }
  mChanged.notify_all();
  mThread.join();
}

void PlayingListWriter::post(PlayingListSave save) {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mPending) save.takeOver(std::move(*mPending));
    mPending = std::move(save);
  }
  if (!mThread.joinable()) {
    try {
      mThread = std::thread([this] { work(); });
    } catch (const std::system_error&) {
      // No thread to be had: the caller's thread writes it.
      std::optional<PlayingListSave> now;
      {
        std::lock_guard<std::mutex> lock(mMutex);
        now.swap(mPending);
      }
      if (now && !write(*now)) mFailed = true;
      return;
    }
  }
  mChanged.notify_all();
}

void PlayingListWriter::wait() {
  std::unique_lock<std::mutex> lock(mMutex);
  mChanged.wait(lock, [this] { return !mPending && !mBusy; });
}

// The writer thread: the pending save, one at a time, until the destructor asks it to end
// (a save still pending is written first).
void PlayingListWriter::work() {
  std::unique_lock<std::mutex> lock(mMutex);
  for (;;) {
    mChanged.wait(lock, [this] { return mStopping || mPending; });
    if (!mPending) return;
    PlayingListSave save = std::move(*mPending);
    mPending.reset();
    mBusy = true;
    lock.unlock();
    const bool written = write(save);
    lock.lock();
    mBusy = false;
    if (!written) mFailed = true;
    mChanged.notify_all();
  }
}

bool PlayingListWriter::write(const PlayingListSave& save) {
  if (!save.libraryFile.empty() && !writeLibrary(save)) {
    ZLOGE("the playing list of %zu tracks was not saved", save.ids.size());
    return false;
  }
  // After the commit: the library's rows are the ones read back, these are kept for an
  // older reader of the settings database.
  if (save.hasTrack) mHost.updateSDcard(save.current, save.md5.c_str(), PLAYLIST_SETTING_POSITION);
  if (save.hasList) mHost.updateSetting(PLAYLIST_SETTING_ORDER_BY, save.orderBy);
  return true;
}

bool PlayingListWriter::writeLibrary(const PlayingListSave& save) {
  Connection db(save.libraryFile);
  if (!db.isOpen() || !db.run(kCreateTable) || !db.run("BEGIN IMMEDIATE")) return false;
  bool ok = true;
  if (save.hasList) {
    int rows = 0;
    ok = db.run("select count(*) from music", {}, nullptr, &rows) &&
         db.run("update music set inplay=0 where inplay<>0");
    // More than half of the library: the order is not kept (every member at 1).
    const bool ordered = rows / 2 >= static_cast<int>(save.ids.size());
    for (size_t i = 0; ok && i < save.ids.size(); ++i) {
      const int id = save.ids[i];
      if (id < 1) continue;
      ok = db.run("update music set inplay=? where _id=?", {ordered ? static_cast<int>(i) + 1 : 1, id});
    }
    ok = ok && db.run("insert or replace into playingstate values(?,?,'playlistorder')",
                      {PLAYLIST_SETTING_ORDER_BY, save.orderBy});
  }
  for (size_t i = 0; ok && i < save.addTimes.size(); ++i) {
    const auto& [id, position] = save.addTimes[i];
    ZLOGI("updateAddTime value=%d", position);
    ok = db.run("update music set add_time=? where _id=?", {position, id});
  }
  if (ok && save.hasTrack) {
    ok = db.run("insert or replace into playingstate values(?,?,?)",
                {PLAYLIST_SETTING_POSITION, save.current}, save.md5.c_str());
  }
  return ok && db.run("COMMIT");  // otherwise the connection rolls back as it closes
}

bool PlayingListWriter::queryState(mediaprovider& media, int row, int& value, std::string& name) {
  Cursor table;
  media.querySqlCursor("select name from sqlite_master where type='table' and name='playingstate'",
                       &table);
  if (table.getCount() == 0) return false;
  Cursor rows;
  media.querySqlCursor("select value,name from playingstate where _id=?", &rows,
                       {std::to_string(row)});
  CString text;
  if (!rows.getValueCstring(0, "value", text)) return false;
  value = mediaprovider::str_to_int(text.getString());
  name = rows.getValueCstring(0, "name", text) && text.getString() != nullptr ? text.getString() : "";
  return true;
}

}  // namespace zelio
