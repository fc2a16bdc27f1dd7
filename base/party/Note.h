#pragma once

#include "party/Mutex.h"
#include "party/Object.h"

struct sqlite3;

namespace zelio {

// Persistent named settings: one row per name in the table "zelio" of
// "/data/zelio/system.db", each value stored as text. A store whose database is not
// usable answers every get with 0 (readers apply their defaults) and ignores every set.
class Note : public Object {
 public:
  Note() = default;
  ~Note() override;
  Note(const Note&) = delete;
  Note& operator=(const Note&) = delete;

  // Creates "/data/zelio" when missing, opens the database and makes sure the table
  // exists; 1 on success, 0 (logged) otherwise.
  int initialize();
  // Closes the database; returns 1.
  int unintialize();
  int IsExistTable(const char* name);

  // Copies at most length-1 bytes of the note into `text` (zeroed first) and returns 1;
  // 0 when absent, when the name is empty or the store is not usable.
  int get(const char* name, char* text, int length);
  // The note's integer value; returns 0 and leaves `value` alone when absent.
  int get(const char* name, int& value);
  // Stores the note, replacing an earlier row of that name (a row that holds the same text
  // already is kept); 1 on success, 0 for an empty name, an unusable store or a failed
  // write (logged; the earlier value is kept).
  int set(const char* name, const char* text);
  int set(const char* name, int value);

  bool isOpen() const { return mDatabase != nullptr; }

  // Between beginBatch and endBatch (nested pairs count), every set goes into one
  // transaction, committed by the last endBatch: the start-up's notes cost one commit
  // and its syncs instead of one each. Reads see them at once; a process killed before
  // the commit loses them all, as if none had been stored.
  void beginBatch();
  void endBatch();

  // beginBatch for the life of the object.
  class Batch {
   public:
    explicit Batch(Note& note) : mNote(note) { mNote.beginBatch(); }
    ~Batch() { mNote.endBatch(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Note& mNote;
  };

 private:
  bool exec(const char* sql);
  // Whether the note `name` is stored with exactly `text`.
  bool holds(const char* name, const char* text);

  sqlite3* mDatabase = nullptr;
  // A write is a delete and an insert in one transaction on the shared connection;
  // writes from different threads must not interleave.
  Mutex mWriteMutex;
  int mBatch = 0;  // open batches; under mWriteMutex
  void* mStmt = nullptr;      // reserved
  char* conErrMsg = nullptr;  // reserved
};

}  // namespace zelio
