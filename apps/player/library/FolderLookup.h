#pragma once

#include <string>
#include <string_view>

namespace zelio {

// Whether files exist, each looked up in its folder, which stays open while the lookups
// stay in it (the scanner meets the files of a folder one after another, and thumbnails
// all live in one folder), so that a long path is not resolved again for every file. The
// folder is closed with the object. Used by one thread.
class FolderLookup {
 public:
  FolderLookup() = default;
  ~FolderLookup() { reset(); }
  FolderLookup(const FolderLookup&) = delete;
  FolderLookup& operator=(const FolderLookup&) = delete;

  // Whether the device path names something that exists (a stat of it succeeds).
  bool exists(std::string_view devicePath);
  void reset();

 private:
  std::string mFolder;
  std::string mName;  // the file name looked up last, kept for its storage
  int mFd = -1;
};

}  // namespace zelio
