#pragma once

#include <dirent.h>

#include <cstddef>
#include <cstdint>

#include "party/Object.h"
#include "party/String.h"

namespace zelio {

enum FileAttribute {
  FILE_ATTRIBUTE_DIRECTORY = 0x10,
  FILE_ATTRIBUTE_NORMAL = 0x80,
  // What enumeration reports: 128 for a file, 144 for a directory.
  FILE_ATTRIBUTE_FILE_ENTRY = FILE_ATTRIBUTE_NORMAL,
  FILE_ATTRIBUTE_DIRECTORY_ENTRY = FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_DIRECTORY,
};

// Directory enumeration over device paths (opened below the device root) and helpers on
// wide paths.
class File : public Object {
 public:
  static constexpr int kMaxPath = 780;  // bytes of a UTF-8 path, characters of a wide one
  static constexpr int kPathBuffer = kMaxPath + 1;  // a wide path buffer with its terminator
  static constexpr int kNameBuffer = 256;           // a raw entry name with its terminator

  File() = default;
  ~File() override;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens the directory and reads its first entry, which is consumed when it is "." or
  // ".." (a listing usually starts with ".") and otherwise returned by the first findNext,
  // so no file is lost on file systems that list dots later. 1 on success, 0 (logged)
  // when the directory cannot be opened or is empty.
  int findOpen(const WCHAR* path);
  // The same for a device path given as its bytes (names that are not valid UTF-8 survive).
  int findOpen(const char* devicePath);
  // Reads the next entry: `path` (kPathBuffer characters) gets the entry's name as a
  // terminated wide string, `attribute` 144 for a directory or 128 otherwise, `cName` the
  // raw name (at most cNameSize-1 bytes, terminated). Returns 0 at the end or when the
  // entry cannot be stat'ed (logged).
  int findNext(WCHAR* path, int& attribute);
  int findNext(WCHAR* path, int& attribute, char* cName, size_t cNameSize = kNameBuffer);
  void findClose();

  // 1 when the device path is a directory; 0 (a failed stat is logged) otherwise.
  static int isDirect(const WCHAR* path);
  static int isDirect(const char* path);
  // Appends "/" unless the path already ends with it; 0 when it would not fit in
  // `capacity` characters including the terminator.
  static int pathAddBackslash(WCHAR* path, size_t capacity = kPathBuffer);
  // The part after the last "/" that is followed by at least one character; the whole
  // path when there is none.
  static const WCHAR* pathFindFileName(const WCHAR* path);
  static const char* pathFindFileName(const char* path);
  // Cuts the path at the separator before its file name and returns 1; 0 (unchanged)
  // when it has no separator.
  static int pathRemoveFileSpec(WCHAR* path);

 private:
  int readEntry(WCHAR* path, int& attribute, char* cName, size_t cNameSize, bool logName);

  DIR* mDir = nullptr;
  const dirent* mPending = nullptr;  // first entry, not yet returned
  char mPath[kMaxPath + 1] = {};
};

// Extension patterns such as "*.mp3;*.flac".
class Path {
 public:
  // 1 when the extension of the file name (after the last "." of the part after the last
  // "/" or "\") matches one of the ";"-separated "*.ext" patterns, ignoring case for
  // 'A'..'Z'; "*.*" matches everything. `dwFlags` is ignored.
  static int matchSpec(const WCHAR* pszFile, const WCHAR* pszSpec, uint32_t dwFlags);
  static int matchSpec(const char* pszFile, const char* pszSpec, uint32_t dwFlags);
};

}  // namespace zelio
