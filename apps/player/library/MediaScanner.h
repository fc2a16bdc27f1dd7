#pragma once

#include <functional>
#include <string>
#include <unordered_set>

#include "player/library/mediaprovider.h"

namespace zelio {

class mediaprovider;
class FolderReader;

// The parameter of one scan request; belongs to the worker that serves it.
struct ScanInfo {
  mediaprovider* media;
  char path[255];  // a folder or volume, or "null" for both cards
};

// One audio file found by the folder walk.
struct AudioFileInfo {
  std::string path;
  std::string cover;  // picture chosen for its folder, or empty
  std::string md5;    // Environment::MD5 of path
  // False when the walk saw no CUE sheet of the file's name beside it, so none is looked for.
  bool sheetBeside = true;
};

// A scan of at least `files` files reads the card copy once instead of once per file
// (tests: compare both ways; 0 returns to the default).
void setCardCopyLoadedFrom(int files);

// A scan adding at least `files` files to a library that holds no more rows than that
// writes them without the lists' indexes and makes those at its end (tests: small cards
// take that way too; 0 returns to the default).
void setBulkScanFrom(int files);

// How long the analysis of one file may take before it is left out and the scan goes on
// without it (the reading thread is left to itself: a file on a failing card may never
// return). Tests may shorten it; 0 returns to the default.
constexpr int kAnalysisLimitMs = 10000;
void setAnalysisLimit(int milliseconds);
int analysisLimit();
// Tests: called with the file's path on the thread that analyses it, before it is opened
// (a fault that stalls the read). Null removes it.
void setAnalysisHook(std::function<void(const std::string& path)> hook);

// Kinds of file the scanner recognises by extension.
enum ScanFileType { SCAN_FILE_OTHER = 0, SCAN_FILE_AUDIO, SCAN_FILE_CUE, SCAN_FILE_PICTURE };
// The kind of `name` by its extension (the text after the last '.', when that '.' is not
// the first character and at most 4 characters follow; case of A-Z ignored).
ScanFileType scanFileType(const char* name);

// The walk's result: audio files that are not in the library yet. Capacity 100 on first
// use, doubled when full.
class AudioFileArray {
 public:
  explicit AudioFileArray(mediaprovider* media) : mMedia(media) {}
  ~AudioFileArray();
  AudioFileArray(const AudioFileArray&) = delete;
  AudioFileArray& operator=(const AudioFileArray&) = delete;

  // Walks the device folder `path` (and its subfolders when `recursion`).
  void listFile(const char* path, bool recursion);
  void add(AudioFileInfo info);
  const AudioFileInfo* get(int i) const { return i >= 0 && i < mLen ? &mList[i] : nullptr; }
  int getCount() const { return mLen; }

  AudioFileInfo* mList = nullptr;
  int mLen = 0;
  int mMax = 0;

 private:
  // The walk's next folder from `reader` and the folders below it; false when the scan
  // was stopped (the walk ends).
  bool walk(FolderReader& reader, bool recursion);
  // The md5 of every file from `first` on.
  void computeMd5s(int first);
  bool inLibrary(const std::string& md5);

  mediaprovider* mMedia;
  // A walk of a whole card reads the md5 of every library row at once instead of asking
  // once per file; no other thread adds rows while the scanner holds its lock.
  bool mHaveLibrary = false;
  std::unordered_set<std::string> mLibrary;
};

}  // namespace zelio
