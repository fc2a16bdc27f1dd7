#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zelio {

// One entry of a folder, with what it is (a link or an entry of unknown type already
// looked at).
struct FolderEntry {
  enum Kind : uint8_t { FOLDER, FILE, LINKED_FOLDER, OTHER };
  std::string name;
  Kind kind;
};

// One folder as the walk sees it; `opened` false when it could not be opened.
struct FolderListing {
  std::string path;  // device path
  bool opened = false;
  std::vector<FolderEntry> entries;
};

// Lists the folders of a walk on a thread of its own, ahead of the walk and in the order
// it visits them: depth first, the subfolders of a folder in the order it lists them (all
// but those whose name starts with '.'; none without `recursion`). A folder whose listing
// does not return within the time limit (a stalled card) is given up: the thread at it is
// left to itself and another one goes on with the folders after it.
class FolderReader {
 public:
  FolderReader(const std::string& root, bool recursion, int limitMs);
  ~FolderReader();  // the reader at a folder is left to itself; any other is joined
  FolderReader(const FolderReader&) = delete;
  FolderReader& operator=(const FolderReader&) = delete;

  enum class Result { LISTED, TIMED_OUT, STOPPED };
  // The walk's next folder into `out`. TIMED_OUT: its listing has not returned within the
  // limit (out.path names it; it and the folders below it are left out). STOPPED: `stop`
  // was set (the walk ends).
  Result next(FolderListing& out, const std::atomic<bool>& stop);

  // How many folders may be listed ahead of the walk.
  static constexpr size_t kAhead = 64;
  // Tests: called with a folder's device path on the reading thread before it is opened (a
  // fault that stalls the listing). Null removes it.
  static void setHook(std::function<void(const std::string& path)> hook);
  // Tests: the reading threads that have not returned yet, those left to themselves too.
  static int running();

  struct Core;

 private:
  void start();

  std::shared_ptr<Core> mCore;  // shared with the reading threads, which may outlive it
  std::thread mThread;          // the current reading thread (the walk's thread joins it)
  int mLimitMs;
};

}  // namespace zelio
