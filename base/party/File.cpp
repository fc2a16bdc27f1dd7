/*
 * Walks a directory one entry at a time and offers small path and extension helpers. A listing
 * starts with findOpen, which keeps the stream, the device path and perhaps one entry already
 * read; findNext then goes through readEntry until it returns 0, and findClose or the destructor
 * ends it. Paths stay device paths throughout, and rootPath is applied only at the opendir and
 * stat calls. Wide paths are turned into UTF-8 for the system calls, while the name and extension
 * helpers are templates that serve both character types.
 */
#include "party/File.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <cstring>
#include <string>

#include "party/Charset.h"
#include "party/DeviceRoot.h"
#include "party/Log.h"

namespace zelio {

// A card's file system hands out 64-bit inode numbers and holds files over 2 GiB: with a
// 32-bit off_t or ino_t, readdir fails with EOVERFLOW on the first such entry and stat on
// such a file, so a card lists empty. 32-bit targets get the wide forms from the build
// (_FILE_OFFSET_BITS=64, and _TIME_BITS=64 for dates past 2038).
static_assert(sizeof(off_t) == 8 && sizeof(ino_t) == 8 && sizeof(decltype(dirent::d_ino)) == 8,
              "64-bit file offsets and inode numbers");
static_assert(sizeof(time_t) == 8, "64-bit time");

namespace {

// A wide path as UTF-8, cut to at most File::kMaxPath bytes.
std::string toUtf8(const WCHAR* path) {
  char bytes[File::kMaxPath + 1];
  Charset::wideCharToMultiByte(Charset::kCodePageUtf8, path, File::kMaxPath + 1, bytes,
                               sizeof bytes);
  return bytes;
}

int isDirectory(const char* devicePath) {
  struct stat info {};
  // stat follows symbolic links, so a link to a directory counts as a directory.
  if (stat(rootPath(devicePath).c_str(), &info) != 0) {
    ZLOGE("Get stat Error:%s\n", std::strerror(errno));
    return 0;
  }
  return S_ISDIR(info.st_mode) ? 1 : 0;
}

template <typename Char>
const Char* findFileName(const Char* path) {
  const Char* name = path;
  for (const Char* p = path; *p; ++p) {
    // A slash at the very end starts no new name: "/a/b/" gives "b/", and "/a/b" gives "b".
    if (*p == '/' && p[1]) name = p + 1;
  }
  return name;
}

template <typename Char>
Char foldAscii(Char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <typename Char>
int matchExtension(const Char* file, const Char* patterns) {
  if (!file || !patterns) return 0;
  const Char* name = file;
  for (const Char* p = file; *p; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  const Char* extension = nullptr;
  for (const Char* p = name; *p; ++p) {
    if (*p == '.') extension = p + 1;
  }
  static const Char kEmpty[1] = {0};
  // A name without a dot gets an empty extension, which "*.*" and a bare "*." still match.
  if (!extension) extension = kEmpty;

  // Each dot in the list starts a candidate and the text before it is not compared. For "x.FLAC"
  // against "*.mp3;*.flac", "mp3" fails at its first letter, then "flac" matches with case folded.
  for (const Char* p = patterns; *p; ++p) {
    if (*p != '.') continue;
    const Char* pattern = p + 1;
    if (*pattern == '*') return 1;
    const Char* e = extension;
    while (*pattern && *pattern != ';' && *e && foldAscii(*pattern) == foldAscii(*e)) {
      ++pattern;
      ++e;
    }
    // Both sides must end together, so "mp" does not match "mp3" or the reverse.
    if ((*pattern == 0 || *pattern == ';') && *e == 0) return 1;
  }
  return 0;
}

}  // namespace

File::~File() { findClose(); }

int File::findOpen(const WCHAR* path) { return findOpen(toUtf8(path ? path : L"").c_str()); }

int File::findOpen(const char* path) {
  findClose();
  const std::string devicePath = path != nullptr ? path : "";
  ZLOGI("Actual path = %s\n", devicePath.c_str());
  ZLOGI("opendir path = %s\n", devicePath.c_str());
  mDir = opendir(rootPath(devicePath).c_str());
  if (!mDir) {
    ZLOGE("Can't open dir %s \n", devicePath.c_str());
    return 0;
  }
  std::snprintf(mPath, sizeof mPath, "%s", devicePath.c_str());
  ZLOGI("findNext path = %s\n", mPath);
  const dirent* first = readdir(mDir);
  if (!first) {
    ZLOGE("Can't find files in dir(%s) \n", mPath);
    findClose();
    return 0;
  }
  // The entry belongs to the directory stream and stays valid only until the next readdir or
  // closedir, so readEntry must use it up before reading on.
  if (std::strcmp(first->d_name, ".") != 0 && std::strcmp(first->d_name, "..") != 0)
    mPending = first;
  return 1;
}

int File::findNext(WCHAR* path, int& attribute) {
  return readEntry(path, attribute, nullptr, 0, true);
}

int File::findNext(WCHAR* path, int& attribute, char* cName, size_t cNameSize) {
  return readEntry(path, attribute, cName, cNameSize, false);
}

int File::readEntry(WCHAR* path, int& attribute, char* cName, size_t cNameSize, bool logName) {
  if (!mDir) return 0;
  const dirent* entry = mPending ? mPending : readdir(mDir);
  mPending = nullptr;
  if (!entry) return 0;
  if (logName) ZLOGI("name %s \n", entry->d_name);

  // Built from the raw name bytes, not from the decoded wide name, because decoding skips invalid
  // bytes and stat would then look for another name.
  std::string fullPath = std::string(mPath) + "/" + entry->d_name;
  int length =
      Charset::utf8_mbstowcs(path, reinterpret_cast<const unsigned char*>(entry->d_name), kMaxPath);
  // length can reach kMaxPath, so the caller's buffer needs kPathBuffer characters.
  path[length] = 0;
  if (cName && cNameSize > 0) std::snprintf(cName, cNameSize, "%s", entry->d_name);

  struct stat info {};
  if (stat(rootPath(fullPath).c_str(), &info) != 0) {
    ZLOGE("Get stat Error:%s\n", std::strerror(errno));
    // The name outputs are already written here, but attribute is not.
    return 0;
  }
  attribute = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY_ENTRY : FILE_ATTRIBUTE_FILE_ENTRY;
  return 1;
}

void File::findClose() {
  if (mDir) closedir(mDir);
  mDir = nullptr;
  mPending = nullptr;
}

int File::isDirect(const WCHAR* path) { return isDirectory(toUtf8(path ? path : L"").c_str()); }

int File::isDirect(const char* path) { return isDirectory(path ? path : ""); }

int File::pathAddBackslash(WCHAR* path, size_t capacity) {
  size_t length = static_cast<size_t>(String::lstrlen(path));
  if (length > 0 && path[length - 1] == L'/') return 1;
  // Room is needed for the slash and the terminator: with a capacity of 781, a path of 779
  // characters still fits.
  if (length + 2 > capacity) return 0;
  path[length] = L'/';
  path[length + 1] = 0;
  return 1;
}

const WCHAR* File::pathFindFileName(const WCHAR* path) { return findFileName(path); }

const char* File::pathFindFileName(const char* path) { return findFileName(path); }

int File::pathRemoveFileSpec(WCHAR* path) {
  WCHAR* name = const_cast<WCHAR*>(findFileName(path));
  if (name == path) return 0;  // no separator before a file name
  // name lies past the start, so the character before it is the separator: "/mnt/a.mp3" becomes
  // "/mnt", and "/a" becomes empty.
  name[-1] = 0;
  return 1;
}

int Path::matchSpec(const WCHAR* pszFile, const WCHAR* pszSpec, uint32_t dwFlags) {
  return matchExtension(pszFile, pszSpec);
}

int Path::matchSpec(const char* pszFile, const char* pszSpec, uint32_t dwFlags) {
  return matchExtension(pszFile, pszSpec);
}

}  // namespace zelio
