#pragma once

#include <sqlite3.h>

#include <string>
#include <unordered_set>

#include "party/CString.h"
#include "player/mediaprovider.h"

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
  // The md5 of every file the working copy holds a row of (read once, silently).
  std::unordered_set<std::string> knownFiles();
  void insertCursor(const CursorItem& item);
  bool checkAlbumImage(const CursorItem& item, const char* path);
  void setScanFileNum(int num) { scanFileNum = num; }
  int getBackupCount() const { return imgBackArray.getCount(); }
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
  std::string mRoot;
  StatementCache mStatements;  // the scanner thread's statements on the working copy
};

}  // namespace zelio
