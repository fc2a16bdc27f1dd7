/*
 * Keeps a database of a card's audio files on the card itself, so that a later scan can take rows
 * from it by the md5 of the path. The constructor copies the card's database to a working copy on
 * the device and opens that; queryFile looks rows up there, or in memory after loadRows.
 * insertCursor adds new rows in one transaction, and checkAlbumImage lists thumbnails that have no
 * backup on the card. closeDb makes a postponed index and commits, so it has to come before
 * copyData, which puts the working copy back on the card.
 */
#include "player/library/SdcardAudioData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "party/DeviceRoot.h"
#include "party/FaultPoint.h"
#include "party/Log.h"
#include "party/MountTable.h"
#include "player/library/MediaScanner.h"
#include "player/library/mediaprovider.h"

namespace zelio {
namespace {

constexpr const char* kWorkingCopy = "/data/zelio-ex.db";
// Thumbnail paths of the older card layout, whose file names are kept on the card.
constexpr const char* kCardImagePrefix = "/mnt/sdcard/.album_img";
// The 22 characters of the prefix and the slash after them: "/mnt/sdcard/.album_img/a.jpg" leaves
// "a.jpg".
constexpr size_t kImagePrefixLength = 23;
// The card copy being written: renamed over the copy once whole.
constexpr const char* kPartSuffix = ".part";

bool fileExists(const std::string& devicePath) {
  struct stat st {};
  return stat(rootPath(devicePath).c_str(), &st) == 0;
}

bool copyFile(const std::string& from, const std::string& to) {
  ZLOGI("cmd ###########copy %s %s", from.c_str(), to.c_str());
  std::error_code error;
  std::filesystem::copy_file(rootPath(from), rootPath(to),
                             std::filesystem::copy_options::overwrite_existing, error);
  ZLOGI("ret ##############=%d", error ? -1 : 0);
  if (error) ZLOGE("copy %s to %s failed: %s", from.c_str(), to.c_str(), error.message().c_str());
  return !error;
}

}  // namespace

// Cuts the path before its third slash, or at 16 characters if that comes first, and lower-cases A
// to Z: "/mnt/sdcard/Music" gives "/mnt/sdcard". Null gives an empty text.
std::string SdcardAudioData::getSdcardpath(const char* path) {
  std::string text = path != nullptr ? path : "";
  int slashes = 0;
  size_t end = text.size();
  for (size_t i = 0; i < text.size(); ++i) {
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
  mBackupDir = mRoot + "/.audio_data/album_img/";
  ZLOGI("getSdcardpath(path)=%s", mRoot.c_str());
  // isSdcard is set only past this check, and copyData does nothing without it. The comparison
  // heeds case, and mRoot is in lower case.
  if (mRoot.empty() || scanDir.compare(0, mRoot.size(), mRoot) != 0) return;
  isSdcard = true;
  mCardDevice = mountedDevice(mRoot);
  if (mCardDevice.empty()) {
    ZLOGE("%s is not mounted: its card copy is neither read nor written", mRoot.c_str());
  } else if (fileExists(dataPath + kPartSuffix)) {
    // A write-back that did not end (the player killed, the card pulled) left it.
    ZLOGI("removing the unfinished card copy %s%s", dataPath.c_str(), kPartSuffix);
    unlink(rootPath(dataPath + kPartSuffix).c_str());
  }
  if (mCardDevice.empty() || !fileExists(dataPath)) {
    // The working copy has one fixed path for every card, so a file left from an earlier scan
    // would pass its rows off as this card's.
    unlink(rootPath(kWorkingCopy).c_str());
    existBack = false;
  } else {
    copyFile(dataPath, kWorkingCopy);
    existBack = true;
  }
  const std::string host = rootPath(kWorkingCopy);
  // Only the scanner thread uses the working copy: no lock around each call.
  if (sqlite3_open_v2(host.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    ZLOGE("sqlite3_open error %s: %s", kWorkingCopy, db ? sqlite3_errmsg(db) : "");
    // SQLite may hand out a connection even when opening fails, and it has to be closed as well;
    // closing null does nothing.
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
  // A copy made anew takes every row of the scan: its md5 index is made once, by closeDb,
  // instead of taking a random page of a growing index on every insert.
  mIndexLater = !existBack;
  if (!mIndexLater) mediaprovider::run(db, mediaprovider::kCreateMd5Index, {}, nullptr);
}

SdcardAudioData::~SdcardAudioData() {
  closeDb();
  ZLOGI("---~SdcardAudioData()--");
}

// May be called before the destructor, which calls it again: the flags are reset and db is null by
// then, so the second call finds nothing to commit or close.
void SdcardAudioData::closeDb() {
  mThumbnails.reset();
  mBackups.reset();
  if (mIndexLater && db != nullptr) {
    // Made before the COMMIT, so that an open transaction writes the rows and their index
    // together.
    mediaprovider::run(db, mediaprovider::kCreateMd5Index, {}, nullptr);
    mIndexLater = false;
  }
  if (mInTransaction && mediaprovider::run(db, "COMMIT", {}, nullptr) != SQLITE_OK) {
    ZLOGE("the card copy's %d new rows not committed", insertItemCount);
  }
  mInTransaction = false;
  // Cached statements go before their connection, because sqlite3_close_v2 keeps a connection
  // alive until its last statement is finalized.
  mStatements.clear();
  if (db != nullptr) sqlite3_close_v2(db);
  db = nullptr;
}

// A file found once is taken as present for the life of this object. Absence is remembered only on
// the caller's word, since a thumbnail missing now may be written later in the scan.
bool SdcardAudioData::exists(std::string_view devicePath, bool cacheAbsent) {
  const auto found = mExists.find(devicePath);
  if (found != mExists.end()) return found->second;
  const bool backup = devicePath.compare(0, mBackupDir.size(), mBackupDir) == 0;
  const bool there = (backup ? mBackups : mThumbnails).exists(devicePath);
  if (there || cacheAbsent) mExists.emplace(devicePath, there);
  return there;
}

// Whether a row with this thumbnail path may be taken: its thumbnail is there, or it is
// one of the older card layout whose file the card's backup folder still has.
bool SdcardAudioData::rowUsable(const char* img) {
  // A null, empty or relative path names no thumbnail to check, so the row is accepted as it is.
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

// NONE settles that there is no usable row, while ASK sends queryFile to the database. The
// pointers handed out lead into mRows and mColumns and hold only until forgetRows.
SdcardAudioData::Loaded SdcardAudioData::loadedRow(const AudioFileInfo& info,
                                                   std::vector<const char*>& keys,
                                                   std::vector<const char*>& values) {
  if (db == nullptr) return Loaded::NONE;
  // Rows inserted after loading are in the database but not in mRows, so a plain miss would
  // wrongly report them as unknown.
  if (!mLoaded || mInserted.count(info.md5) != 0) return Loaded::ASK;
  const auto found = mRows.find(info.md5);
  if (found == mRows.end()) return Loaded::NONE;
  const StoredRow& stored = found->second;
  keys = mKeys;
  values.resize(mKeys.size());
  for (size_t k = 0; k < mKeys.size(); ++k) {
    const int at = stored.offsets[mKeyColumns[k]];
    values[k] = at < 0 ? nullptr : stored.values.c_str() + at;
  }
  const char* img = mImgKey < 0 ? nullptr : values[static_cast<size_t>(mImgKey)];
  if (img != nullptr && img[0] != '\0' && !rowUsable(img)) return Loaded::NONE;
  return Loaded::FOUND;
}

// Leaves `item` as it was when it returns false, so the caller can go on filling it from the file
// itself.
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
        // Several rows may carry the same md5. Taking the first matches loadRows, which also keeps
        // only the first row it reads for a file.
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

void SdcardAudioData::loadRows() {
  if (db == nullptr || mLoaded) return;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "select * from music", -1, &statement, nullptr) != SQLITE_OK) {
    mediaprovider::logFailure(db, "select * from music");
    sqlite3_finalize(statement);
    mLoaded = true;  // as a copy without rows
    return;
  }
  const int columns = sqlite3_column_count(statement);
  int md5 = -1;
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    if (mColumns.empty()) {  // the names after the first step, as the statement stands
      for (int i = 0; i < columns; ++i) mColumns.emplace_back(sqlite3_column_name(statement, i));
      for (int i = 0; i < columns && md5 < 0; ++i) {
        if (mColumns[static_cast<size_t>(i)] == "md5") md5 = i;
      }
      // The row as the scanner inserts it: every column but the first "_id" (the library
      // assigns its own id), the first "img_path" being the thumbnail.
      bool haveId = false;
      for (int i = 0; i < columns; ++i) {
        const std::string& name = mColumns[static_cast<size_t>(i)];
        if (!haveId && name == "_id") {
          haveId = true;
          continue;
        }
        // An index into mKeys, not a column number: columns _id, name, md5, img_path give the keys
        // name, md5, img_path, the key columns 1, 2, 3 and mImgKey 2.
        if (mImgKey < 0 && name == "img_path") mImgKey = static_cast<int>(mKeys.size());
        // Points into mColumns, which is complete by now. Adding a name later could move the
        // strings and leave these pointers dangling.
        mKeys.push_back(name.c_str());
        mKeyColumns.push_back(static_cast<size_t>(i));
      }
    }
    // Without an md5 column no row can be matched to a file, so the copy counts as loaded and
    // empty.
    if (md5 < 0) break;
    const char* key = reinterpret_cast<const char*>(sqlite3_column_text(statement, md5));
    if (key == nullptr) continue;
    const auto [entry, added] = mRows.try_emplace(key);
    if (!added) continue;  // the first row of each file
    StoredRow& row = entry->second;
    row.offsets.resize(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
      if (text == nullptr) {
        row.offsets[static_cast<size_t>(i)] = -1;
        continue;
      }
      // Offsets, because the text may move while it grows. The values "ab", NULL, "c" are stored
      // as ab, a zero byte, c, a zero byte, with the offsets 0, -1 and 3.
      row.offsets[static_cast<size_t>(i)] = static_cast<int>(row.values.size());
      // The size is asked for after sqlite3_column_text, which may convert the value; only then is
      // it the byte count of that text.
      row.values.append(text, static_cast<size_t>(sqlite3_column_bytes(statement, i)));
      row.values += '\0';
    }
  }
  // SQLITE_ROW here means the loop was left early for want of an md5 column, which is no read
  // error.
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) mediaprovider::logFailure(db, "select * from music");
  sqlite3_finalize(statement);
  mLoaded = true;
}

// Sends queryFile back to the database. mKeys has to be emptied together with mColumns, whose
// strings it points into.
void SdcardAudioData::forgetRows() {
  mLoaded = false;
  mRows.clear();
  mColumns.clear();
  mKeys.clear();
  mKeyColumns.clear();
  mImgKey = -1;
}

// After loadRows the set comes from memory and so leaves out files inserted since; without it the
// database is asked and they are included.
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
  if (!mInTransaction) {
    // Opened by the first insert and ended by closeDb, which spares a commit for each row. If
    // BEGIN fails, the row is still inserted on its own and the next insert tries again.
    mInTransaction = mediaprovider::run(db, "BEGIN", {}, nullptr, &mStatements) == SQLITE_OK;
  }
  mediaprovider::insertItem(db, item, &mStatements);
  // A count above 0 makes copyData write the working copy back even when the card already had one.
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

// The result says only whether the thumbnail itself exists. A missing backup does not change it;
// that thumbnail is just listed.
bool SdcardAudioData::checkAlbumImage(const char* img) {
  ZLOGI("checkAlbumImage str=%s", img != nullptr ? img : "(null)");
  ZLOGI("sdcardPath=%s", mBackupDir.c_str());
  if (img == nullptr || img[0] != '/' || !exists(img, false)) return false;
  std::string& backup = mBackupPath;  // the backup folder and the thumbnail's name
  backup.assign(mBackupDir);
  if (strlen(img) > kImagePrefixLength) backup.append(img + kImagePrefixLength);
  if (exists(backup, mBackupsFixed)) {
    ZLOGI("exist %s", backup.c_str());
  } else {
    ZLOGI("not exist %s", backup.c_str());
    // Tracks of one album can share a thumbnail, so each backup path is listed once. The two
    // arrays are filled in step: the same index gives a backup path and its source.
    if (mListedBackups.insert(backup).second) {
      imgBackArray.addString(backup.c_str());
      imgSrcArray.addString(img);
    } else {
      ++mRepeatedBackups;
    }
  }
  return true;
}

bool SdcardAudioData::stillMounted() const {
  // Comparing with the device seen by the constructor also catches another device mounted at the
  // same root in the meantime, which must not receive this card's data.
  return !mCardDevice.empty() && fileExists(mCardDevice) && mountedDevice(mRoot) == mCardDevice;
}

// Writes beside the old copy and renames at the end, so that an interrupted write leaves the
// earlier audio.db whole.
void SdcardAudioData::writeBack() {
  const std::string part = dataPath + kPartSuffix;
  if (!copyFile(kWorkingCopy, part)) {
    unlink(rootPath(part).c_str());
    return;
  }
  const int fd = open(rootPath(part).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);  // whole on the card before it replaces the copy
    close(fd);
  }
  // The card may have gone while the copy was written.
  faultPoint("card copy");
  // The path may lead to another card or to none by now, so neither rename nor unlink is tried.
  // The constructor removes a leftover part when the card is scanned again.
  if (!stillMounted()) {
    ZLOGI("-------->sdcard eject,meidaprovider copydata stop.");
    return;
  }
  if (rename(rootPath(part).c_str(), rootPath(dataPath).c_str()) != 0) {
    ZLOGE("rename %s to %s failed: %s", part.c_str(), dataPath.c_str(), strerror(errno));
    unlink(rootPath(part).c_str());
  }
}

void SdcardAudioData::copyData(const char* path) {
  ZLOGI("isSdcard=%d;existBack=%d,insertItemCount=%d", isSdcard, existBack, insertItemCount);
  if (!isSdcard) return;
  if (!stillMounted()) {
    ZLOGI("-------->sdcard eject,meidaprovider copydata stop.");
    return;
  }
  // A card without a copy gets one even if no row was added; an existing one is rewritten only for
  // new rows, which spares the card a needless write.
  if (!existBack || insertItemCount > 0) {
    if (!fileExists(datadir)) {
      ZLOGI("cmd ###########mkdir %s", datadir.c_str());
      std::error_code error;
      std::filesystem::create_directory(rootPath(datadir), error);
      if (error) ZLOGE("mkdir %s failed: %s", datadir.c_str(), error.message().c_str());
    }
    writeBack();
  }
  const std::string backupDir = mRoot + "/.audio_data/album_img/";
  if (!fileExists(backupDir) && stillMounted()) {
    ZLOGI("sdcardPath=====%s", backupDir.c_str());
    if (mkdir(rootPath(backupDir).c_str(), 0644) != 0) ZLOGE("sdcardPath");
  }
  const int listed = getBackupCount();
  const int files = scanFileNum;
  // Five listed thumbnails weigh as much as one scanned file. With 100 files and 50 thumbnails the
  // divisor is 110, and progress runs from 10100 / 110 = 91 to 11000 / 110 = 100. No files and
  // fewer than five thumbnails give 0, which the loop condition keeps from being divided by.
  const int denominator = files + listed / 5;
  for (int index = 0; index < listed && denominator > 0; ++index) {
    int progress = ((files + index / 5) * 100 + 100) / denominator;
    // Few files can overshoot: 1 file and 9 thumbnails give a divisor of 2, and index 5 comes to
    // 300 / 2 = 150.
    if (progress > 100) progress = 100;
    mediaprovider::postProgress(progress);
  }
}

}  // namespace zelio
