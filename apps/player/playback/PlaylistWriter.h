#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zelio {

class PlaylistHost;
class mediaprovider;

// One save of the playing list, taken on the main thread from the list as it is (cheap:
// ids and numbers), written later by the writer thread.
struct PlayingListSave {
  std::string libraryFile;  // the library's file; empty: no library connection
  bool hasList = false;     // the list's positions and its order (settings row 13)
  std::vector<int> ids;     // the list's row ids in order (below 1: a track without a row)
  int orderBy = -1;
  bool hasTrack = false;  // the current track (settings row 7)
  int current = 0;
  std::string md5;
  std::vector<std::pair<int, int>> addTimes;  // resume positions: (row id, milliseconds)

  // `older` was posted first and not written yet: this save takes over what it would
  // have written and this one does not.
  void takeOver(PlayingListSave&& older);
};

// The playing list's rows in `music`, its current track and its order, written on a thread
// of its own so that the main thread never waits for the disk. The library's part is one
// transaction on the writer's own connection: the positions, the resume positions and the
// rows 7 and 13 kept beside them in "playingstate" (the same rows as in the settings
// database, which are written after the commit and read only when the library has none,
// an older database). A process killed at any moment leaves the whole of the old save or
// the whole of the new one.
class PlayingListWriter {
 public:
  explicit PlayingListWriter(PlaylistHost& host);
  ~PlayingListWriter();  // writes what is pending, then ends the thread
  PlayingListWriter(const PlayingListWriter&) = delete;
  PlayingListWriter& operator=(const PlayingListWriter&) = delete;

  // Hands a save over; a save still pending is replaced (this one takes it over).
  void post(PlayingListSave save);
  // Blocks until every save handed over so far is written.
  void wait();
  // True once after a save that could not be written (the caller saves the whole again).
  bool takeFailure() { return mFailed.exchange(false); }

  // The table of the saved rows 7 and 13 in the library database.
  static const char* const kCreateTable;
  // Row `row` of "playingstate" through the library's shared connection; false when the
  // library has none (an older database, or none saved yet).
  static bool queryState(mediaprovider& media, int row, int& value, std::string& name);

 private:
  void work();
  bool write(const PlayingListSave& save);
  bool writeLibrary(const PlayingListSave& save);

  PlaylistHost& mHost;  // its settings calls run on the writer thread
  // Guarded by mMutex: the save not taken yet, whether one is being written, the end.
  std::mutex mMutex;
  std::condition_variable mChanged;
  std::optional<PlayingListSave> mPending;
  bool mBusy = false;
  bool mStopping = false;
  std::atomic<bool> mFailed{false};
  std::thread mThread;  // started by the first post (main thread), joined by the destructor
};

}  // namespace zelio
