#pragma once

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "party/CString.h"
#include "party/Mutex.h"
#include "party/Object.h"
#include "party/Thread.h"

namespace zelio {

class View;
struct AudioFileInfo;
struct CapturedLog;
class SdcardAudioData;
struct FileAnalysis;
class CoverCache;

// One track: one row of the table `music`. Text fields are heap texts (malloc) owned by
// whoever owns the record; records read from the database never hold absent texts.
struct mediainfo {
  int id;
  char* path;
  char* name;
  char* name_key;
  char* title;
  char* title_key;
  char* artist;
  char* artist_key;
  char* album;
  char* album_key;
  char* genre;
  char* genre_key;
  int track;
  char* img_path;
  char* coverimg_path;
  int add_time;  // saved resume position, milliseconds
  int duration;  // milliseconds
  int isInPlayList;
  int inPlay;
  int isPlayed;
  int times;  // scan generation
  int isCue;
  int cueStart;
  char* md5;
  int disc_num;
};

// Frees every text of `info` and zero-fills it.
void freeMediaInfo(mediainfo& info);
// `out` becomes a deep copy of `in` (out's previous texts are not freed).
void copyMediaInfo(mediainfo& out, const mediainfo& in);

// List node used while a query runs.
struct Musicdb {
  mediainfo info;
  Musicdb* next;
};
using Musicdbinfo = Musicdb;

// Values bound, in order, to the '?' placeholders of a caller's clause. Outside texts
// (paths, names, tags) go here rather than into the statement text.
using SqlArgs = std::vector<std::string>;

// One result row: column names and values as two parallel arrays. Lookups take the first
// pair with exactly (case-sensitively) the key.
class CursorItem {
 public:
  CursorItem() = default;
  CursorItem(const CursorItem& other) = default;
  CursorItem& operator=(const CursorItem& other) = default;

  void addItem(const char* key, const char* value);
  void addItem(const char* key, int value);
  void setValue(const char* key, const char* value);
  void setValue(const char* key, int value);
  // Copies the first matching value into `out`; false (out unchanged) when absent.
  bool getValue(const char* key, CString& out) const;
  bool removeItem(const char* key);
  void clearAll();
  int getCount() const { return mLen; }

  CStringArray mKey;
  CStringArray mValue;
  int mLen = 0;

 private:
  int indexOf(const char* key) const;
};

// Growable array of rows (deep copies); capacity 100 on first use, doubled when full.
class Cursor {
 public:
  Cursor() = default;
  ~Cursor();
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;

  int addCursorItem(const CursorItem& item);
  // Looks `key` up in row `i`; false for a row outside 0..count-1 or a missing key.
  bool getValueCstring(int i, const char* key, CString& out) const;
  const CursorItem* getCursorItem(int i) const;
  int getCount() const { return mLen; }
  void clear();

  CursorItem* mList = nullptr;
  int mMax = 0;
  int mLen = 0;
};

// One record filled from a row; owns its texts.
class CursorMediaInfo {
 public:
  CursorMediaInfo();
  ~CursorMediaInfo();
  CursorMediaInfo(const CursorMediaInfo&) = delete;
  CursorMediaInfo& operator=(const CursorMediaInfo&) = delete;

  void setCursorItem(const CursorItem& item);

  mediainfo mInfo;
};

// Growable array of records; capacity 16 on first use, doubled when full.
class ArrayMediaInfo {
 public:
  ArrayMediaInfo() = default;
  ~ArrayMediaInfo();
  ArrayMediaInfo(const ArrayMediaInfo&) = delete;
  ArrayMediaInfo& operator=(const ArrayMediaInfo&) = delete;

  // Copies the 25 fields of `info` and takes ownership of its texts.
  void addMediaInfo(const mediainfo* info);
  mediainfo* getMediaInfo(int pos);
  const mediainfo* getMediaInfo(int pos) const;
  int getCount() const { return len; }
  // 0 by title, 1 by album, 2 by file name; any other value leaves the order.
  void sort(int sortby);
  void clear();

  mediainfo* mplaylist = nullptr;
  int len = 0;
  int mMax = 0;
};

// Growable array of signed 32-bit integers; capacity 100 on first use, doubled.
class IntegerArray {
 public:
  IntegerArray() = default;
  ~IntegerArray();
  IntegerArray(const IntegerArray&) = delete;
  IntegerArray& operator=(const IntegerArray&) = delete;

  void addItem(int value);
  int getItem(int i) const;  // -1 when i is not below the count
  int getCount() const { return len; }

  int* list = nullptr;
  int len = 0;
  int mMax = 0;
};

class mediaprovider;

// Saved-playlist operations the playlist import needs, run on the given music database.
// The playing list may install its own; the built-in ones run the same statements.
struct PlaylistBridge {
  std::function<void(mediaprovider&)> createTable;
  // Creates the named playlist unless one of that name exists.
  std::function<void(mediaprovider&, const std::string& name)> newPlaylist;
  // The id of the playlist of that name, -1 when there is none.
  std::function<int(mediaprovider&, const std::string& name)> queryPlaylistId;
  // The md5 of the first library row whose path ends with `path`; empty when none.
  std::function<std::string(mediaprovider&, const std::string& path)> queryMusicMd5;
  std::function<bool(mediaprovider&, int playlistId, const std::string& md5)> isMember;
  std::function<void(mediaprovider&, int playlistId, const std::string& md5)> insertToPlaylist;
};

// Prepared statements kept for the length of one folder-tree scan, used only by the
// thread that owns the cache (statement texts are the keys).
class StatementCache {
 public:
  StatementCache() = default;
  ~StatementCache() { clear(); }
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  // The prepared statement for `sql` on `connection`, prepared on first use; null on error.
  sqlite3_stmt* get(sqlite3* connection, const char* sql);
  void clear();

  // The insert statement of `music` for rows with these keys, in this order.
  struct Insert {
    std::vector<std::string> keys;  // as given, columns of `music` or not
    std::vector<int> taken;         // the positions of the keys that are columns
    std::vector<int> unknown;       // and of those that are not
    std::string sql;
    sqlite3_stmt* statement = nullptr;  // null until it is prepared
    std::vector<const char*> args;      // room for the values of one row
  };
  Insert& insertFor(const char* const* keys, int count);

 private:
  std::vector<std::pair<std::string, sqlite3_stmt*>> mStatements;
  std::vector<Insert> mInserts;
};

// The scanner thread's own connection to the library for the length of one folder-tree
// scan. Its rows are committed in short transactions (a few thousand rows, or a few tens
// of milliseconds, whichever comes first) instead of one commit each; the shared connection
// stays in autocommit, so a write of the main thread is never taken into the scanner's
// transaction: it waits for the current batch (the busy timeout) and is committed on its
// own. Used only by the scanner thread, and by its worker while one is started.
class ScanWriter {
 public:
  // Opens `hostPath`; connection() is null when that fails.
  explicit ScanWriter(const std::string& hostPath);
  ~ScanWriter();  // commits what is pending
  ScanWriter(const ScanWriter&) = delete;
  ScanWriter& operator=(const ScanWriter&) = delete;

  // The connection and its statements, once the worker (if any) has written what it was
  // given.
  sqlite3* connection() {
    drain();
    return mDb;
  }
  StatementCache& statements() {
    drain();
    return mStatements;
  }
  // Before a row is written: opens a transaction unless one is open.
  void begin();
  // After a row was written: commits when the batch is large or old enough.
  void rowWritten();
  // Commits the open transaction, if any (before the scanner thread waits or reads a file,
  // so that it never keeps the library locked for long).
  void commit();

  // Starts a worker that writes the rows handed over with `later`, in their order and in
  // the same batches, while the scanner thread goes on with the next files. Every other
  // use of the writer first waits for the worker to be done (drain), so rows written
  // directly still follow those handed over. Without a worker `later` refuses.
  void startWorker();
  // Hands over a row (its texts must stay valid until drain); false when there is no
  // worker and the caller writes it itself.
  bool later(const char* const* keys, const char* const* values, int count);
  // Waits until the worker has written every row handed over, then writes the log lines
  // the worker kept back (a failed insert's), as the scanner thread.
  void drain();

  // Rows stored in the library, counted on this connection (-1 when that fails).
  int storedRows();
  // A bulk write (a first scan of many files): drops the lists' indexes
  // (LibraryQueries::kIndexes), each kept up row by row costing more the more rows the
  // library holds, so that makeIndexes sorts each once after the last row. A process
  // killed in between leaves them to the library's next open (ensureIndexes).
  bool dropIndexes();
  void makeIndexes();

  // Rows taken from a card copy are written fast enough that the time limit ends a batch:
  // fewer, larger batches rewrite the md5 index's pages fewer times.
  static constexpr int kBatchRows = 8192;
  static constexpr uint32_t kBatchMilliseconds = 50;
  // How many rows the scanner thread may hand over ahead of the worker.
  static constexpr size_t kQueuedRows = 4096;

 private:
  void beginBatch();
  void rowDone();
  void commitBatch();
  void work();

  sqlite3* mDb = nullptr;
  StatementCache mStatements;
  bool mOpen = false;
  int mRows = 0;
  uint32_t mStarted = 0;

  // The worker and what it is given: per row its count, and in mQueuedTexts its keys
  // then its values. Guarded by mQueueMutex.
  std::thread mWorker;
  std::mutex mQueueMutex;
  std::condition_variable mQueueChanged;
  std::vector<int> mQueuedRows;
  std::vector<const char*> mQueuedTexts;
  bool mBusy = false;  // the worker is writing rows it took
  bool mStopping = false;
  std::vector<CapturedLog> mWorkerLog;  // the worker's lines, written by drain
};

// The music database "/data/zelio.db" and the media scanner.
class mediaprovider {
 public:
  mediaprovider();
  virtual ~mediaprovider();
  mediaprovider(const mediaprovider&) = delete;
  mediaprovider& operator=(const mediaprovider&) = delete;

  // The statement that creates the table `music` (also used for the card copies), and
  // the index on md5 that keeps the per-file lookup independent of the library's size.
  static const char* const kLibraryPath;  // the device path of the library
  static const char* const kCreateMusicTable;
  static const char* const kCreateMd5Index;

  // ---- database ----
  int initialize();
  void close();  // closes the connection (tests, shutdown)
  int exec(const char* sql, void* arg, sqlite3_callback callback);
  // `where` may hold '?' placeholders filled from `args`.
  int querymusic(const char* where, mediainfo** minfo, const SqlArgs& args = {});
  int queryMusicArray(const char* where, ArrayMediaInfo* array, const SqlArgs& args = {});
  int queryArrayMedia(const char* sql, ArrayMediaInfo* array, const SqlArgs& args = {});
  int queryCursor(const char* where, Cursor* cur, const SqlArgs& args = {});
  int querySqlCursor(const char* sql, Cursor* cur, const SqlArgs& args = {});
  int updateInPlay(int value, int id);
  void updateAddTime(int value, int id);
  void deleteMusicOnDir(const char* dir);
  int del(const char* table, int id);
  int checkfile(const char* dir, bool display);
  void insert(const char* table, const mediainfo* info);
  int insertCursorItem(const CursorItem& item);
  int queryMusicNum();
  int queryAllMusicId(IntegerArray* array);
  // Runs a counting query: every column of every row, as an integer, into `array`.
  int queryIntegers(const char* sql, IntegerArray* array);
  // Runs `sql` (a select whose first columns are those of `music`) and appends its rows to
  // `array`; SQLite's result code (1 without a connection). Failures are logged.
  int selectMusic(const char* sql, const SqlArgs& args, ArrayMediaInfo* array);
  // Runs `sql` and hands the first column of every row, as an integer, to `value`; SQLite's
  // result code (1 without a connection).
  int selectIntegers(const char* sql, const SqlArgs& args, const std::function<void(int)>& value);
  // The same on another connection to the library (the scanner's writer), `value` optional.
  static int selectIntegersOn(sqlite3* connection, const char* sql, const SqlArgs& args,
                              const std::function<void(int)>& value = {});
  // Whether a row of `music` has this md5 (the scanner asks once per file it finds). Any
  // thread may ask; one prepared statement serves every lookup.
  bool isInLibrary(const std::string& md5);
  // The md5 of every row of `music` (one silent query).
  std::unordered_set<std::string> libraryMd5s();
  // The track with this row id, as the record readers give it (silent); false when the
  // library holds no such row. `out` owns its texts afterwards.
  bool queryTrack(int id, mediainfo& out);
  // Every row's id, path and CUE start, in row order, or of the rows `clause` (a where and
  // order by of `music`) gives (one silent query).
  void forEachTrackPath(const std::function<void(int id, const char* path, int cueStart)>& row,
                        const char* clause = "");
  // Runs `sql` (no rows) silently but for a failure's log line; SQLite's result code.
  int execute(const char* sql, const SqlArgs& args = {});

  // Opens the database file `devicePath` with the sqlite3_open_v2 `flags`. A file that
  // fails "PRAGMA quick_check" only in its indexes keeps its rows: the indexes are made
  // again from them (a copy of it is mended and takes its place; the damaged file is kept
  // as devicePath + ".damaged"). A file that cannot be opened or mended is moved aside (to
  // devicePath + ".damaged", with its journal files) and made anew. Either way with a log
  // line. SQLite's result; `db` is null on failure.
  static int openChecked(const char* devicePath, sqlite3** db, int flags);

  static void slqFormatOut(const char* in, char* out);
  static void slqCheck(char* text);
  static int str_to_int(const char* text);
  // A LIKE pattern (with escape character '\\') matching every text that ends with `text`
  // taken literally: '%', '_' and '\\' in it match only themselves.
  static std::string likeSuffixPattern(const std::string& text);

  // ---- scanner ----
  int externVolumeScanner(const char* path);
  int externFileScanner(const char* path);
  void stopMediaScanner();
  bool mediaCanStop() const { return scanCanStop; }
  // The path of the running volume scan ("null" for both cards), or "" when none runs.
  std::string volumeInScan() const;
  void clearCacheFile();
  void mediascanner(const char* path, bool recursion);
  void analyzeAudioID3(CursorItem& item, const AudioFileInfo& info);
  // analyzeAudioID3 on a thread of its own: false, with a log line, when it has not
  // returned within the analysis time limit (the file is then left out).
  bool analyzeWithin(CursorItem& item, const AudioFileInfo& info);
  void ReadDataFromFileLBLIntoChar(const char* file);
  // Stores the path of a playlist file to import when the next scan ends.
  void setM3uFile(const char* path);

  // ---- CUE sheets ----
  bool cueCheckCursor(const CursorItem& item, const char* path);
  bool loadCueFile(const char* path, const mediainfo& info);

  // ---- stream parameters of a file (tag reader) ----
  void getAudioInfo(const char* path, int* bitDepth, int* sampleRate, int* bitRate);

  // Targets of the scanner's messages, read each time a message is posted: the
  // application installs its now-playing screen and scanning dialog.
  static void setNotifyTargets(std::function<View*()> playingView,
                               std::function<View*()> scannerView);
  // Posts VM_NOTIFY 26 with `percent` to the scanning dialog and logs it.
  static void postProgress(int percent);
  // Wake-lock calls (default: the kernel's wake_lock files below the device root).
  static void setWakeLockHandlers(std::function<int(const char*)> lock,
                                  std::function<int(const char*)> unlock);
  static void setPlaylistBridge(const PlaylistBridge& bridge);
  // The installed saved-playlist operations (the built-in ones until replaced).
  static PlaylistBridge& bridge();
  // Blocks until no worker runs (tests and benchmarks; workers are otherwise never joined).
  void waitForScanners();

  // Fields in the order the system uses.
  char* mM3uFile;
  sqlite3* db;
  bool isWakeLock;
  int mCurrentTimes;
  unsigned int scanTime;
  // Set by the main thread (stopMediaScanner, initially), cleared and read by the scanner
  // worker between files.
  std::atomic<bool> scannerStop;
  // Set and cleared by a volume worker, read by the main thread (mediaCanStop).
  std::atomic<bool> scanCanStop;
  Thread mScannerThread;
  Mutex mMutex;

 private:
  friend class SdcardAudioData;
  friend class ScanWriter;
  friend class LibraryTransaction;
  friend class FolderScan;
  struct Row;
  using RowFn = std::function<void(int argc, char** values, char** names)>;
  // Prepares `sql`, binds `args` as texts and hands every row to `row`. Failures are
  // logged with the statement; returns SQLite's result code (SQLITE_OK on success).
  static int run(sqlite3* connection, const char* sql, const SqlArgs& args, const RowFn& row,
                 StatementCache* cache = nullptr);
  int readMusicRows(const char* sql, const SqlArgs& args, ArrayMediaInfo* array);
  // The same with the values as texts that live until it returns (bound, not copied).
  static int runTexts(sqlite3* connection, const char* sql, const std::vector<const char*>& args,
                      const RowFn& row, StatementCache* cache = nullptr);
  // Binds `args` to a prepared statement and steps it to its end, handing every row to
  // `row`; logs a failure as runTexts does; leaves the statement to be reset.
  static int step(sqlite3* connection, sqlite3_stmt* statement, const char* sql,
                  const std::vector<const char*>& args, const RowFn& row);
  // Logs a failed statement with SQLite's message.
  static void logFailure(sqlite3* connection, const char* sql);
  static int insertItem(sqlite3* connection, const CursorItem& item,
                        StatementCache* cache = nullptr);
  // insertItem's statement for `count` key/value pairs given as texts.
  static int insertColumns(sqlite3* connection, const char* const* keys, const char* const* values,
                           int count, StatementCache* cache);
  // insertCursorItem for a row given as key/value texts.
  void insertScannedRow(const char* const* keys, const char* const* values, int count);
  // The analysis of one new file in two steps: reading it (any thread; with `covers`, as an
  // analysis worker whose log lines are kept and which may decode the folder's picture)
  // and then, on the scanner thread in the walk's order, writing its thumbnail and
  // completing its row.
  // `times` is the scan generation of the row.
  static void prepareAnalysis(FileAnalysis& out, const AudioFileInfo& info, CoverCache* covers,
                              int times);
  void finishAnalysis(CursorItem& item, const AudioFileInfo& info, FileAnalysis& analysis,
                      CoverCache* covers);
  void sendMsgStart();
  void sendMsgEnd();
  static unsigned int VolumeScannerRunnig(void* info);
  static unsigned int FileScannerRunnig(void* info);
  void startWorker(const char* path, ThreadRoutine routine);
  void workerDone();

  // The running folder-tree scan's writer, for its own thread only (null elsewhere).
  ScanWriter* scanWriter() const;
  ScanWriter* mScanWriter = nullptr;
  pthread_t mScanThreadId{};
  // The md5 lookup's statement while no thread runs it: a lookup takes it out (null
  // means in use or not prepared yet, and that lookup prepares one of its own), puts it
  // back when done; close() finalizes it.
  std::atomic<sqlite3_stmt*> mMd5Statement{nullptr};
  Mutex mWorkerMutex;
  int mWorkers = 0;
  friend class AudioFileArray;
};

extern mediaprovider gmediaprovider;

// The statements run on the library's shared connection while one of these lives form one
// transaction: a process killed before commit() leaves none of them, so a save made of
// several statements is stored whole or not at all. Destroyed without commit() (or when
// the commit fails), it rolls back. Inside another transaction it only joins it. The
// connection is the process's, so a statement another thread runs meanwhile joins it too.
class LibraryTransaction {
 public:
  explicit LibraryTransaction(mediaprovider& media);
  ~LibraryTransaction();
  LibraryTransaction(const LibraryTransaction&) = delete;
  LibraryTransaction& operator=(const LibraryTransaction&) = delete;
  bool commit();

 private:
  sqlite3* mDb = nullptr;  // null: nothing to commit (no connection, or joined an outer one)
};

}  // namespace zelio
