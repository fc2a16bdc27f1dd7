/*
 * Lets a card scan reuse what an earlier scan stored on the card. The constructor finds the card
 * root and copies the card's database to a working copy, or starts an empty one. During the scan,
 * files are looked up by md5, from rows held in memory once loadRows has run and otherwise by
 * query, and new rows go into the working copy. At the end copyData writes the copy back to the
 * card if it has gained anything. When the database could not be opened, db is null and lookups
 * find nothing.
 */
#include "player/SdcardAudioData.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "party/DeviceRoot.h"
#include "party/Log.h"
#include "player/MediaScanner.h"
#include "player/mediaprovider.h"

namespace zelio {
namespace {

constexpr const char* kWorkingCopy = "/data/zelio-ex.db";
// Thumbnail paths of the older card layout, whose file names are kept on the card.
constexpr const char* kCardImagePrefix = "/mnt/sdcard/.album_img";
// The 22 characters of kCardImagePrefix and the slash after it: "/mnt/sdcard/.album_img/ab.jpg"
// leaves "ab.jpg".
constexpr size_t kImagePrefixLength = 23;
constexpr const char* kCardNode = "/dev/block/mmcblk0p1";

// True for directories and device nodes as well as files, which copyData relies on.
bool fileExists(const std::string& devicePath) {
  struct stat st {};
  return stat(rootPath(devicePath).c_str(), &st) == 0;
}

bool copyFile(const std::string& from, const std::string& to) {
  ZLOGI("cmd ###########copy %s %s", from.c_str(), to.c_str());
  // With an error code passed in, a failed copy is logged and returned as false instead of being
  // thrown.
  std::error_code error;
  std::filesystem::copy_file(rootPath(from), rootPath(to),
                             std::filesystem::copy_options::overwrite_existing, error);
  ZLOGI("ret ##############=%d", error ? -1 : 0);
  if (error) ZLOGE("copy %s to %s failed: %s", from.c_str(), to.c_str(), error.message().c_str());
  return !error;
}

}  // namespace

std::string SdcardAudioData::getSdcardpath(const char* path) {
  std::string text = path != nullptr ? path : "";
  int slashes = 0;
  size_t end = text.size();
  for (size_t i = 0; i < text.size(); ++i) {
    // The third slash ends the root: in "/mnt/SDcard/Music/a.mp3" it is at index 11, so the result
    // is "/mnt/sdcard". A path with fewer slashes is taken whole, up to the 16 characters.
    if (text[i] == '/' && ++slashes == 3) {
      end = i;
      break;
    }
  }
  text = text.substr(0, std::min<size_t>(end, 16));
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

SdcardAudioData::SdcardAudioData(const char* path) {
  mRoot = getSdcardpath(path);
  datadir = mRoot + "/.audio_data";
  dataPath = datadir + "/audio.db";
  scanDir = path != nullptr ? path : "";
  ZLOGI("getSdcardpath(path)=%s", mRoot.c_str());
  // The root has been lowered but scanDir has not, so a path with capitals in its root does not
  // count as a card. In that case isSdcard stays false, db stays null and copyData does nothing.
  if (mRoot.empty() || scanDir.compare(0, mRoot.size(), mRoot) != 0) return;
  isSdcard = true;
  if (!fileExists(dataPath)) {
    // A working copy left by an earlier scan would otherwise be opened as if it belonged to this
    // card.
    unlink(rootPath(kWorkingCopy).c_str());
    existBack = false;
  } else {
    copyFile(dataPath, kWorkingCopy);
    existBack = true;
  }
  const std::string host = rootPath(kWorkingCopy);
  if (sqlite3_open_v2(host.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    ZLOGE("sqlite3_open error %s: %s", kWorkingCopy, db ? sqlite3_errmsg(db) : "");
    // SQLite can hand back a connection even when opening fails, and it still has to be closed.
    sqlite3_close_v2(db);
    db = nullptr;
    return;
  }
  if (mediaprovider::run(db, mediaprovider::kCreateMusicTable, {}, nullptr) != SQLITE_OK) {
    ZLOGE("MUSIC_TABLE_CREATE error");
    closeDb();
    return;
  }
  // The working copy is a scratch file, replaced at the start of every card scan.
  for (const char* pragma :
       {"PRAGMA locking_mode=EXCLUSIVE", "PRAGMA journal_mode=MEMORY", "PRAGMA synchronous=OFF"}) {
    mediaprovider::run(db, pragma, {}, nullptr);
  }
  mediaprovider::run(db, mediaprovider::kCreateMd5Index, {}, nullptr);
}

SdcardAudioData::~SdcardAudioData() {
  closeDb();
  ZLOGI("---~SdcardAudioData()--");
}

// Drops the cached statements before the connection they were prepared on. Since db is null
// afterwards, the destructor may call this again after an explicit close.
void SdcardAudioData::closeDb() {
  mStatements.clear();
  if (db != nullptr) sqlite3_close_v2(db);
  db = nullptr;
}

bool SdcardAudioData::exists(const std::string& devicePath, bool cacheAbsent) {
  const auto found = mExists.find(devicePath);
  if (found != mExists.end()) return found->second;
  const bool there = fileExists(devicePath);
  // A file that was found is remembered for good. A missing one is remembered only if the caller
  // says so; otherwise the disk is asked again next time, so a file that appears later is noticed.
  if (there || cacheAbsent) mExists.emplace(devicePath, there);
  return there;
}

// Whether a row with this thumbnail path may be taken: its thumbnail is there, or it is
// one of the older card layout whose file the card's backup folder still has.
bool SdcardAudioData::rowUsable(const char* img) {
  // Only an absolute path is checked; a missing or relative one does not stand in the way of the
  // row.
  if (img == nullptr || img[0] != '/' || exists(img, false)) return true;
  ZLOGI("genExImgPath");
  const std::string thumb = img;
  if (thumb.find(kCardImagePrefix) == std::string::npos || thumb.size() <= kImagePrefixLength) {
    return false;
  }
  const std::string ex = mRoot + "/.audio_data/album_img/" + thumb.substr(kImagePrefixLength);
  ZLOGI("ex=%s", ex.c_str());
  return exists(ex, mBackupsFixed);
}

// Answers from the rows in memory. NONE means there is no usable row, FOUND fills keys and values,
// and ASK tells queryFile to query the database. The pointers handed out lead into mColumns and
// the stored row, so they hold only as long as those stay unchanged.
SdcardAudioData::Loaded SdcardAudioData::loadedRow(const AudioFileInfo& info,
                                                   std::vector<const char*>& keys,
                                                   std::vector<const char*>& values) {
  if (db == nullptr) return Loaded::NONE;
  // A row inserted after loading is not in mRows, so its md5 has to be looked up in the database.
  if (!mLoaded || mInserted.count(info.md5) != 0) return Loaded::ASK;
  const auto found = mRows.find(info.md5);
  if (found == mRows.end()) return Loaded::NONE;
  const StoredRow& stored = found->second;
  keys.clear();
  values.clear();
  const char* img = nullptr;
  bool haveId = false;
  bool haveImg = false;
  for (size_t i = 0, at = 0; i < mColumns.size(); ++i) {
    const char* value = stored.null[i] ? nullptr : stored.values.c_str() + at;
    // Values lie end to end, each closed by a zero byte. For "7", "a" and NULL they start at 0, 2
    // and 4. NULL and an empty string look the same here, so the null flags tell them apart.
    at = stored.values.find('\0', at) + 1;
    if (!haveId && mColumns[i] == "_id") {
      haveId = true;  // the library assigns its own id
      continue;
    }
    if (!haveImg && mColumns[i] == "img_path") {
      img = value;
      haveImg = true;
    }
    keys.push_back(mColumns[i].c_str());
    values.push_back(value);
  }
  if (img != nullptr && img[0] != '\0' && !rowUsable(img)) return Loaded::NONE;
  return Loaded::FOUND;
}

// Fills item with the stored row for the file's md5. On false, item is left as it was: the row is
// gathered separately and handed over only after its thumbnail has passed rowUsable.
bool SdcardAudioData::queryFile(CursorItem& item, const AudioFileInfo& info, const char* path) {
  if (db == nullptr) return false;
  std::vector<const char*> loadedKeys;
  std::vector<const char*> loadedValues;
  switch (loadedRow(info, loadedKeys, loadedValues)) {
    case Loaded::NONE:
      return false;
    case Loaded::FOUND:
      item.clearAll();
      for (size_t i = 0; i < loadedKeys.size(); ++i) item.addItem(loadedKeys[i], loadedValues[i]);
      return true;
    case Loaded::ASK:
      break;
  }
  CursorItem row;
  bool found = false;
  mediaprovider::run(
      db, "select * from music where md5 = ?", {info.md5},
      [&](int argc, char** values, char** names) {
        // Several rows may share an md5; later ones are ignored, just as loadRows keeps the first.
        if (found) return;  // the first row
        found = true;
        for (int i = 0; i < argc; ++i) row.addItem(names[i], values[i]);
      },
      &mStatements);
  if (!found) return false;
  row.removeItem("_id");  // the library assigns its own id
  CString img;
  if (row.getValue("img_path", img) && img.getLen() > 0 && !rowUsable(img.getString())) {
    return false;
  }
  item = row;
  return true;
}

// Reads the whole table once so that later lookups need no query. Further calls return at once.
void SdcardAudioData::loadRows() {
  if (db == nullptr || mLoaded) return;
  mediaprovider::run(db, "select * from music", {}, [&](int argc, char** values, char** names) {
    if (mColumns.empty()) mColumns.assign(names, names + argc);
    int md5 = -1;
    for (int i = 0; i < argc; ++i) {
      if (mColumns[static_cast<size_t>(i)] == "md5") {
        md5 = i;
        break;
      }
    }
    // Rows without an md5 could never be looked up, and of duplicates the first one stays.
    if (md5 < 0 || values[md5] == nullptr || mRows.count(values[md5]) != 0) return;
    StoredRow row;
    row.null.resize(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) {
      row.null[static_cast<size_t>(i)] = values[i] == nullptr;
      if (values[i] != nullptr) row.values += values[i];
      row.values += '\0';
    }
    mRows.emplace(values[md5], std::move(row));
  });
  mLoaded = true;
}

// Once the rows are loaded, the answer comes from memory and reflects the table as loadRows found
// it.
std::unordered_set<std::string> SdcardAudioData::knownFiles() {
  std::unordered_set<std::string> md5s;
  if (db == nullptr) return md5s;
  if (mLoaded) {
    for (const auto& entry : mRows) md5s.insert(entry.first);
    return md5s;
  }
  mediaprovider::run(db, "select md5 from music", {}, [&](int argc, char** values, char**) {
    if (argc > 0 && values[0] != nullptr) md5s.insert(values[0]);
  });
  return md5s;
}

void SdcardAudioData::insertCursor(const CursorItem& item) {
  if (db == nullptr) return;
  mediaprovider::insertItem(db, item, &mStatements);
  // A count above zero makes copyData write the working copy back to the card.
  ++insertItemCount;
  CString md5;
  if (mLoaded && item.getValue("md5", md5) && md5.getString() != nullptr) {
    mInserted.insert(md5.getString());  // queryFile asks the copy itself from now on
  }
}

bool SdcardAudioData::checkAlbumImage(const CursorItem& item, const char* path) {
  CString img;
  item.getValue("img_path", img);
  return checkAlbumImage(img.getString());
}

// Returns whether the thumbnail itself exists, regardless of its backup. If the backup is missing,
// both paths are noted for later.
bool SdcardAudioData::checkAlbumImage(const char* img) {
  ZLOGI("checkAlbumImage str=%s", img != nullptr ? img : "(null)");
  const std::string backupDir = mRoot + "/.audio_data/album_img/";
  ZLOGI("sdcardPath=%s", backupDir.c_str());
  if (img == nullptr || img[0] != '/' || !exists(img, false)) return false;
  const std::string thumb = img;
  const std::string backup =
      backupDir + (thumb.size() > kImagePrefixLength ? thumb.substr(kImagePrefixLength) : "");
  if (exists(backup, mBackupsFixed)) {
    ZLOGI("exist %s", backup.c_str());
  } else {
    ZLOGI("not exist %s", backup.c_str());
    // The two arrays run in parallel: the same index gives a backup path and its source.
    imgBackArray.addString(backup.c_str());
    imgSrcArray.addString(thumb.c_str());
  }
  return true;
}

void SdcardAudioData::copyData(const char* path) {
  ZLOGI("isSdcard=%d;existBack=%d,insertItemCount=%d", isSdcard, existBack, insertItemCount);
  if (!isSdcard) return;
  // The card may have been pulled out during the scan. Without this check the copy could be
  // written into an empty mount folder.
  if (!fileExists(kCardNode) || !fileExists(mRoot)) {
    ZLOGI("-------->sdcard eject,meidaprovider copydata stop.");
    return;
  }
  // A card that had a database and gained no rows is not written again.
  if (!existBack || insertItemCount > 0) {
    if (!fileExists(datadir)) {
      ZLOGI("cmd ###########mkdir %s", datadir.c_str());
      std::error_code error;
      std::filesystem::create_directory(rootPath(datadir), error);
      if (error) ZLOGE("mkdir %s failed: %s", datadir.c_str(), error.message().c_str());
    }
    copyFile(kWorkingCopy, dataPath);
  }
  const std::string backupDir = mRoot + "/.audio_data/album_img/";
  if (!fileExists(backupDir)) {
    ZLOGI("sdcardPath=====%s", backupDir.c_str());
    if (mkdir(rootPath(backupDir).c_str(), 0644) != 0) ZLOGE("sdcardPath");
  }
  const int listed = imgBackArray.getCount();
  const int files = scanFileNum;
  // Five listed images weigh as much as one scanned file. With 90 files and 50 images the
  // denominator is 100, the first value posted is 91 and the last 100. If the denominator is 0,
  // nothing is posted.
  const int denominator = files + listed / 5;
  for (int index = 0; index < listed && denominator > 0; ++index) {
    int progress = ((files + index / 5) * 100 + 100) / denominator;
    if (progress > 100) progress = 100;
    mediaprovider::postProgress(progress);
  }
}

}  // namespace zelio
