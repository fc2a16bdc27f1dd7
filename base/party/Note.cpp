/*
 * Stores named text notes as rows of one SQLite table, and integers as their decimal text.
 * initialize must succeed first; while no database is open, reads and writes return 0 and batches
 * do nothing. A write replaces the note's row inside its own transaction, or inside a savepoint
 * while a batch is open. Writers and batch calls share one connection and so one transaction
 * state, which is why they take mWriteMutex; readers use the same connection and therefore also
 * see a batch's uncommitted notes.
 */
#include "party/Note.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "party/DeviceRoot.h"
#include "party/Log.h"

namespace zelio {

namespace {

// Both are device paths: rootPath maps them for file access, while the log lines show them
// unmapped.
constexpr const char* kNoteFolder = "/data/zelio";
constexpr const char* kNoteDatabase = "/data/zelio/system.db";

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Returns null after logging when the SQL can't be compiled, so each caller tests the result
// before binding.
Statement prepare(sqlite3* database, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) != SQLITE_OK) {
    ZLOGE("note statement failed: %s: %s", sql, sqlite3_errmsg(database));
    sqlite3_finalize(statement);
    return nullptr;
  }
  return Statement(statement);
}

// mkdir -p with the given mode for the missing folders.
bool makeFolders(const std::string& hostPath, mode_t mode) {
  struct stat info {};
  // An existing folder keeps its mode; an existing file of that name makes the call fail.
  if (stat(hostPath.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  size_t slash = hostPath.find_last_of('/');
  // Parents come first: "/data/zelio" makes "/data" before itself, and slash > 0 ends the
  // recursion below the root.
  if (slash != std::string::npos && slash > 0 && !makeFolders(hostPath.substr(0, slash), mode))
    return false;
  // EEXIST counts as success, since the folder may have appeared after the stat above.
  if (mkdir(hostPath.c_str(), mode) != 0) return errno == EEXIST;
  chmod(hostPath.c_str(), mode);  // the mode as given, whatever the umask
  return true;
}

}  // namespace

Note::~Note() { unintialize(); }

int Note::initialize() {
  // A repeated call first commits an open batch and closes the previous handle.
  unintialize();
  std::string folder = rootPath(kNoteFolder);
  if (!makeFolders(folder, 0775)) {
    ZLOGE("can't create the note folder %s: %s", kNoteFolder, std::strerror(errno));
    return 0;
  }
  std::string path = rootPath(kNoteDatabase);
  // Serialized mode: the playing list and the power manager use the store from their
  // own threads.
  if (sqlite3_open_v2(path.c_str(), &mDatabase,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    ZLOGE("can't open the note database %s: %s", kNoteDatabase,
          mDatabase ? sqlite3_errmsg(mDatabase) : "out of memory");
    // SQLite usually hands out a handle even when opening fails, and it has to be closed too.
    unintialize();
    return 0;
  }
  // The check also yields 0 when its query fails, as on a file that is no database; the create
  // below then fails as well and takes the error path.
  if (IsExistTable("zelio")) return 1;

  char* message = nullptr;
  int code = sqlite3_exec(
      mDatabase,
      "create table zelio(ID integer primary key autoincrement, name char(32), content char(96))",
      nullptr, nullptr, &message);
  if (code != SQLITE_OK) {
    std::printf("create talbe failed: code:%d message:%s\n", code, message ? message : "");
    ZLOGE("note database %s is not usable (%s); notes fall back to their defaults", kNoteDatabase,
          message ? message : sqlite3_errstr(code));
    sqlite3_free(message);
    unintialize();  // a broken file is left as it is, never overwritten
    return 0;
  }
  return 1;
}

int Note::unintialize() {
  // Closing would roll back an open transaction, so a batch still running is committed first,
  // whatever its nesting depth.
  if (mDatabase && mBatch > 0 && !exec("commit")) exec("rollback");
  mBatch = 0;
  if (mDatabase) sqlite3_close_v2(mDatabase);
  mDatabase = nullptr;
  return 1;
}

int Note::IsExistTable(const char* name) {
  if (!mDatabase || !name) return 0;
  Statement statement =
      prepare(mDatabase, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' and name = ?");
  if (!statement) return 0;
  sqlite3_bind_text(statement.get(), 1, name, -1, SQLITE_TRANSIENT);
  if (sqlite3_step(statement.get()) != SQLITE_ROW) return 0;
  return sqlite3_column_int(statement.get(), 0) != 0 ? 1 : 0;
}

// Returns 0 and leaves the buffer untouched when the note is missing, so a default placed there
// beforehand survives. Longer content is cut to length - 1 bytes: a buffer of 16 receives at most
// 15 and the closing zero.
int Note::get(const char* name, char* text, int length) {
  if (!mDatabase || !name || !*name || !text || length < 1) return 0;
  Statement statement = prepare(mDatabase, "select content from zelio where name==?");
  if (!statement) return 0;
  sqlite3_bind_text(statement.get(), 1, name, -1, SQLITE_TRANSIENT);
  if (sqlite3_step(statement.get()) != SQLITE_ROW) return 0;
  const auto* content = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
  // Asked after sqlite3_column_text, so the size is that of the text form just fetched.
  int size = sqlite3_column_bytes(statement.get(), 0);
  int count = content ? std::min(size, length - 1) : 0;
  if (count > 0) std::memcpy(text, content, static_cast<size_t>(count));
  text[count] = '\0';
  return 1;
}

// A missing note leaves value unchanged; text that doesn't start with a number reads as 0 and
// still returns 1.
int Note::get(const char* name, int& value) {
  char text[16] = {};
  if (!get(name, text, sizeof text)) return 0;
  value = std::atoi(text);
  return 1;
}

bool Note::exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(mDatabase, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  ZLOGE("note statement failed: %s: %s", sql, message ? message : "");
  sqlite3_free(message);
  return false;
}

// Called by set with mWriteMutex held. Sizes are compared first, so "12" doesn't match a stored
// "123" and memcmp stays within both strings.
bool Note::holds(const char* name, const char* text) {
  Statement statement = prepare(mDatabase, "select content from zelio where name==?");
  if (!statement) return false;
  sqlite3_bind_text(statement.get(), 1, name, -1, SQLITE_TRANSIENT);
  if (sqlite3_step(statement.get()) != SQLITE_ROW) return false;
  const auto* content = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
  const size_t size = static_cast<size_t>(sqlite3_column_bytes(statement.get(), 0));
  return content != nullptr && std::strlen(text) == size && std::memcmp(content, text, size) == 0;
}

// Returns 1 when the note holds the text afterwards, 0 on failure; a null text is stored as an
// empty one.
int Note::set(const char* name, const char* text) {
  if (!mDatabase || !name || !*name) return 0;
  AutoLock lock(mWriteMutex);
  // The start-up stores the wallpaper and the language it has just read: a note that
  // already holds the value is left as it is, without a transaction and its syncs.
  if (holds(name, text ? text : "")) return 1;
  // Delete and insert in one transaction (a savepoint inside a batch), so a failed insert
  // keeps the old value.
  if (!exec(mBatch ? "savepoint note" : "begin immediate")) return 0;
  // Stays false unless both the delete and the insert run to completion; deleting a name that has
  // no row also counts as done.
  bool done = false;
  if (Statement remove = prepare(mDatabase, "delete from zelio where name=?")) {
    sqlite3_bind_text(remove.get(), 1, name, -1, SQLITE_TRANSIENT);
    if (sqlite3_step(remove.get()) == SQLITE_DONE) {
      if (Statement insert = prepare(mDatabase, "insert into zelio values(NULL, ?, ?)")) {
        sqlite3_bind_text(insert.get(), 1, name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert.get(), 2, text ? text : "", -1, SQLITE_TRANSIENT);
        done = sqlite3_step(insert.get()) == SQLITE_DONE;
      }
    }
  }
  if (!done) {
    ZLOGE("can't store the note %s: %s", name, sqlite3_errmsg(mDatabase));
    // Inside a batch only this note is undone and the earlier ones stay pending. "rollback to"
    // leaves the savepoint on the stack, so it has to be released as well.
    exec(mBatch ? "rollback to note" : "rollback");
    if (mBatch) exec("release note");
    return 0;
  }
  if (mBatch) return exec("release note") ? 1 : 0;
  // A failed commit can leave the transaction open, which would make the next "begin immediate"
  // fail; hence the rollback.
  return exec("commit") ? 1 : (exec("rollback"), 0);
}

// Groups the following writes into one transaction, so they share one commit. Calls nest: after
// two begins, the first endBatch lowers the count from 2 to 1 and the second commits.
void Note::beginBatch() {
  if (!mDatabase) return;
  AutoLock lock(mWriteMutex);
  // On failure the count stays 0, so set goes on using a transaction for each note.
  if (mBatch == 0 && !exec("begin immediate")) return;
  ++mBatch;
}

void Note::endBatch() {
  if (!mDatabase) return;
  AutoLock lock(mWriteMutex);
  // A count of 0 means no batch is open, for instance because its begin failed.
  if (mBatch == 0 || --mBatch > 0) return;
  if (!exec("commit")) exec("rollback");
}

int Note::set(const char* name, int value) {
  // The longest value, "-2147483648", takes 11 characters and the closing zero.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return set(name, text);
}

}  // namespace zelio
