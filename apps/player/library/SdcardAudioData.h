#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "party/CString.h"
#include "player/library/FolderLookup.h"
#include "player/library/mediaprovider.h"

namespace zelio {

class CursorItem;
struct AudioFileInfo;

// The copy of the library kept on a memory card (".audio_data/audio.db"), worked on as
// "/data/zelio-ex.db" during one folder-tree scan.
class SdcardAudioData {
 public:
  explicit SdcardAudioData(const char* path);
  ~SdcardAudioData();
  SdcardAudioData(const SdcardAudioData&) = delete;
  SdcardAudioData& operator=(const SdcardAudioData&) = delete;

  bool queryFile(CursorItem& item, const AudioFileInfo& info, const char* path);
  // queryFile's answer from the loaded copy, without building a row: ASK when the copy was
  // not loaded (or the file was added to it during this scan: ask queryFile), NONE when
  // queryFile would refuse, FOUND with the row's column names and values (texts owned by
  // this object; the first "_id" left out) when it would give that row.
  enum class Loaded { ASK, NONE, FOUND };
  Loaded loadedRow(const AudioFileInfo& info, std::vector<const char*>& keys,
                   std::vector<const char*>& values);
  // Reads every row of the working copy once (silently), so that queryFile answers from
  // memory instead of one query per file; the answers are the same.
  void loadRows();
  // Forgets what loadRows read: queryFile asks the copy again.
  void forgetRows();
  // The scanner's promise that nothing adds a file to the card's thumbnail backup folder
  // until copyData (the scan itself never does): a backup found missing is not looked for
  // again.
  void setBackupsFixed() { mBackupsFixed = true; }
  // The md5 of every file the working copy holds a row of (read once, silently).
  std::unordered_set<std::string> knownFiles();
  // Whether loadRows read the copy, and whether it read a row of this file.
  bool loaded() const { return mLoaded; }
  bool hasLoadedRow(const std::string& md5) const { return mRows.count(md5) != 0; }
  // Whether loadedRow answers for this file from the loaded copy (FOUND, or NONE for a row
  // whose thumbnail has gone) rather than ASK or NONE for a file the copy does not hold.
  bool givesLoadedRow(const std::string& md5) const {
    return db != nullptr && mLoaded && mInserted.count(md5) == 0 && mRows.count(md5) != 0;
  }
  void insertCursor(const CursorItem& item);
  bool checkAlbumImage(const CursorItem& item, const char* path);
  // The same for a row whose "img_path" is `img` (null when it has none).
  bool checkAlbumImage(const char* img);
  void setScanFileNum(int num) { scanFileNum = num; }
  // Thumbnails listed for backup so far, a thumbnail shared by many files once for each.
  int getBackupCount() const { return imgBackArray.getCount() + mRepeatedBackups; }
  void closeDb();
  void copyData(const char* path);

  // The card root of a path: up to the third '/', at most 16 characters, A-Z lowered.
  static std::string getSdcardpath(const char* path);

  sqlite3* db = nullptr;
  std::string dataPath;
  std::string datadir;
  std::string scanDir;
  CStringArray imgBackArray;
  CStringArray imgSrcArray;
  bool isSdcard = false;
  bool existBack = false;
  int insertItemCount = 0;
  int scanFileNum = 0;

 private:
  // One row of the working copy as loadRows read it: the column values, each followed by
  // a zero byte, and where each starts (-1 for NULL).
  struct StoredRow {
    std::string values;
    std::vector<int> offsets;
  };
  bool exists(std::string_view devicePath, bool cacheAbsent);
  bool rowUsable(const char* img);
  // Whether the card of the scan's start is still mounted on its root (the same block
  // device, whose node still exists): nothing is written into a bare mount point.
  bool stillMounted() const;
  // The working copy to the card as a whole: written beside it, then renamed over it.
  void writeBack();

  std::string mRoot;
  std::string mCardDevice;     // mounted on mRoot when the scan started, or empty
  StatementCache mStatements;  // the scanner thread's statements on the working copy
  // The rows added go in one transaction, committed by closeDb: the working copy is a
  // scratch file, replaced at the start of every card scan, so a scan that dies loses
  // nothing the card holds.
  bool mInTransaction = false;
  bool mIndexLater = false;  // the md5 index is made by closeDb
  bool mLoaded = false;
  std::vector<std::string> mColumns;  // of the loaded rows
  std::vector<const char*> mKeys;     // the keys of loadedRow: mColumns without the first _id
  std::vector<size_t> mKeyColumns;    // the column of each key
  int mImgKey = -1;                   // the key of the thumbnail, if any
  std::unordered_map<std::string, StoredRow> mRows;  // by md5, the first row of each
  std::unordered_set<std::string> mInserted;         // md5 added during this scan
  // Files looked for during this scan. A thumbnail or backup, once there, stays (nothing
  // removes one while a scan runs); a missing backup is remembered after setBackupsFixed.
  struct PathHash {
    using is_transparent = void;
    size_t operator()(std::string_view path) const { return std::hash<std::string_view>()(path); }
  };
  std::unordered_map<std::string, bool, PathHash, std::equal_to<>> mExists;
  std::string mBackupDir;    // the card's thumbnail backup folder, ending with '/'
  FolderLookup mThumbnails;  // the lookups of exists: backups, and everything else
  FolderLookup mBackups;
  std::string mBackupPath;  // checkAlbumImage's backup path, kept for its storage
  // The backup lists hold each thumbnail once (a folder's cover is listed for each of its
  // files, and a large card has tens of thousands): its later listings are only counted.
  std::unordered_set<std::string> mListedBackups;
  int mRepeatedBackups = 0;
  bool mBackupsFixed = false;
};

}  // namespace zelio
