/*
 * Keeps the music library in a SQLite database: opens, checks and mends the file, reads rows into
 * records or cursors, and writes them back. Most statements pass from run through runTexts to
 * step, which binds the arguments and hands the rows to a callback one at a time. While a scan has
 * a ScanWriter, inserts made on the scanner thread go through that writer's own connection,
 * batched in transactions and possibly written by a worker thread; other threads use the shared
 * connection. Records own their texts as malloc copies, which move between containers by plain
 * struct copy and are released by freeMediaInfo.
 */
#include "player/library/mediaprovider.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "party/DeviceRoot.h"
#include "party/FaultPoint.h"
#include "party/Log.h"
#include "party/Time.h"
#include "player/library/LibraryQueries.h"
#include "player/library/MediaScanner.h"
#include "player/library/PathChecks.h"
#include "player/library/ScanPool.h"

namespace zelio {

mediaprovider gmediaprovider;

namespace {

constexpr const char* kAlbumImageDir = "/data/.album_img";

// The column names an insert may put into SQL text: a name cannot be bound like a value, so
// isMusicColumn admits just these. A column added to kCreateMusicTable must be added here too, or
// inserts by key skip it with a log line.
constexpr const char* kColumns[] = {
    "_id",    "path",       "name",          "name_key",  "title",    "title_key",
    "artist", "artist_key", "album",         "album_key", "genre",    "genre_key",
    "track",  "img_path",   "coverimg_path", "add_time",  "duration", "inplay",
    "times",  "iscue",      "cuestart",      "md5",       "disc_num"};

bool isMusicColumn(const char* key) {
  if (key == nullptr) return false;
  for (const char* column : kColumns) {
    if (strcmp(column, key) == 0) return true;
  }
  return false;
}

// A SQL NULL becomes the text "(null)", so the readers of a row need not test its texts for null;
// dupOrNull keeps null as null, for copies of records.
char* dupText(const char* text) { return strdup(text != nullptr ? text : "(null)"); }
char* dupOrNull(const char* text) { return text != nullptr ? strdup(text) : nullptr; }

// One row of `music` (by column position) into a record.
void rowToMediaInfo(int argc, char** values, mediainfo& info) {
  memset(&info, 0, sizeof info);
  // Fields are filled by position, so a query must give the columns in table order. One that gives
  // fewer leaves the later texts at "(null)" and the later numbers at 0 instead of reading past
  // `values`.
  auto text = [&](int i) { return dupText(i < argc ? values[i] : nullptr); };
  auto integer = [&](int i) { return i < argc ? mediaprovider::str_to_int(values[i]) : 0; };
  info.id = integer(0);
  info.path = text(1);
  info.name = text(2);
  info.name_key = text(3);
  info.title = text(4);
  info.title_key = text(5);
  info.artist = text(6);
  info.artist_key = text(7);
  info.album = text(8);
  info.album_key = text(9);
  info.genre = text(10);
  info.genre_key = text(11);
  info.track = integer(12);
  info.img_path = text(13);
  info.coverimg_path = text(14);
  info.add_time = integer(15);
  info.duration = integer(16);
  info.inPlay = integer(17);
  info.times = integer(18);
  info.isCue = integer(19);
  info.cueStart = integer(20);
  info.md5 = text(21);
}

void rowToCursor(int argc, char** values, char** names, Cursor* cur) {
  CursorItem item;
  for (int i = 0; i < argc; ++i) item.addItem(names[i], values[i]);
  cur->addCursorItem(item);
}

// Positive `a` ranks after `b` by track number, track 0 after every numbered one.
bool trackAfter(int a, int b) {
  // With a=0 and b=5 the first test gives true, with a=5 and b=0 the second gives false, and with
  // a=7 and b=5 it gives true; equal numbers rank neither way.
  if (a < b) return a == 0;
  if (a > b) return b != 0;
  return false;
}

// A null key ranks before every text, and two nulls count as equal, so a sort leaves their order
// alone.
bool keyAfter(const char* a, const char* b) {
  if (a == nullptr) return false;
  if (b == nullptr) return true;
  return strcmp(a, b) > 0;
}

// Mode 0 compares title keys; mode 1 album, then track, then title key; mode 2 name keys, except
// that cue entries of one file go by track. Another mode ranks nothing, so the list keeps its
// order. Equal records must give false, or the sort would swap them for no reason.
bool ranksAfter(const mediainfo& a, const mediainfo& b, int sortby) {
  switch (sortby) {
    case 0:
      return keyAfter(a.title_key, b.title_key);
    case 1: {
      const int album = strcmp(a.album_key ? a.album_key : "", b.album_key ? b.album_key : "");
      if (album != 0) return album > 0;
      if (a.track != b.track) return trackAfter(a.track, b.track);
      return strcmp(a.title_key ? a.title_key : "", b.title_key ? b.title_key : "") > 0;
    }
    case 2:
      if (a.isCue && a.path != nullptr && b.path != nullptr && strcmp(a.path, b.path) == 0) {
        return trackAfter(a.track, b.track);
      }
      return keyAfter(a.name_key, b.name_key);
    default:
      return false;
  }
}

}  // namespace

// ---- records ----

void freeMediaInfo(mediainfo& info) {
  // Every owned text must be listed here: a text field added to mediainfo but not to this list
  // would leak, and one not added to copyMediaInfo would be shared by two records and freed twice.
  char** texts[] = {&info.path,          &info.name,   &info.name_key,   &info.title,
                    &info.title_key,     &info.artist, &info.artist_key, &info.album,
                    &info.album_key,     &info.genre,  &info.genre_key,  &info.img_path,
                    &info.coverimg_path, &info.md5};
  for (char** text : texts) free(*text);
  // With the pointers zeroed, a second call on the same record frees nothing but nulls.
  memset(&info, 0, sizeof info);
}

void copyMediaInfo(mediainfo& out, const mediainfo& in) {
  // The struct copy brings the numbers, and each text pointer is then replaced by a copy of its
  // own. Texts that `out` held before are overwritten without being freed, so it must come in
  // owning none.
  out = in;
  out.path = dupOrNull(in.path);
  out.name = dupOrNull(in.name);
  out.name_key = dupOrNull(in.name_key);
  out.title = dupOrNull(in.title);
  out.title_key = dupOrNull(in.title_key);
  out.artist = dupOrNull(in.artist);
  out.artist_key = dupOrNull(in.artist_key);
  out.album = dupOrNull(in.album);
  out.album_key = dupOrNull(in.album_key);
  out.genre = dupOrNull(in.genre);
  out.genre_key = dupOrNull(in.genre_key);
  out.img_path = dupOrNull(in.img_path);
  out.coverimg_path = dupOrNull(in.coverimg_path);
  out.md5 = dupOrNull(in.md5);
}

// ---- CursorItem ----

int CursorItem::indexOf(const char* key) const {
  // The search compares exact text and stops at the first match, so with a duplicate key the later
  // pair is not found by name.
  if (key == nullptr) return -1;
  for (int i = 0; i < mLen; ++i) {
    const char* k = mKey.getText(i);
    if (k != nullptr && strcmp(k, key) == 0) return i;
  }
  return -1;
}

// Keys and values are two parallel arrays joined by position alone, so a change to one must be
// made to the other. Duplicates are not looked for: a second "_id" is simply appended.
void CursorItem::addItem(const char* key, const char* value) {
  mKey.addString(key);
  mValue.addString(value);
  mLen = mKey.getCount();
}

void CursorItem::addItem(const char* key, int value) {
  mKey.addString(key);
  mValue.addInteger(value);
  mLen = mKey.getCount();
}

void CursorItem::setValue(const char* key, const char* value) {
  const int i = indexOf(key);
  // A key the item does not hold is ignored, not added; addItem is the way to add one.
  if (i >= 0) mValue.setCString(i, CString(value));
}

void CursorItem::setValue(const char* key, int value) {
  const int i = indexOf(key);
  if (i < 0) return;
  CString text;
  text = value;
  mValue.setCString(i, text);
}

// False leaves `out` as it was, so a caller that reuses one CString must test the result, as
// setCursorItem does.
bool CursorItem::getValue(const char* key, CString& out) const {
  const int i = indexOf(key);
  if (i < 0) return false;
  mValue.getCString(i, out);
  return true;
}

bool CursorItem::removeItem(const char* key) {
  const int i = indexOf(key);
  if (i < 0) return false;
  // Both arrays lose the same position, which keeps the later pairs aligned.
  mKey.remove(i);
  mValue.remove(i);
  mLen = mKey.getCount();
  return true;
}

void CursorItem::clearAll() {
  mKey.removeAll();
  mValue.removeAll();
  mLen = 0;
}

// ---- Cursor ----

Cursor::~Cursor() { clear(); }

void Cursor::clear() {
  delete[] mList;
  mList = nullptr;
  mLen = 0;
  mMax = 0;
}

int Cursor::addCursorItem(const CursorItem& item) {
  if (mLen == mMax) {
    // Capacity goes 100, 200, 400 and so on. The items are objects with arrays of their own, so
    // they are moved by assignment into a new block rather than by realloc; pointers from
    // getCursorItem do not survive that.
    const int capacity = mMax == 0 ? 100 : mMax * 2;
    auto* grown = new CursorItem[capacity];
    for (int i = 0; i < mLen; ++i) grown[i] = mList[i];
    delete[] mList;
    mList = grown;
    mMax = capacity;
  }
  mList[mLen++] = item;
  // This is the new count; the index of the item just added is one less.
  return mLen;
}

bool Cursor::getValueCstring(int i, const char* key, CString& out) const {
  if (i < 0 || i >= mLen) return false;
  return mList[i].getValue(key, out);
}

const CursorItem* Cursor::getCursorItem(int i) const {
  return (i >= 0 && i < mLen) ? &mList[i] : nullptr;
}

// ---- CursorMediaInfo ----

CursorMediaInfo::CursorMediaInfo() { memset(&mInfo, 0, sizeof mInfo); }

CursorMediaInfo::~CursorMediaInfo() { freeMediaInfo(mInfo); }

// A field is replaced only when the item holds its key, and the old text is freed first. Other
// fields keep what an earlier call stored.
void CursorMediaInfo::setCursorItem(const CursorItem& item) {
  CString value;
  auto text = [&](const char* key, char*& field) {
    if (!item.getValue(key, value)) return;
    free(field);
    field = dupText(value.getString());
  };
  // Text that is not a number gives 0 either way; `checked` just decides whether that is logged. A
  // null value gives 0 without a log line.
  auto integer = [&](const char* key, int& field, bool checked) {
    if (!item.getValue(key, value)) return;
    int number = 0;
    if (value.getString() != nullptr && sscanf(value.getString(), "%d", &number) != 1) {
      number = 0;
      if (checked) ZLOGE("CursorMediaInfo error");
    }
    field = number;
  };
  integer("_id", mInfo.id, true);
  text("path", mInfo.path);
  text("name", mInfo.name);
  text("name_key", mInfo.name_key);
  text("title", mInfo.title);
  text("title_key", mInfo.title_key);
  text("artist", mInfo.artist);
  text("artist_key", mInfo.artist_key);
  text("album", mInfo.album);
  text("album_key", mInfo.album_key);
  integer("track", mInfo.track, true);
  text("img_path", mInfo.img_path);
  text("coverimg_path", mInfo.coverimg_path);
  integer("add_time", mInfo.add_time, false);
  integer("duration", mInfo.duration, true);
  integer("inplay", mInfo.inPlay, true);
  integer("times", mInfo.times, true);
  integer("iscue", mInfo.isCue, false);
  integer("cuestart", mInfo.cueStart, false);
  text("md5", mInfo.md5);
}

// ---- ArrayMediaInfo ----

ArrayMediaInfo::~ArrayMediaInfo() { clear(); }

// The record is copied as plain bytes, so the array takes over its text pointers: the caller must
// not free them afterwards, and clear does it.
void ArrayMediaInfo::addMediaInfo(const mediainfo* info) {
  if (info == nullptr) return;
  if (len == mMax) {
    const int capacity = mMax == 0 ? 16 : mMax * 2;
    auto* grown = static_cast<mediainfo*>(realloc(mplaylist, sizeof(mediainfo) * capacity));
    if (grown == nullptr) return;
    mplaylist = grown;
    mMax = capacity;
  }
  mplaylist[len++] = *info;
}

// The pointer leads into the array's block, which the next addMediaInfo may move; a position out
// of range gives null.
mediainfo* ArrayMediaInfo::getMediaInfo(int pos) {
  return (pos >= 0 && pos < len) ? &mplaylist[pos] : nullptr;
}

const mediainfo* ArrayMediaInfo::getMediaInfo(int pos) const {
  return (pos >= 0 && pos < len) ? &mplaylist[pos] : nullptr;
}

void ArrayMediaInfo::clear() {
  for (int i = 0; i < len; ++i) freeMediaInfo(mplaylist[i]);
  free(mplaylist);
  mplaylist = nullptr;
  len = 0;
  mMax = 0;
}

void ArrayMediaInfo::sort(int sortby) {
  ZLOGI("ArrayMediaInfo sort by %d,len=%d", sortby, len);
  if (len < 2) return;
  // Each pass carries the highest-ranking record to position i, so the next can stop one earlier.
  // Tracks 0, 2, 1 of one album become 2, 1, 0 after the first pass and 1, 2, 0 after the second.
  // Equal neighbours are not swapped. The work grows with the square of the length.
  for (int i = len - 1; i >= 1; --i) {
    for (int j = 0; j < i; ++j) {
      if (ranksAfter(mplaylist[j], mplaylist[j + 1], sortby)) {
        // Swapping the structs exchanges the text pointers, so no text is copied or freed.
        const mediainfo swap = mplaylist[j];
        mplaylist[j] = mplaylist[j + 1];
        mplaylist[j + 1] = swap;
      }
    }
  }
}

// ---- IntegerArray ----

IntegerArray::~IntegerArray() { free(list); }

void IntegerArray::addItem(int value) {
  if (len == mMax) {
    const int capacity = mMax == 0 ? 100 : mMax * 2;
    // A failed realloc leaves the old block valid, so `list` is replaced only after the test; the
    // value is then not added.
    auto* grown = static_cast<int*>(realloc(list, sizeof(int) * capacity));
    if (grown == nullptr) return;
    list = grown;
    mMax = capacity;
  }
  list[len++] = value;
}

// -1 also answers an index out of range, so a stored -1 looks the same as no item.
int IntegerArray::getItem(int i) const { return (i >= 0 && i < len) ? list[i] : -1; }

// ---- mediaprovider: the database ----

const char* const mediaprovider::kLibraryPath = "/data/zelio.db";
// rowToMediaInfo reads "select *" by position, so the order of these columns is part of its
// contract. IF NOT EXISTS leaves the table of an older library as it is: a change here does not
// reach it.
const char* const mediaprovider::kCreateMusicTable =
    "CREATE TABLE IF NOT EXISTS music(_id INTEGER PRIMARY KEY autoincrement,path TEXT,name "
    "TEXT,name_key TEXT,title TEXT,title_key TEXT,artist TEXT,artist_key TEXT,album "
    "TEXT,album_key TEXT,genre TEXT,genre_key TEXT,track INTEGER,img_path TEXT,coverimg_path "
    "TEXT,add_time INTEGER,duration INTEGER,inplay INTEGER,times INTEGER,iscue INTEGER,cuestart "
    "INTEGER,md5 TEXT,disc_num INTEGER);";
// Serves isInLibrary, which looks one md5 up at a time. It is not UNIQUE, so rows that share an
// md5 are accepted.
const char* const mediaprovider::kCreateMd5Index =
    "CREATE INDEX IF NOT EXISTS music_md5 ON music(md5);";

// scannerStop starts true, the state checkfile takes to mean that no scan is running.
mediaprovider::mediaprovider()
    : mM3uFile(nullptr),
      db(nullptr),
      isWakeLock(false),
      mCurrentTimes(0),
      scanTime(0),
      scannerStop(true),
      scanCanStop(false) {}

mediaprovider::~mediaprovider() {
  close();
  free(mM3uFile);
}

void mediaprovider::close() {
  // The md5 statement belongs to `db` and goes first. The exchange takes it out in one step, so a
  // call of isInLibrary cannot pick up the pointer being finalized.
  sqlite3_finalize(mMd5Statement.exchange(nullptr));
  if (db != nullptr) sqlite3_close_v2(db);
  db = nullptr;
}

// The cache owns what it returns: a caller resets the statement but does not finalize it. The
// connection is not part of the lookup, so one cache must serve one connection and be cleared
// before that closes.
sqlite3_stmt* StatementCache::get(sqlite3* connection, const char* sql) {
  for (const auto& [text, statement] : mStatements) {
    if (text == sql) return statement;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  if (statement != nullptr) mStatements.emplace_back(sql, statement);
  return statement;
}

// An insert is found again by the same names in the same order; a null key counts as an empty
// name. The same columns in another order get a statement of their own.
StatementCache::Insert& StatementCache::insertFor(const char* const* keys, int count) {
  for (Insert& insert : mInserts) {
    if (insert.keys.size() != static_cast<size_t>(count)) continue;
    int i = 0;
    while (i < count && insert.keys[static_cast<size_t>(i)] == (keys[i] != nullptr ? keys[i] : ""))
      ++i;
    if (i == count) return insert;
  }
  // `taken` maps each placeholder to its place in the caller's arrays. Keys path, foo, md5 give
  // "insert into music (path,md5) values(?,?);" with taken 0 and 2, and unknown 1.
  Insert& insert = mInserts.emplace_back();
  std::string marks;
  insert.sql = "insert into music (";
  for (int i = 0; i < count; ++i) {
    insert.keys.emplace_back(keys[i] != nullptr ? keys[i] : "");
    if (!isMusicColumn(keys[i])) {
      insert.unknown.push_back(i);
      continue;
    }
    if (!insert.taken.empty()) {
      insert.sql += ",";
      marks += ",";
    }
    insert.sql += keys[i];
    marks += "?";
    insert.taken.push_back(i);
  }
  insert.sql += ") values(" + marks + ");";
  insert.args.resize(insert.taken.size());
  return insert;
}

void StatementCache::clear() {
  for (const auto& entry : mStatements) sqlite3_finalize(entry.second);
  mStatements.clear();
  for (const Insert& insert : mInserts) sqlite3_finalize(insert.statement);
  mInserts.clear();
}

ScanWriter::ScanWriter(const std::string& hostPath) {
  // One thread only: the connection needs no lock of its own around each call.
  if (sqlite3_open_v2(hostPath.c_str(), &mDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    ZLOGE("scan writer: cannot open the library: %s", mDb ? sqlite3_errmsg(mDb) : "");
    // SQLite may hand back a connection even when the open fails, and it has to be closed. With
    // mDb null the writer stays idle: no worker starts, no batch opens, and run answers
    // SQLITE_MISUSE.
    sqlite3_close_v2(mDb);
    mDb = nullptr;
    return;
  }
  // The shared connection writes to the same file, so a statement here may wait up to two seconds
  // for its lock.
  sqlite3_busy_timeout(mDb, 2000);
  mediaprovider::run(mDb, "PRAGMA synchronous=NORMAL", {}, nullptr);
  // Room for the pages of the md5 index a batch touches (random keys), so that each is
  // read once per scan rather than once per batch.
  mediaprovider::run(mDb, "PRAGMA cache_size=-16384", {}, nullptr);
}

ScanWriter::~ScanWriter() {
  // The order matters: the queued rows are written and their log lines replayed, the worker is
  // stopped and joined, and only then does this thread commit the last batch, with nobody else
  // using the connection.
  drain();
  if (mWorker.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mQueueMutex);
      // Set under the mutex, so the worker cannot test the flag, miss the change and then go to
      // sleep for good.
      mStopping = true;
    }
    mQueueChanged.notify_all();
    mWorker.join();
  }
  commitBatch();
  // The cached statements belong to mDb; unfinalized, they would keep the connection alive after
  // sqlite3_close_v2.
  mStatements.clear();
  if (mDb != nullptr) sqlite3_close_v2(mDb);
}

void ScanWriter::startWorker() {
  if (mDb == nullptr || mWorker.joinable()) return;
  try {
    mWorker = std::thread([this] { work(); });
  } catch (const std::system_error&) {
    // No thread left: the scanner thread writes every row itself.
  }
}

// Queues a row for the worker; false means there is none and the caller must write the row itself.
// The pointers are queued, not the texts, so these must stay alive until the row is written, which
// drain waits for. The call blocks while kQueuedRows rows are waiting.
bool ScanWriter::later(const char* const* keys, const char* const* values, int count) {
  if (!mWorker.joinable()) return false;
  std::unique_lock<std::mutex> lock(mQueueMutex);
  mQueueChanged.wait(lock, [this] { return mQueuedRows.size() < kQueuedRows; });
  const bool idle = mQueuedRows.empty() && !mBusy;
  mQueuedRows.push_back(count);
  mQueuedTexts.insert(mQueuedTexts.end(), keys, keys + count);
  mQueuedTexts.insert(mQueuedTexts.end(), values, values + count);
  lock.unlock();
  if (idle) mQueueChanged.notify_all();  // a busy worker looks again when it is done
  return true;
}

void ScanWriter::drain() {
  if (!mWorker.joinable()) return;
  std::unique_lock<std::mutex> lock(mQueueMutex);
  // An empty queue is not enough: the worker empties it before it writes, and mBusy covers that
  // time. After this wait the worker sleeps until the next row, so the caller may use the
  // connection and the batch state.
  mQueueChanged.wait(lock, [this] { return mQueuedRows.empty() && !mBusy; });
  if (mWorkerLog.empty()) return;
  // The worker's lines are put out here, on the calling thread, before whatever it logs next.
  replayLog(mWorkerLog);
  mWorkerLog.clear();
}

// The worker: takes every row handed over so far and writes them, as the scanner thread
// would, with its log lines kept for drain.
void ScanWriter::work() {
  LogDiversion diversion(mWorkerLog);
  std::vector<int> rows;
  std::vector<const char*> texts;
  std::unique_lock<std::mutex> lock(mQueueMutex);
  for (;;) {
    mQueueChanged.wait(lock, [this] { return mStopping || !mQueuedRows.empty(); });
    // The wait ends with an empty queue only when stopping; rows still queued at that moment are
    // written first.
    if (mQueuedRows.empty()) return;
    // The swap empties the queue at once and gives back vectors that keep their storage, so the
    // rows are written without holding the mutex.
    rows.swap(mQueuedRows);
    texts.swap(mQueuedTexts);
    // Set before the mutex is released, or drain could see an empty queue while these rows are
    // still unwritten.
    mBusy = true;
    lock.unlock();
    mQueueChanged.notify_all();  // room for the scanner thread again
    size_t at = 0;
    for (const int count : rows) {
      beginBatch();
      mediaprovider::insertColumns(mDb, &texts[at], &texts[at + static_cast<size_t>(count)], count,
                                   &mStatements);
      rowDone();
      // A row takes its keys and then its values: rows of 3 and 2 columns lie as 6 and 4 pointers,
      // so the second starts at 6.
      at += 2 * static_cast<size_t>(count);
    }
    rows.clear();
    texts.clear();
    lock.lock();
    mBusy = false;
    mQueueChanged.notify_all();
  }
}

// A row written by the scanner thread goes between begin and rowWritten. The drain comes first
// because the worker uses the same connection and batch, and it also keeps the rows in the order
// they were given.
void ScanWriter::begin() {
  drain();
  beginBatch();
}

void ScanWriter::rowWritten() {
  drain();
  rowDone();
}

void ScanWriter::commit() {
  drain();
  commitBatch();
}

void ScanWriter::beginBatch() {
  // An open batch simply goes on. IMMEDIATE takes the write lock now, so the wait for another
  // writer falls here and not on a row in the middle of the batch.
  if (mDb == nullptr || mOpen) return;
  // Without a transaction every row commits alone, as it would on the shared connection.
  mOpen = mediaprovider::run(mDb, "BEGIN IMMEDIATE", {}, nullptr, &mStatements) == SQLITE_OK;
  mRows = 0;
  mStarted = Time::getMillisecond();
}

void ScanWriter::rowDone() {
  if (!mOpen) return;
  // A batch ends by size or by age, which bounds how long other writers are kept out. The age is
  // looked at only when a row is done, so an idle batch stays open until the next row or commit.
  if (++mRows >= kBatchRows || Time::getMillisecond() - mStarted >= kBatchMilliseconds) {
    commitBatch();
  }
}

void ScanWriter::commitBatch() {
  if (!mOpen) return;
  mOpen = false;
  // sqlite3_get_autocommit gives 0 while a transaction is open, and the second try is made only
  // then. If that fails as well, the rollback frees the connection for the next batch.
  if (mediaprovider::run(mDb, "COMMIT", {}, nullptr, &mStatements) != SQLITE_OK) {
    // Still open (the busy timeout ran out): the rows must not be lost; try once more.
    if (sqlite3_get_autocommit(mDb) == 0 &&
        mediaprovider::run(mDb, "COMMIT", {}, nullptr, &mStatements) != SQLITE_OK) {
      ZLOGE("scan writer: %d rows not committed", mRows);
      mediaprovider::run(mDb, "ROLLBACK", {}, nullptr);
    }
  }
}

int ScanWriter::storedRows() {
  int rows = -1;
  // Commit drains the queue first, so rows still with the worker are counted; -1 remains when the
  // count cannot be read.
  commit();
  mediaprovider::run(mDb, "select count(*) from music", {},
                     [&rows](int argc, char** values, char**) {
                       if (argc > 0) rows = mediaprovider::str_to_int(values[0]);
                     });
  return rows;
}

// Without the lists' indexes each inserted row changes fewer pages. A true result must be followed
// by makeIndexes, which brings them back and resets the checkpoint interval; false means the
// transaction was undone or did not start.
bool ScanWriter::dropIndexes() {
  commit();
  if (mDb == nullptr || mediaprovider::run(mDb, "BEGIN IMMEDIATE", {}, nullptr) != SQLITE_OK) {
    return false;
  }
  bool dropped = true;
  for (int i = 0; i < LibraryQueries::kIndexCount && dropped; ++i) {
    const std::string sql = std::string("DROP INDEX IF EXISTS ") + LibraryQueries::kIndexes[i].name;
    dropped = mediaprovider::run(mDb, sql.c_str(), {}, nullptr) == SQLITE_OK;
  }
  // All or none: the lists keep their indexes when one cannot go.
  if (dropped && mediaprovider::run(mDb, "COMMIT", {}, nullptr) == SQLITE_OK) {
    // The md5 index alone takes random pages now: half the room holds it at 100,000 rows.
    // Fewer checkpoints copy each of its pages into the library fewer times (the log may
    // grow to 32 MB meanwhile); makeIndexes returns to the usual 1,000 pages.
    mediaprovider::run(mDb, "PRAGMA cache_size=-8192", {}, nullptr);
    // This setting counts pages, while the negative cache_size above counts KiB: there 8192 means
    // 8 MiB, half of the constructor's 16384.
    mediaprovider::run(mDb, "PRAGMA wal_autocheckpoint=8192", {}, nullptr);
    return true;
  }
  mediaprovider::run(mDb, "ROLLBACK", {}, nullptr);
  return false;
}

void ScanWriter::makeIndexes() {
  commit();
  if (mDb == nullptr) return;
  const uint32_t start = Time::getMillisecond();
  // One transaction each: a write of the main thread waits for one index, not for all.
  for (int i = 0; i < LibraryQueries::kIndexCount; ++i) {
    const LibraryQueries::Index& index = LibraryQueries::kIndexes[i];
    bool present = false;
    // An index already there costs one lookup and no write, so the call also suits a library whose
    // indexes were not dropped.
    mediaprovider::run(mDb, "select 1 from sqlite_master where type='index' and name=?",
                       {index.name}, [&present](int, char**, char**) { present = true; });
    if (!present && mediaprovider::run(mDb, index.sql, {}, nullptr) != SQLITE_OK) {
      ZLOGE("library: index %s not made: the next start makes it", index.name);
    }
  }
  ZLOGI("library: the lists' indexes made in %ums", Time::getMillisecond() - start);
  mediaprovider::run(mDb, "PRAGMA wal_autocheckpoint=1000", {}, nullptr);
}

int mediaprovider::run(sqlite3* connection, const char* sql, const SqlArgs& args, const RowFn& row,
                       StatementCache* cache) {
  std::vector<const char*> texts;
  texts.reserve(args.size());
  // The pointers borrow from `args`, which outlives the call to runTexts.
  for (const std::string& arg : args) texts.push_back(arg.c_str());
  return runTexts(connection, sql, texts, row, cache);
}

// The way a statement ends depends on its owner: a cached one is reset for its next use, one
// prepared here is finalized. Failures are logged and returned as SQLite result codes.
int mediaprovider::runTexts(sqlite3* connection, const char* sql,
                            const std::vector<const char*>& args, const RowFn& row,
                            StatementCache* cache) {
  if (connection == nullptr || sql == nullptr) return SQLITE_MISUSE;
  sqlite3_stmt* statement = nullptr;
  int rc = SQLITE_OK;
  if (cache != nullptr) {
    statement = cache->get(connection, sql);
    if (statement == nullptr) rc = SQLITE_ERROR;
  } else {
    rc = sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK && statement == nullptr) return SQLITE_OK;  // empty text
  }
  if (rc == SQLITE_OK) {
    rc = step(connection, statement, sql, args, row);
  } else {
    logFailure(connection, sql);
  }
  if (cache != nullptr) {
    // Without the reset a statement stopped by an error could keep its locks, and without clearing
    // the bindings it would keep pointers to texts the caller is about to free.
    if (statement != nullptr) {
      sqlite3_reset(statement);
      sqlite3_clear_bindings(statement);
    }
  } else {
    sqlite3_finalize(statement);
  }
  return rc;
}

void mediaprovider::logFailure(sqlite3* connection, const char* sql) {
  ZLOGE("sqlite3_exec error : %s", sql);
  ZLOGE("sqlite3_exec pErrMsg : %s", sqlite3_errmsg(connection));
}

int mediaprovider::step(sqlite3* connection, sqlite3_stmt* statement, const char* sql,
                        const std::vector<const char*>& args, const RowFn& row) {
  const int placeholders = sqlite3_bind_parameter_count(statement);
  // Placeholders without an argument stay NULL and surplus arguments are ignored. Values are bound
  // as text; SQLite's column affinity turns "5" into the number 5 when it is stored in an INTEGER
  // column such as track.
  for (int i = 0; i < placeholders && i < static_cast<int>(args.size()); ++i) {
    // `args` outlives the statement's use: the caller clears the bindings.
    sqlite3_bind_text(statement, i + 1, args[i], -1, SQLITE_STATIC);
  }
  const int columns = sqlite3_column_count(statement);
  std::vector<char*> values(static_cast<size_t>(columns));
  std::vector<char*> names;
  int rc = SQLITE_OK;
  faultPoint("sql");
  // The loop runs to the end even without a callback, since the statement does its work by being
  // stepped.
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    if (!row) continue;
    if (names.empty()) {  // after the first step, which may have prepared the statement anew
      names.resize(static_cast<size_t>(columns));
      for (int i = 0; i < columns; ++i) {
        names[static_cast<size_t>(i)] = const_cast<char*>(sqlite3_column_name(statement, i));
      }
    }
    for (int i = 0; i < columns; ++i) {
      // SQLite keeps this text only until the next step, so the callback must copy what it wants
      // to keep. A NULL column arrives as a null pointer.
      values[static_cast<size_t>(i)] =
          reinterpret_cast<char*>(const_cast<unsigned char*>(sqlite3_column_text(statement, i)));
    }
    row(columns, values.data(), names.data());
  }
  // Success is reported as SQLITE_OK, as sqlite3_exec does, so callers compare with one value.
  if (rc == SQLITE_DONE) return SQLITE_OK;
  logFailure(connection, sql);
  return rc;
}

namespace {

// The first line "PRAGMA quick_check" gives on `db` ("ok" when it finds nothing); empty
// when the check cannot run.
std::string quickCheck(sqlite3* db, int& rc) {
  std::string check;
  sqlite3_stmt* statement = nullptr;
  rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr) {
      check = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    // ROW and DONE both mean that the check ran, and become SQLITE_OK. Damage it finds is
    // therefore an OK result with a text other than "ok", while an error code means it could not
    // run.
    rc = rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
  }
  if (rc != SQLITE_OK) ZLOGE("PRAGMA quick_check: %s", sqlite3_errmsg(db));
  sqlite3_finalize(statement);
  return check;
}

// Mends the copy `path` of a database whose damage may lie in its indexes alone: the
// indexes leave the schema without their pages being read, the file is vacuumed (which
// reads every row of every table) and they are made again. True when the copy then passes
// the check.
bool remakeIndexes(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return false;
  }
  std::vector<std::string> indexes;
  sqlite3_stmt* statement = nullptr;
  // Indexes that SQLite makes itself for constraints have no SQL text and could not be made again
  // from here, so they are left alone. The texts are saved before the schema rows that hold them
  // are deleted.
  if (sqlite3_prepare_v2(db, "select sql from sqlite_master where type='index' and sql is not null",
                         -1, &statement, nullptr) == SQLITE_OK) {
    while (sqlite3_step(statement) == SQLITE_ROW) {
      indexes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
  }
  sqlite3_finalize(statement);
  // With no index to remake, the damage must lie elsewhere, and this repair gives up.
  bool mended = !indexes.empty() &&
                sqlite3_exec(db,
                             "PRAGMA writable_schema=ON;"
                             "delete from sqlite_master where type='index' and sql is not null;"
                             "PRAGMA writable_schema=OFF;",
                             nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close_v2(db);  // the next connection reads the schema without them
  db = nullptr;
  mended = mended &&
           sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
           sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr) == SQLITE_OK;
  for (const std::string& index : indexes) {
    mended = mended && sqlite3_exec(db, index.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  int rc = SQLITE_OK;
  mended = mended && quickCheck(db, rc) == "ok";
  // When an earlier step failed before the second open, `db` is still null, and closing null does
  // nothing.
  sqlite3_close_v2(db);
  return mended;
}

// Moves `host` (the device path `devicePath`) and its journal files aside to ".damaged".
void moveAside(const std::string& host, const char* devicePath) {
  // The journal files must go too, because SQLite would take a log left beside the path for part
  // of the next database. The suffix stays last, as in "zelio.db.damaged-wal", where SQLite looks
  // for the log of the moved file.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const std::string from = host + suffix;
    const std::string to = host + ".damaged" + suffix;
    if (::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT) {
      ZLOGE("cannot move %s%s aside: %s", devicePath, suffix, strerror(errno));
    }
  }
}

// A damaged `host` mended on a copy that then takes its place; false (and no copy left)
// when the damage is not in the indexes alone.
bool mendIndexes(const std::string& host, const char* devicePath, const std::string& check) {
  const std::string copy = host + ".mending";
  std::error_code failed;
  std::filesystem::copy_file(host, copy, std::filesystem::copy_options::overwrite_existing, failed);
  // The work is done on the copy, so the damaged file is unchanged if mending fails.
  if (failed || !remakeIndexes(copy)) {
    std::filesystem::remove(copy, failed);
    return false;
  }
  ZLOGE(
      "%s is damaged in its indexes (%s): made again from its rows, the damaged file kept as "
      "%s.damaged",
      devicePath, check.c_str(), devicePath);
  // The damaged file leaves only after the copy has passed its check. If the rename then fails,
  // the false result sends openChecked on to open a new database.
  moveAside(host, devicePath);
  return ::rename(copy.c_str(), host.c_str()) == 0;
}

}  // namespace

// Opens the database and checks it, then tries to mend its indexes, and last moves the file aside
// and opens the path again. On SQLITE_OK the caller owns `*db`; on any other result it is null.
int mediaprovider::openChecked(const char* devicePath, sqlite3** db, int flags) {
  const std::string host = rootPath(devicePath);
  *db = nullptr;
  int rc = sqlite3_open_v2(host.c_str(), db, flags, nullptr);
  std::string check;
  if (rc == SQLITE_OK) {
    check = quickCheck(*db, rc);
    if (rc == SQLITE_OK && check == "ok") return SQLITE_OK;
  }
  // The message belongs to the connection, so it is copied before the close.
  const std::string reason = *db != nullptr ? sqlite3_errmsg(*db) : sqlite3_errstr(rc);
  sqlite3_close_v2(*db);
  *db = nullptr;
  struct stat st {};
  // Without a file there is nothing to mend or move, as when the path is missing and the flags do
  // not allow creating it.
  if (stat(host.c_str(), &st) != 0) return rc != SQLITE_OK ? rc : SQLITE_CORRUPT;  // no file
  // Mending is tried only when the check ran and named some damage. A file SQLite cannot read at
  // all leaves `check` empty and goes straight to being moved aside.
  if (!check.empty() && check != "ok" && mendIndexes(host, devicePath, check)) {
    rc = sqlite3_open_v2(host.c_str(), db, flags, nullptr);
    if (rc == SQLITE_OK) return rc;
    sqlite3_close_v2(*db);
    *db = nullptr;
  }
  ZLOGE("%s is damaged (%s): moved aside to %s.damaged and made anew", devicePath,
        check.empty() || check == "ok" ? reason.c_str() : check.c_str(), devicePath);
  moveAside(host, devicePath);
  // The path is free now, so this gives an empty database when the flags include
  // SQLITE_OPEN_CREATE, and fails otherwise.
  rc = sqlite3_open_v2(host.c_str(), db, flags, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(*db);
    *db = nullptr;
  }
  return rc;
}

int mediaprovider::initialize() {
  // FULLMUTEX makes SQLite lock around each call, since threads other than the scanner's share
  // this connection.
  int rc = openChecked(kLibraryPath, &db,
                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX);
  if (rc != SQLITE_OK) {
    ZLOGE("sqlite3_exec open error path: %s\n", kLibraryPath);
    sqlite3_close_v2(db);
    db = nullptr;
    return rc;
  }
  sqlite3_busy_timeout(db, 2000);
  // A write-ahead log commits each row without waiting for the disk, and a killed process
  // (a power-off) still keeps every committed row.
  run(db, "PRAGMA journal_mode=WAL", {}, nullptr);
  run(db, "PRAGMA synchronous=NORMAL", {}, nullptr);
  rc = run(db, kCreateMusicTable, {}, nullptr);
  if (rc != SQLITE_OK) {
    ZLOGE("sqlite3_exec error : %s\n", kCreateMusicTable);
    return rc;
  }
  ZLOGI("MUSIC_TABLE_CREATE : %s\n", kCreateMusicTable);
  // The index names the music table, so it can be made only after it.
  run(db, kCreateMd5Index, {}, nullptr);
  LibraryQueries::ensureIndexes(*this);
  LibraryQueries::ensureListTables(*this);
  if (bridge().createTable) bridge().createTable(*this);
  return rc;
}

LibraryTransaction::LibraryTransaction(mediaprovider& media) {
  // Autocommit is 0 while a transaction is open. This object then joins it: mDb stays null, commit
  // answers true, and the outer transaction decides what is kept.
  if (media.db == nullptr || sqlite3_get_autocommit(media.db) == 0) return;
  if (mediaprovider::run(media.db, "BEGIN", {}, nullptr) == SQLITE_OK) mDb = media.db;
}

LibraryTransaction::~LibraryTransaction() {
  // mDb is still set only when a transaction was begun here and commit was not called or failed.
  if (mDb == nullptr) return;
  ZLOGE("a save was not committed: rolled back");
  mediaprovider::run(mDb, "ROLLBACK", {}, nullptr);
}

bool LibraryTransaction::commit() {
  if (mDb == nullptr) return true;
  sqlite3* db = mDb;
  if (mediaprovider::run(db, "COMMIT", {}, nullptr) == SQLITE_OK) {
    mDb = nullptr;
    return true;
  }
  return false;  // the destructor rolls back
}

int mediaprovider::exec(const char* sql, void* arg, sqlite3_callback callback) {
  if (db == nullptr) return 1;
  char* message = nullptr;
  faultPoint("sql");
  const int rc = sqlite3_exec(db, sql, callback, arg, &message);
  if (rc != SQLITE_OK) {
    ZLOGE("sqlite3_exec error : %s", sql);
    ZLOGE("sqlite3_exec pErrMsg : %s", message != nullptr ? message : sqlite3_errmsg(db));
  }
  sqlite3_free(message);
  return rc;
}

int mediaprovider::readMusicRows(const char* sql, const SqlArgs& args, ArrayMediaInfo* array) {
  // The SQL must give the columns in table order, because rowToMediaInfo reads them by position.
  // The array takes over the texts of each record.
  if (db == nullptr || array == nullptr) return 0;
  int count = 0;
  run(db, sql, args, [&](int argc, char** values, char**) {
    mediainfo info;
    rowToMediaInfo(argc, values, info);
    array->addMediaInfo(&info);
    ++count;
  });
  return count;
}

bool mediaprovider::queryTrack(int id, mediainfo& out) {
  // Zeroed at once, so `out` can be passed to freeMediaInfo even when no track is found. When one
  // is, the caller owns its texts.
  memset(&out, 0, sizeof out);
  if (db == nullptr) return false;
  bool found = false;
  run(db, "select * from music where _id = ?", {std::to_string(id)},
      [&](int argc, char** values, char**) {
        if (found) return;
        rowToMediaInfo(argc, values, out);
        found = true;
      });
  return found;
}

void mediaprovider::forEachTrackPath(
    const std::function<void(int id, const char* path, int cueStart)>& row, const char* clause) {
  if (db == nullptr) return;
  const std::string sql = std::string("select _id,path,cuestart from music ") + clause;
  run(db, sql.c_str(), {}, [&](int argc, char** values, char**) {
    if (argc < 3) return;
    // A NULL path is passed as an empty string, and the text is valid only during the callback.
    row(str_to_int(values[0]), values[1] != nullptr ? values[1] : "", str_to_int(values[2]));
  });
}

int mediaprovider::execute(const char* sql, const SqlArgs& args) {
  if (db == nullptr) return SQLITE_MISUSE;
  return run(db, sql, args, nullptr);
}

int mediaprovider::querymusic(const char* where, mediainfo** minfo, const SqlArgs& args) {
  std::string sql = "select * from music ";
  // Here `where` is a bare condition and gets its keyword; queryMusicArray and queryCursor take
  // the whole clause, "where" or "order by" included.
  if (where != nullptr) sql += std::string("where ") + where + ";";
  ArrayMediaInfo rows;
  const int count = readMusicRows(sql.c_str(), args, &rows);
  ZLOGI("infolist count=%d", count);
  if (count > 0 && minfo != nullptr) {
    // The caller owns the array (malloc) and every text in it.
    *minfo = static_cast<mediainfo*>(malloc(sizeof(mediainfo) * count));
    // The records move to the caller as plain bytes. The row array is then emptied by hand, or its
    // destructor would free the texts the caller now owns. With no rows `*minfo` is left as it
    // was.
    memcpy(*minfo, rows.mplaylist, sizeof(mediainfo) * count);
    free(rows.mplaylist);
    rows.mplaylist = nullptr;
    rows.len = rows.mMax = 0;
  }
  return count;
}

int mediaprovider::queryMusicArray(const char* where, ArrayMediaInfo* array, const SqlArgs& args) {
  const std::string sql = std::string("select * from music ") + (where ? where : "") + ";";
  ZLOGI("queryMusicArray:sql=%s", sql.c_str());
  const int count = readMusicRows(sql.c_str(), args, array);
  ZLOGI("exec complete");
  ZLOGI("MusicArray count=%d", count);
  return count;
}

int mediaprovider::queryArrayMedia(const char* sql, ArrayMediaInfo* array, const SqlArgs& args) {
  if (sql == nullptr) return 0;
  return readMusicRows((std::string(sql) + ";").c_str(), args, array);
}

int mediaprovider::queryCursor(const char* where, Cursor* cur, const SqlArgs& args) {
  ZLOGI("-------queryCursor");
  if (db == nullptr) return 1;
  const std::string sql = std::string("select * from music ") + (where ? where : "") + ";";
  return querySqlCursor(sql.c_str(), cur, args);
}

int mediaprovider::querySqlCursor(const char* sql, Cursor* cur, const SqlArgs& args) {
  if (db == nullptr) return 1;
  return run(db, sql, args, [cur](int argc, char** values, char** names) {
    if (cur != nullptr) rowToCursor(argc, values, names, cur);
  });
}

int mediaprovider::updateInPlay(int value, int id) {
  if (db == nullptr) return 1;
  char sql[1024];
  // An id below 1 addresses the whole library: updateInPlay(0, 0) clears the flag on every row.
  // updateAddTime, in contrast, ignores such an id.
  if (id < 1) {
    snprintf(sql, sizeof sql, "update music set inplay=%d", value);
  } else {
    snprintf(sql, sizeof sql, "update music set inplay=%d where _id=%d", value, id);
  }
  return run(db, sql, {}, nullptr);
}

void mediaprovider::updateAddTime(int value, int id) {
  ZLOGI("updateAddTime value=%d", value);
  if (id <= 0 || db == nullptr) return;
  char sql[1024];
  snprintf(sql, sizeof sql, "update music set add_time=%d where _id=%d", value, id);
  run(db, sql, {}, nullptr);
}

void mediaprovider::deleteMusicOnDir(const char* dir) {
  if (db == nullptr || dir == nullptr) return;
  // The slash before % keeps the match inside the folder: for ".../Rock" it takes ".../Rock/a.mp3"
  // but not ".../Rocky/a.mp3".
  run(db, "delete from music where path like ?", {std::string(dir) + "/%"}, nullptr);
}

int mediaprovider::del(const char* table, int id) {
  if (db == nullptr) return 0;
  char sql[1024];
  snprintf(sql, sizeof sql, "delete from music where _id=%d", id);
  run(db, sql, {}, nullptr);
  return 0;
}

// Deletes the rows below `dir` whose files are gone, and raises mCurrentTimes to the highest
// `times` among the rows it keeps. The rows are read into a cursor first, so that no row is
// deleted while the query is still running.
int mediaprovider::checkfile(const char* dir, bool display) {
  if (dir == nullptr) return 0;
  const uint32_t start = Time::getMillisecond();
  const char* sql = "select _id,path,times from music where path like ?";
  ZLOGI("queryMusicArray:sql=%s", sql);
  Cursor cursor;
  querySqlCursor(sql, &cursor, {std::string(dir) + "/%"});
  const int count = cursor.getCount();
  ZLOGI("count checkfile #########%d", count);
  const uint32_t listed = Time::getMillisecond();
  // The files are looked at by workers under the time limit (a stalled card never answers);
  // a row whose file did not answer stays: it is not known to be gone.
  std::vector<std::string> paths(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    CString path;
    cursor.getValueCstring(i, "path", path);
    // A row without a path leaves an empty string at its place, so the positions still match the
    // cursor; the loop below counts such a row as absent without asking for it.
    if (path.getString() != nullptr) paths[static_cast<size_t>(i)] = path.getString();
  }
  PathChecks checks(std::move(paths), analysisLimit());
  // A scan's stop ends the checks; called outside a scan (the flag still set from the last
  // one), nothing does.
  static const std::atomic<bool> kNever{false};
  const std::atomic<bool>& stop = scannerStop ? kNever : scannerStop;
  int lastProgress = -1;
  for (int i = 0; i < count; ++i) {
    CString id, path, times;
    cursor.getValueCstring(i, "_id", id);
    cursor.getValueCstring(i, "path", path);
    cursor.getValueCstring(i, "times", times);
    const PathChecks::Answer answer = path.getString() != nullptr
                                          ? checks.at(i, stop)
                                          : PathChecks::Answer::ABSENT;
    if (answer == PathChecks::Answer::STOPPED) break;  // the rows not looked at stay
    if (answer == PathChecks::Answer::ABSENT) {
      del("music", str_to_int(id.getString()));
    } else {
      if (answer == PathChecks::Answer::STALLED) logStalledCheck(path.getString(), analysisLimit(), "kept");
      const int generation = str_to_int(times.getString());
      // The value only rises, so rows of older generations, in whatever order they come, cannot
      // lower it.
      if (generation > mCurrentTimes) mCurrentTimes = generation;
    }
    if (display) {
      // Progress is posted when the whole percentage changes: with 250 rows the first gives 0, the
      // second 0 again and is not posted, the third 1.
      const int progress = (i + 1) * 100 / count;
      if (progress > lastProgress) {
        lastProgress = progress;
        postProgress(progress);
      }
    }
  }
  const uint32_t end = Time::getMillisecond();
  ZLOGI("t0=%ldms,t1=%ld", static_cast<long>(listed - start), static_cast<long>(end - listed));
  const std::string images = rootPath(kAlbumImageDir);
  struct stat st {};
  if (stat(images.c_str(), &st) != 0) mkdir(images.c_str(), 0777);
  return 0;
}

void mediaprovider::insert(const char* table, const mediainfo* info) {
  if (db == nullptr || info == nullptr) return;
  // The table is always `music`; the values are bound, never spliced into the text.
  const char* sql =
      "insert into music (path,name,name_key,title,title_key,artist,artist_key,album,album_key,"
      "genre,genre_key,track,img_path,coverimg_path,add_time,duration,inplay,times,iscue,"
      "cuestart,md5,disc_num) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";
  auto text = [](const char* t) { return std::string(t != nullptr ? t : "(null)"); };
  auto number = [](int n) { return std::to_string(n); };
  // The order must follow the column list above, 22 values for 22 columns; _id is left out so that
  // SQLite assigns it. A null text is stored as "(null)", the same text dupText gives for a NULL.
  const SqlArgs args = {text(info->path),       text(info->name),          text(info->name_key),
                        text(info->title),      text(info->title_key),     text(info->artist),
                        text(info->artist_key), text(info->album),         text(info->album_key),
                        text(info->genre),      text(info->genre_key),     number(info->track),
                        text(info->img_path),   text(info->coverimg_path), number(info->add_time),
                        number(info->duration), number(info->inPlay),      number(info->times),
                        number(info->isCue),    number(info->cueStart),    text(info->md5),
                        number(info->disc_num)};
  // On the scanner thread the row must go through the writer: its open batch holds the write lock,
  // and the shared connection would wait in vain for the same thread to commit.
  if (ScanWriter* writer = scanWriter()) {
    writer->begin();
    run(writer->connection(), sql, args, nullptr, &writer->statements());
    writer->rowWritten();
  } else {
    run(db, sql, args, nullptr);
  }
}

int mediaprovider::insertColumns(sqlite3* connection, const char* const* keys,
                                 const char* const* values, int count, StatementCache* cache) {
  if (connection == nullptr) return SQLITE_MISUSE;
  if (cache != nullptr) {
    // A scan inserts row after row with the same columns: the statement and which values
    // it takes are made once for them.
    StatementCache::Insert& insert = cache->insertFor(keys, count);
    for (const int i : insert.unknown) {
      ZLOGE("insert: unknown column %s skipped", keys[i] != nullptr ? keys[i] : "(null)");
    }
    // Prepared at the first row with these columns. After a failure the pointer is null again, so
    // the next such row tries once more.
    if (insert.statement == nullptr &&
        sqlite3_prepare_v2(connection, insert.sql.c_str(), -1, &insert.statement, nullptr) !=
            SQLITE_OK) {
      sqlite3_finalize(insert.statement);
      insert.statement = nullptr;
      logFailure(connection, insert.sql.c_str());
      return SQLITE_ERROR;
    }
    for (size_t i = 0; i < insert.taken.size(); ++i) {
      const char* value = values[insert.taken[i]];
      // `args` is reused from row to row and holds borrowed pointers, good for the step that
      // follows; the next row overwrites them.
      insert.args[i] = value != nullptr ? value : "(null)";
    }
    const int rc = step(connection, insert.statement, insert.sql.c_str(), insert.args, nullptr);
    sqlite3_reset(insert.statement);
    sqlite3_clear_bindings(insert.statement);
    return rc;
  }
  // Without a cache the text is built anew on each call. Only names from kColumns enter it, and
  // the values are bound.
  std::string sql = "insert into music (";
  std::string marks;
  std::vector<const char*> args;
  args.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (!isMusicColumn(keys[i])) {
      ZLOGE("insert: unknown column %s skipped", keys[i] != nullptr ? keys[i] : "(null)");
      continue;
    }
    if (!args.empty()) {
      sql += ",";
      marks += ",";
    }
    sql += keys[i];
    marks += "?";
    args.push_back(values[i] != nullptr ? values[i] : "(null)");
  }
  sql += ") values(" + marks + ");";
  return runTexts(connection, sql.c_str(), args, nullptr, cache);
}

int mediaprovider::insertItem(sqlite3* connection, const CursorItem& item, StatementCache* cache) {
  std::vector<const char*> keys(static_cast<size_t>(item.mLen));
  std::vector<const char*> values(static_cast<size_t>(item.mLen));
  for (int i = 0; i < item.mLen; ++i) {
    // These pointers belong to `item`, which outlives the insert.
    keys[static_cast<size_t>(i)] = item.mKey.getText(i);
    values[static_cast<size_t>(i)] = item.mValue.getText(i);
  }
  return insertColumns(connection, keys.data(), values.data(), item.mLen, cache);
}

int mediaprovider::insertCursorItem(const CursorItem& item) {
  if (ScanWriter* writer = scanWriter()) {
    writer->begin();
    insertItem(writer->connection(), item, &writer->statements());
    writer->rowWritten();
  } else {
    insertItem(db, item, nullptr);
  }
  return 0;
}

void mediaprovider::insertScannedRow(const char* const* keys, const char* const* values,
                                     int count) {
  if (ScanWriter* writer = scanWriter()) {
    writer->begin();
    insertColumns(writer->connection(), keys, values, count, &writer->statements());
    writer->rowWritten();
  } else {
    insertColumns(db, keys, values, count, nullptr);
  }
}

int mediaprovider::queryIntegers(const char* sql, IntegerArray* array) {
  if (db == nullptr || array == nullptr) return 0;
  run(db, sql, {}, [array](int argc, char** values, char**) {
    // The columns are laid end to end, so 3 rows of 2 columns add 6 numbers. The count returned
    // below is that of the whole array, earlier contents included.
    for (int i = 0; i < argc; ++i) array->addItem(str_to_int(values[i]));
  });
  return array->getCount();
}

int mediaprovider::selectMusic(const char* sql, const SqlArgs& args, ArrayMediaInfo* array) {
  if (db == nullptr) return 1;
  return run(db, sql, args, [array](int argc, char** values, char**) {
    mediainfo info;
    rowToMediaInfo(argc, values, info);
    if (array != nullptr) {
      array->addMediaInfo(&info);
    } else {
      // Without an array nobody takes the record over, so its texts are freed here.
      freeMediaInfo(info);
    }
  });
}

int mediaprovider::selectIntegers(const char* sql, const SqlArgs& args,
                                  const std::function<void(int)>& value) {
  if (db == nullptr) return 1;
  return selectIntegersOn(db, sql, args, value);
}

int mediaprovider::selectIntegersOn(sqlite3* connection, const char* sql, const SqlArgs& args,
                                    const std::function<void(int)>& value) {
  // Calling an empty std::function would throw, so without a callback the rows are stepped through
  // unread.
  if (!value) return run(connection, sql, args, nullptr);
  return run(connection, sql, args, [&value](int argc, char** values, char**) {
    if (argc > 0) value(str_to_int(values[0]));
  });
}

int mediaprovider::queryMusicNum() {
  IntegerArray result;
  queryIntegers("select count(_id) as num from music", &result);
  // -1 means that the count could not be read, while an empty library gives 0.
  return result.getCount() > 0 ? result.getItem(0) : -1;
}

int mediaprovider::queryAllMusicId(IntegerArray* array) {
  if (array == nullptr) return 0;
  queryIntegers("select _id from music", array);
  return array->getCount();
}

ScanWriter* mediaprovider::scanWriter() const {
  // The writer's connection was opened without a lock of its own, so it is given to the registered
  // scan thread alone; another thread gets null and falls back to the shared connection.
  return mScanWriter != nullptr && pthread_equal(mScanThreadId, pthread_self()) ? mScanWriter
                                                                                : nullptr;
}

bool mediaprovider::isInLibrary(const std::string& md5) {
  if (db == nullptr) return false;
  // The exchange lends the shared statement to one caller at a time. A thread that comes meanwhile
  // finds null and prepares its own, so two lookups do not step the same statement.
  sqlite3_stmt* statement = mMd5Statement.exchange(nullptr);
  if (statement != nullptr && sqlite3_db_handle(statement) != db) {  // the library was reopened
    sqlite3_finalize(statement);
    statement = nullptr;
  }
  if (statement == nullptr && sqlite3_prepare_v2(db, "select 1 from music where md5 = ? limit 1;",
                                                 -1, &statement, nullptr) != SQLITE_OK) {
    ZLOGE("md5 lookup: can't prepare: %s", sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    return false;
  }
  sqlite3_bind_text(statement, 1, md5.c_str(), static_cast<int>(md5.size()), SQLITE_STATIC);
  const int rc = sqlite3_step(statement);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    ZLOGE("md5 lookup of %s failed: %s", md5.c_str(), sqlite3_errmsg(db));
  }
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);  // the bound text is the caller's
  sqlite3_stmt* expected = nullptr;
  // The statement goes back if the place is still empty. When another thread has already returned
  // one, this one is surplus and is finalized.
  if (!mMd5Statement.compare_exchange_strong(expected, statement)) sqlite3_finalize(statement);
  return rc == SQLITE_ROW;
}

std::unordered_set<std::string> mediaprovider::libraryMd5s() {
  std::unordered_set<std::string> md5s;
  if (db == nullptr) return md5s;
  run(db, "select md5 from music", {}, [&](int argc, char** values, char**) {
    // Rows without an md5 are passed over, and rows that share one count once.
    if (argc > 0 && values[0] != nullptr) md5s.insert(values[0]);
  });
  return md5s;
}

// Doubles each single quote, as SQL text needs: don't becomes don''t. In the worst case the text
// doubles, so `out` needs room for twice the length of `in` plus the ending zero.
void mediaprovider::slqFormatOut(const char* in, char* out) {
  if (in == nullptr || out == nullptr) return;
  for (; *in != '\0'; ++in) {
    *out++ = *in;
    if (*in == '\'') *out++ = '\'';
  }
  *out = '\0';
}

void mediaprovider::slqCheck(char* text) {
  if (text == nullptr) return;
  for (; *text != '\0'; ++text) {
    // The replacement is one byte for one byte, so the text is changed in place and keeps its
    // length.
    if (*text == '\'') *text = '`';
  }
}

std::string mediaprovider::likeSuffixPattern(const std::string& text) {
  std::string pattern = "%";
  for (const char c : text) {
    // The backslash escapes only if the query says ESCAPE '\', since LIKE in SQLite has no escape
    // character by default. For example 50%_a becomes %50\%\_a, which matches values ending in
    // exactly that text.
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern;
}

int mediaprovider::str_to_int(const char* text) {
  int value = 0;
  // Reading stops at the first character that is no digit, so "12abc" gives 12. Null, empty and
  // non-numeric text give 0, which a caller cannot tell from a stored 0.
  if (text == nullptr || sscanf(text, "%d", &value) != 1) return 0;
  return value;
}

}  // namespace zelio
