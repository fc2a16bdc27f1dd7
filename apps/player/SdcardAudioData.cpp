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
constexpr size_t kImagePrefixLength = 23;
constexpr const char* kCardNode = "/dev/block/mmcblk0p1";

bool exists(const std::string& devicePath) {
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
  ZLOGI("getSdcardpath(path)=%s", mRoot.c_str());
  if (mRoot.empty() || scanDir.compare(0, mRoot.size(), mRoot) != 0) return;
  isSdcard = true;
  if (!exists(dataPath)) {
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

void SdcardAudioData::closeDb() {
  mStatements.clear();
  if (db != nullptr) sqlite3_close_v2(db);
  db = nullptr;
}

bool SdcardAudioData::queryFile(CursorItem& item, const AudioFileInfo& info, const char* path) {
  if (db == nullptr) return false;
  CursorItem row;
  bool found = false;
  mediaprovider::run(
      db, "select * from music where md5 = ?", {info.md5},
      [&](int argc, char** values, char** names) {
        if (found) return;  // the first row
        found = true;
        for (int i = 0; i < argc; ++i) row.addItem(names[i], values[i]);
      },
      &mStatements);
  if (!found) return false;
  row.removeItem("_id");  // the library assigns its own id
  CString img;
  if (row.getValue("img_path", img) && img.getLen() > 0 && img.getString()[0] == '/' &&
      !exists(img.getString())) {
    ZLOGI("genExImgPath");
    const std::string thumb = img.getString();
    if (thumb.find(kCardImagePrefix) == std::string::npos || thumb.size() <= kImagePrefixLength) {
      return false;
    }
    const std::string ex = mRoot + "/.audio_data/album_img/" + thumb.substr(kImagePrefixLength);
    ZLOGI("ex=%s", ex.c_str());
    if (!exists(ex)) return false;
  }
  item = row;
  return true;
}

std::unordered_set<std::string> SdcardAudioData::knownFiles() {
  std::unordered_set<std::string> md5s;
  if (db == nullptr) return md5s;
  mediaprovider::run(db, "select md5 from music", {}, [&](int argc, char** values, char**) {
    if (argc > 0 && values[0] != nullptr) md5s.insert(values[0]);
  });
  return md5s;
}

void SdcardAudioData::insertCursor(const CursorItem& item) {
  if (db == nullptr) return;
  mediaprovider::insertItem(db, item, &mStatements);
  ++insertItemCount;
}

bool SdcardAudioData::checkAlbumImage(const CursorItem& item, const char* path) {
  CString img;
  item.getValue("img_path", img);
  ZLOGI("checkAlbumImage str=%s", img.getString() ? img.getString() : "(null)");
  const std::string backupDir = mRoot + "/.audio_data/album_img/";
  ZLOGI("sdcardPath=%s", backupDir.c_str());
  if (img.getLen() == 0 || img.getString()[0] != '/' || !exists(img.getString())) return false;
  const std::string thumb = img.getString();
  const std::string backup =
      backupDir + (thumb.size() > kImagePrefixLength ? thumb.substr(kImagePrefixLength) : "");
  if (exists(backup)) {
    ZLOGI("exist %s", backup.c_str());
  } else {
    ZLOGI("not exist %s", backup.c_str());
    imgBackArray.addString(backup.c_str());
    imgSrcArray.addString(thumb.c_str());
  }
  return true;
}

void SdcardAudioData::copyData(const char* path) {
  ZLOGI("isSdcard=%d;existBack=%d,insertItemCount=%d", isSdcard, existBack, insertItemCount);
  if (!isSdcard) return;
  if (!exists(kCardNode) || !exists(mRoot)) {
    ZLOGI("-------->sdcard eject,meidaprovider copydata stop.");
    return;
  }
  if (!existBack || insertItemCount > 0) {
    if (!exists(datadir)) {
      ZLOGI("cmd ###########mkdir %s", datadir.c_str());
      std::error_code error;
      std::filesystem::create_directory(rootPath(datadir), error);
      if (error) ZLOGE("mkdir %s failed: %s", datadir.c_str(), error.message().c_str());
    }
    copyFile(kWorkingCopy, dataPath);
  }
  const std::string backupDir = mRoot + "/.audio_data/album_img/";
  if (!exists(backupDir)) {
    ZLOGI("sdcardPath=====%s", backupDir.c_str());
    if (mkdir(rootPath(backupDir).c_str(), 0644) != 0) ZLOGE("sdcardPath");
  }
  const int listed = imgBackArray.getCount();
  const int files = scanFileNum;
  const int denominator = files + listed / 5;
  for (int index = 0; index < listed && denominator > 0; ++index) {
    int progress = ((files + index / 5) * 100 + 100) / denominator;
    if (progress > 100) progress = 100;
    mediaprovider::postProgress(progress);
  }
}

}  // namespace zelio
