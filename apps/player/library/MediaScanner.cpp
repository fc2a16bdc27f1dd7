#include "player/library/MediaScanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "party/DeviceRoot.h"
#include "party/Log.h"
#include "party/Memory.h"
#include "party/MessageQueue.h"
#include "party/Time.h"
#include "player/Protocol.h"
#include "player/library/AudioId3.h"
#include "player/library/BitmapFactory.h"
#include "player/library/FolderReader.h"
#include "player/library/LibraryQueries.h"
#include "player/library/PathChecks.h"
#include "player/library/PathHook.h"
#include "player/library/ScanPool.h"
#include "player/library/SdcardAudioData.h"

namespace zelio {
namespace {

constexpr const char* kAlbumImageDir = "/data/.album_img/";
constexpr int kThumbnailSize = 100;
constexpr int kTagBuffer = 1024;
// How many files per worker the workers may read ahead of the row being written.
constexpr int kScanWindow = 4;
// Paths hashed by a worker at a time when the walk found many files.
constexpr int kMd5Chunk = 512;
// From this many files on, a scan into a library holding no more rows than it adds writes
// its rows without the lists' indexes and makes them at its end.
constexpr int kBulkFiles = 1000;
std::atomic<int> gBulkFiles{kBulkFiles};
// From this many files on, a scan reads the whole card copy at once.
constexpr int kLoadCardCopyFiles = 64;
std::atomic<int> gLoadCardCopyFiles{kLoadCardCopyFiles};
std::atomic<int> gAnalysisLimitMs{kAnalysisLimitMs};

PathHook& analysisHook() {
  static PathHook instance;
  return instance;
}

void logLeftOut(const std::string& path) {
  ZLOGE("analysis of %s did not return within %d ms: left out", path.c_str(), analysisLimit());
}

struct Hooks {
  std::mutex mutex;
  std::function<View*()> playingView;
  std::function<View*()> scannerView;
  std::function<int(const char*)> wakeLock;
  std::function<int(const char*)> wakeUnlock;
};

Hooks& hooks() {
  static Hooks instance;
  return instance;
}

View* targetOf(std::function<View*()> Hooks::*which) {
  std::lock_guard<std::mutex> lock(hooks().mutex);
  const auto& fn = hooks().*which;
  return fn ? fn() : nullptr;
}

// Writes the lock name, terminating zero included, into a kernel wake-lock file.
int writeWakeFile(const char* file, const char* name) {
  FILE* f = fopen(rootPath(file).c_str(), "w");
  if (f == nullptr) {
    ZLOGE("Can't %s", file);
    return -1;
  }
  fwrite(name, 1, strlen(name) + 1, f);
  fclose(f);
  return 0;
}

int callWakeLock(bool lock, const char* name) {
  std::function<int(const char*)> fn;
  {
    std::lock_guard<std::mutex> guard(hooks().mutex);
    fn = lock ? hooks().wakeLock : hooks().wakeUnlock;
  }
  if (fn) return fn(name);
  return writeWakeFile(lock ? "/sys/power/wake_lock" : "/sys/power/wake_unlock", name);
}

struct Workers {
  std::mutex mutex;
  std::condition_variable idle;
  int running = 0;
  std::string volume;  // the running volume scan's path
};

Workers& workers() {
  static Workers instance;
  return instance;
}

bool exists(const std::string& devicePath) {
  struct stat st {};
  return stat(rootPath(devicePath).c_str(), &st) == 0;
}

std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string withBackquotes(std::string text) {
  mediaprovider::slqCheck(text.data());
  return text;
}

std::string md5Of(const std::string& text) {
  char out[33];
  Environment::MD5(text.c_str(), out);
  return out;
}

std::string fileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name of the folder holding `path`; empty for a file directly in a card's top
// folder ("/mnt/firstsd/a.mp3": the card root is the text up to the third '/') or above.
std::string folderNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "";
  const size_t before = path.rfind('/', slash - 1);
  if (before == std::string::npos || before == 0) return "";
  const size_t parent = path.rfind('/', before - 1);
  if (parent == std::string::npos || parent == 0) return "";  // a card's top folder
  return path.substr(before + 1, slash - before - 1);
}

std::string thumbnailOf(const std::string& md5) { return kAlbumImageDir + md5; }

// The value of the first "img_path" of a row given as texts, or null.
const char* imgOf(const std::vector<const char*>& keys, const std::vector<const char*>& values) {
  for (size_t i = 0; i < keys.size(); ++i) {
    if (strcmp(keys[i], "img_path") == 0) return values[i];
  }
  return nullptr;
}

// The device path an M3U entry names, looked up by the end of the stored path. Windows
// back-slashes are separators; an entry relative to the playlist's folder (`base`, ending
// with '/') is resolved against it, "." and ".." included; a drive letter is dropped, so
// the rest of the path is matched wherever the card holds it.
std::string playlistEntryPath(const std::string& base, std::string entry) {
  for (char& c : entry) {
    if (c == '\\') c = '/';
  }
  const bool drive = entry.size() >= 3 && isalpha(static_cast<unsigned char>(entry[0])) != 0 &&
                     entry[1] == ':' && entry[2] == '/';
  if (drive) return entry.substr(2);
  if (entry[0] != '/') entry = base + entry;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= entry.size()) {
    size_t end = entry.find('/', start);
    if (end == std::string::npos) end = entry.size();
    const std::string part = entry.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string path;
  for (const std::string& part : parts) path += "/" + part;
  return path;
}

// ---- the saved-playlist operations used by the playlist import ----

PlaylistBridge builtInBridge() {
  PlaylistBridge b;
  b.createTable = LibraryQueries::createPlaylistTables;
  b.newPlaylist = [](mediaprovider& media, const std::string& name) {
    ZLOGI("name=%s", name.c_str());
    if (LibraryQueries::playlistIdByName(media, name) >= 0) return;
    LibraryQueries::insertPlaylist(media, name);
  };
  b.queryPlaylistId = LibraryQueries::playlistIdByName;
  b.queryMusicMd5 = [](mediaprovider& media, const std::string& path) {
    ArrayMediaInfo array;
    LibraryQueries::read(media, LibraryQueries::tracksByPathSuffix(path), array);
    ZLOGI("array.getCount()=%d", array.getCount());
    const mediainfo* first = array.getMediaInfo(0);
    return std::string(first != nullptr && first->md5 != nullptr ? first->md5 : "");
  };
  b.isMember = [](mediaprovider& media, int playlistId, const std::string& md5) {
    ArrayMediaInfo array;
    return LibraryQueries::read(media, LibraryQueries::playlistMember(playlistId, md5), array) > 0;
  };
  b.insertToPlaylist = [](mediaprovider& media, int playlistId, const std::string& md5) {
    LibraryQueries::insertPlaylistMember(media, playlistId, md5);
  };
  return b;
}

}  // namespace

// A folder picture decoded to thumbnail size ahead of the scanner thread, with the lines
// the decoding logged.
struct CoverDecode {
  bool ready = false;
  std::vector<CapturedLog> log;
  MSkBitmap bitmap;
};

// Folder pictures decoded by the analysis workers: the first worker to meet a folder
// picture whose thumbnail is missing decodes it; the scanner thread takes the result
// when it writes that thumbnail. Entries go once their thumbnail is written.
class CoverCache {
 public:
  // A worker's part: decodes `cover` unless some worker already did or does.
  void prepare(const std::string& cover) {
    std::shared_ptr<CoverDecode> entry;
    {
      std::lock_guard<std::mutex> lock(mMutex);
      auto& slot = mEntries[cover];
      if (slot) return;
      slot = entry = std::make_shared<CoverDecode>();
    }
    {
      LogDiversion diversion(entry->log);
      BitmapFactory::decodeFile(entry->bitmap, cover.c_str(), kThumbnailSize, kThumbnailSize);
    }
    std::lock_guard<std::mutex> lock(mMutex);
    entry->ready = true;
    mReady.notify_all();
  }
  // The scanner thread's part: the decoded picture (waiting while a worker decodes it, at
  // most the analysis time limit), or null when no worker took it on; `stuck` tells that
  // the worker did not finish in time (the picture is then left out).
  std::shared_ptr<const CoverDecode> take(const std::string& cover, bool& stuck) {
    stuck = false;
    std::unique_lock<std::mutex> lock(mMutex);
    const auto found = mEntries.find(cover);
    if (found == mEntries.end()) return nullptr;
    std::shared_ptr<CoverDecode> entry = found->second;
    if (!mReady.wait_for(lock, std::chrono::milliseconds(analysisLimit()),
                         [&] { return entry->ready; })) {
      stuck = true;
      return nullptr;
    }
    return entry;
  }
  void forget(const std::string& cover) {
    std::lock_guard<std::mutex> lock(mMutex);
    mEntries.erase(cover);
  }

 private:
  std::mutex mMutex;
  std::condition_variable mReady;
  std::map<std::string, std::shared_ptr<CoverDecode>> mEntries;
};

void setAnalysisLimit(int milliseconds) {
  gAnalysisLimitMs.store(milliseconds > 0 ? milliseconds : kAnalysisLimitMs);
}

int analysisLimit() { return gAnalysisLimitMs.load(); }

void setAnalysisHook(std::function<void(const std::string& path)> hook) {
  analysisHook().set(std::move(hook));
}

void setCardCopyLoadedFrom(int files) {
  gLoadCardCopyFiles.store(files > 0 ? files : kLoadCardCopyFiles);
}

void setBulkScanFrom(int files) { gBulkFiles.store(files > 0 ? files : kBulkFiles); }

// ---- file kinds ----

ScanFileType scanFileType(const char* name) {
  if (name == nullptr) return SCAN_FILE_OTHER;
  const char* dot = strrchr(name, '.');
  if (dot == nullptr || dot == name) return SCAN_FILE_OTHER;
  const std::string ext = lowerAscii(dot + 1);
  if (ext.empty() || ext.size() > 4) return SCAN_FILE_OTHER;
  static const char* const kAudio[] = {"mp3", "wav",  "flac", "aac", "ogg", "ape", "m4a", "wma",
                                       "aif", "aiff", "dsf",  "dff", "wv",  "au",  "opus"};
  for (const char* audio : kAudio) {
    if (ext == audio) return SCAN_FILE_AUDIO;
  }
  if (ext == "cue") return SCAN_FILE_CUE;
  if (ext == "jpg" || ext == "png" || ext == "bmp") return SCAN_FILE_PICTURE;
  return SCAN_FILE_OTHER;
}

// ---- the folder walk ----

AudioFileArray::~AudioFileArray() { delete[] mList; }

void AudioFileArray::add(AudioFileInfo info) {
  if (mLen == mMax) {
    const int capacity = mMax == 0 ? 100 : mMax * 2;
    auto* grown = new AudioFileInfo[capacity];
    for (int i = 0; i < mLen; ++i) grown[i] = std::move(mList[i]);
    delete[] mList;
    mList = grown;
    mMax = capacity;
  }
  mList[mLen++] = std::move(info);
}

void AudioFileArray::listFile(const char* path, bool recursion) {
  if (path == nullptr) return;
  if (recursion && !mHaveLibrary) {
    mHaveLibrary = true;
    mLibrary = mMedia->libraryMd5s();
  }
  const int first = mLen;
  {
    FolderReader reader(path, recursion, analysisLimit());
    walk(reader, recursion);
  }
  computeMd5s(first);
  int kept = first;
  for (int i = first; i < mLen; ++i) {
    if (inLibrary(mList[i].md5)) continue;  // a known file is not scanned again
    if (kept != i) mList[kept] = std::move(mList[i]);
    ++kept;
  }
  for (int i = kept; i < mLen; ++i) mList[i] = AudioFileInfo{};
  mLen = kept;
}

void AudioFileArray::computeMd5s(int first) {
  const int files = mLen - first;
  const int chunks = (files + kMd5Chunk - 1) / kMd5Chunk;
  auto chunk = [&](int index) {
    const int end = std::min(mLen, first + (index + 1) * kMd5Chunk);
    for (int i = first + index * kMd5Chunk; i < end; ++i) mList[i].md5 = md5Of(mList[i].path);
  };
  const int workers = std::min(scanWorkerCount(), chunks);
  if (workers < 2) {
    for (int index = 0; index < chunks; ++index) chunk(index);
    return;
  }
  // A card of many files: the workers hash chunks of paths ahead of this thread.
  ScanPool pool(workers, chunks, 2 * workers, chunk);
  for (int index = 0; index < chunks; ++index) {
    if (!pool.take(index)) chunk(index);
  }
}

bool AudioFileArray::inLibrary(const std::string& md5) {
  return mHaveLibrary ? mLibrary.count(md5) != 0 : mMedia->isInLibrary(md5);
}

bool AudioFileArray::walk(FolderReader& reader, bool recursion) {
  static const std::atomic<bool> kNever{false};
  FolderListing listing;
  switch (reader.next(listing, mMedia != nullptr ? mMedia->scannerStop : kNever)) {
    case FolderReader::Result::LISTED:
      break;
    case FolderReader::Result::TIMED_OUT:
      ZLOGE("listing of %s did not return within %d ms: left out", listing.path.c_str(),
            analysisLimit());
      return true;
    case FolderReader::Result::STOPPED:
      return false;
  }
  const char* path = listing.path.c_str();
  if (!listing.opened) {
    ZLOGE("listFile: cannot open %s", path);
    return true;
  }
  std::vector<AudioFileInfo> audio;
  std::vector<std::string> pictures;
  std::unordered_set<std::string> sheets;  // names of the entries that end with ".cue"
  for (const FolderEntry& entry : listing.entries) {
    const char* name = entry.name.c_str();
    const std::string full = listing.path + "/" + name;
    if (entry.kind == FolderEntry::LINKED_FOLDER) {
      // A linked folder may lead back up the tree; it is not followed.
      ZLOGI("listFile: linked folder %s skipped", full.c_str());
      continue;
    }
    if (entry.kind == FolderEntry::FOLDER) {
      // The reader lists the same subfolders, in this order.
      if (name[0] == '.' || !recursion) continue;
      if (!walk(reader, recursion)) return false;
      continue;
    }
    if (entry.kind != FolderEntry::FILE) {
      // A FIFO, socket or device named like a track would block whoever opens it.
      if (name[0] != '.' && scanFileType(name) != SCAN_FILE_OTHER) {
        ZLOGE("listFile: %s is not a regular file, skipped", full.c_str());
      }
      continue;
    }
    const size_t length = strlen(name);
    if (length >= 4 && memcmp(name + length - 4, ".cue", 4) == 0) sheets.emplace(name, length);
    if (name[0] == '.') continue;
    switch (scanFileType(name)) {
      case SCAN_FILE_AUDIO:
        audio.push_back(AudioFileInfo{full, {}, {}});  // its md5 is computed after the walk
        break;
      case SCAN_FILE_PICTURE:
        pictures.push_back(full);
        break;
      default:
        break;  // CUE sheets are found beside their audio file later
    }
  }
  const std::string cover = pictures.empty() ? std::string() : pictures.back();
  std::string sheet;
  for (AudioFileInfo& file : audio) {
    file.cover = cover;
    // The sheet the CUE step looks for: the file's name with "cue" after its last '.'.
    const size_t slash = file.path.rfind('/');
    const size_t dot = file.path.rfind('.');
    if (dot == std::string::npos || dot < slash) {
      file.sheetBeside = true;
    } else if (sheets.empty()) {
      file.sheetBeside = false;
    } else {
      sheet.assign(file.path, slash + 1, dot - slash);
      sheet += "cue";
      file.sheetBeside = sheets.count(sheet) != 0;
    }
    add(std::move(file));
  }
  return true;
}

// ---- hooks ----

void mediaprovider::setNotifyTargets(std::function<View*()> playingView,
                                     std::function<View*()> scannerView) {
  std::lock_guard<std::mutex> lock(hooks().mutex);
  hooks().playingView = std::move(playingView);
  hooks().scannerView = std::move(scannerView);
}

void mediaprovider::setWakeLockHandlers(std::function<int(const char*)> lock,
                                        std::function<int(const char*)> unlock) {
  std::lock_guard<std::mutex> guard(hooks().mutex);
  hooks().wakeLock = std::move(lock);
  hooks().wakeUnlock = std::move(unlock);
}

PlaylistBridge& mediaprovider::bridge() {
  static PlaylistBridge instance = builtInBridge();
  return instance;
}

void mediaprovider::setPlaylistBridge(const PlaylistBridge& replacement) { bridge() = replacement; }

void mediaprovider::postProgress(int percent) {
  ZLOGI("progress = %d", percent);
  // Only the newest value counts: one still waiting in the queue is replaced, never queued
  // behind (a large card lists thousands of thumbnails, each a post).
  gMessageQueue.replaceOrPost(targetOf(&Hooks::scannerView), VM_NOTIFY, kNotifyScanProgress,
                              static_cast<uint32_t>(percent));
}

// ---- requests and workers ----

void mediaprovider::startWorker(const char* path, ThreadRoutine routine) {
  auto* info = new ScanInfo{this, {}};
  snprintf(info->path, sizeof info->path, "%s", path != nullptr ? path : "null");
  {
    std::lock_guard<std::mutex> lock(workers().mutex);
    ++workers().running;
  }
  Thread worker;
  const pthread_t id = worker.create(routine, info);
  if (id == static_cast<pthread_t>(-1)) {  // the thread could not be started
    ZLOGE("scanner thread not started");
    delete info;
    workerDone();
    return;
  }
  mScannerThread = worker;  // the last worker started
  pthread_detach(id);       // workers are never joined
}

void mediaprovider::workerDone() {
  bool last = false;
  {
    std::lock_guard<std::mutex> lock(workers().mutex);
    last = --workers().running == 0;
    workers().idle.notify_all();
  }
  // The scan's threads (the walk, the read-ahead, the tag reader) leave what they freed in
  // their malloc arenas: tens of MB after a large card, kept for nothing once it is done.
  if (last) releaseFreedMemory();
}

void mediaprovider::waitForScanners() {
  std::unique_lock<std::mutex> lock(workers().mutex);
  workers().idle.wait(lock, [] { return workers().running == 0; });
}

int mediaprovider::externVolumeScanner(const char* path) {
  startWorker(path, VolumeScannerRunnig);
  return 0;
}

int mediaprovider::externFileScanner(const char* path) {
  startWorker(path, FileScannerRunnig);
  return 0;
}

void mediaprovider::stopMediaScanner() {
  ZLOGI("stopMediaScanner");
  scannerStop = true;
}

void mediaprovider::setM3uFile(const char* path) {
  free(mM3uFile);
  mM3uFile = path != nullptr ? strdup(path) : nullptr;
}

void mediaprovider::sendMsgStart() {
  ZLOGI("sendMsgStart:show MediaScannerView");
  scanTime = Time::getMillisecond();
  if (!isWakeLock && callWakeLock(true, "mediascanner") == 0) isWakeLock = true;
  gMessageQueue.post(targetOf(&Hooks::playingView), VM_NOTIFY, kNotifyScanStart, 0);
}

void mediaprovider::sendMsgEnd() {
  ZLOGI("sendMsgEnd:dismissView MediaScannerView,Time:%dms",
        static_cast<int>(Time::getMillisecond() - scanTime));
  if (mM3uFile != nullptr) {
    ReadDataFromFileLBLIntoChar(mM3uFile);
    free(mM3uFile);
    mM3uFile = nullptr;
  }
  if (isWakeLock && callWakeLock(false, "mediascanner") == 0) isWakeLock = false;
  gMessageQueue.post(targetOf(&Hooks::playingView), VM_NOTIFY, kNotifyScanEnd, 0);
}

std::string mediaprovider::volumeInScan() const {
  std::lock_guard<std::mutex> lock(workers().mutex);
  return workers().volume;
}

unsigned int mediaprovider::VolumeScannerRunnig(void* parameter) {
  std::unique_ptr<ScanInfo> info(static_cast<ScanInfo*>(parameter));
  mediaprovider* media = info->media;
  {
    std::lock_guard<std::mutex> lock(workers().mutex);
    workers().volume = info->path;
  }
  media->scanCanStop = true;
  media->sendMsgStart();
  if (strcmp(info->path, "null") != 0) {
    media->deleteMusicOnDir(info->path);
    media->mediascanner(info->path, true);
  } else {
    ZLOGI("VolumeScannerRunnig");
    if (media->mM3uFile == nullptr) media->clearCacheFile();
    media->mediascanner("/mnt/firstsd", true);
    media->mediascanner("/mnt/external_sd", true);
  }
  media->sendMsgEnd();
  {
    std::lock_guard<std::mutex> lock(workers().mutex);
    if (workers().volume == info->path) workers().volume.clear();
  }
  media->scanCanStop = false;
  media->workerDone();
  return 0;
}

unsigned int mediaprovider::FileScannerRunnig(void* parameter) {
  std::unique_ptr<ScanInfo> info(static_cast<ScanInfo*>(parameter));
  mediaprovider* media = info->media;
  media->sendMsgStart();
  media->mediascanner(info->path, false);
  media->sendMsgEnd();
  media->workerDone();
  return 0;
}

// ---- one folder tree ----

// What reading a file found, before anything is written: its row without the thumbnail
// columns and, when its embedded picture has no thumbnail file yet, that picture decoded.
struct FileAnalysis {
  CursorItem row;
  bool embedded = false;         // a usable embedded picture
  bool thumbnailExists = false;  // its thumbnail file was there already
  MSkBitmap picture;             // the embedded picture at thumbnail size
  bool diverted = false;         // the lines below are still to be written
  std::vector<CapturedLog> log;
};

// The files a scan reads ahead on its analysis workers, owned with the workers: one stuck
// in a file is left to itself and may outlive the scan.
struct ReadAhead {
  std::vector<AudioFileInfo> files;  // slot k is the k-th file to read
  std::vector<std::unique_ptr<FileAnalysis>> prepared;
  CoverCache covers;
  int times = 0;
};

// One folder-tree scan of mediascanner, in its phases: the walk with the card copy, the
// read-ahead of the files the copy cannot give, one row per file in the walk's order, and
// the end with the card copy's write-back. The scanner thread's alone, under mMutex.
class FolderScan {
 public:
  FolderScan(mediaprovider& media, const char* path, bool recursion)
      : mMedia(media), mPath(path), mRecursion(recursion), mCard(path), mFiles(&media) {}

  void run() {
    ZLOGI("path=%s##############", mPath);
    mMedia.scannerStop = false;
    walk();
    startReadAhead();
    startChecks();
    openWriter();
    for (int i = 0; i < mCount; ++i) {
      storeFile(i);
      const int progress = (i + 1) * 100 / (mCount + mCard.getBackupCount() / 5);
      if (progress > mLastProgress) {
        mLastProgress = progress;
        mediaprovider::postProgress(progress);
      }
      if (mMedia.scannerStop) break;
    }
    finish();
  }

 private:
  using Loaded = SdcardAudioData::Loaded;

  // The stale rows go, the generation is chosen, the folders walked; a whole card with a
  // copy has the copy read by a worker meanwhile (its lines written after the walk's,
  // where a serial read writes them).
  void walk() {
    std::vector<CapturedLog> loadLog;
    std::unique_ptr<ScanPool> loader;
    if (mRecursion && mCard.existBack && scanWorkerCount() > 1) {
      loader = std::make_unique<ScanPool>(1, 1, 1, [&](int) {
        LogDiversion diversion(loadLog);
        mCard.loadRows();
      });
    }
    mMedia.checkfile(mPath, false);
    IntegerArray highest;
    mMedia.queryIntegers("select times from music order by times desc limit 1", &highest);
    mMedia.mCurrentTimes = highest.getCount() > 0 ? highest.getItem(0) + 1 : 0;
    mGeneration = std::to_string(mMedia.mCurrentTimes);

    mFiles.listFile(mPath, mRecursion);
    mCount = mFiles.getCount();
    // Many files: the card copy is read once instead of once per file.
    const bool loadCopy = mCount >= gLoadCardCopyFiles.load();
    if (loader) {
      if (loader->take(0)) {
        replayLog(loadLog);
        if (!loadCopy) mCard.forgetRows();
      } else if (loadCopy) {
        mCard.loadRows();
      }
      loader.reset();
    } else if (loadCopy) {
      mCard.loadRows();
    }
    mCard.setScanFileNum(mCount);
    mCard.setBackupsFixed();
  }

  // Files the card copy cannot give are read ahead by the workers; the rows are written
  // here, in the walk's order, exactly as a serial scan writes them. The workers only see
  // the files they have to read (slot k is mAhead->files[k]), so a rescan of a known card
  // starts none. No file is read on this thread: one whose read never returns is left out
  // after the time limit.
  void startReadAhead() {
    mWorkers = mCount > 1 ? scanWorkerCount() : 1;
    mAhead->times = mMedia.mCurrentTimes;
    mSlotOf.assign(static_cast<size_t>(mCount), -1);
    mAhead->files.reserve(static_cast<size_t>(mCount));
    std::unordered_set<std::string> known;
    if (!mCard.loaded()) known = mCard.knownFiles();
    for (int i = 0; i < mCount; ++i) {
      const std::string& md5 = mFiles.get(i)->md5;
      if (mCard.loaded() ? mCard.hasLoadedRow(md5) : known.count(md5) != 0) continue;
      mSlotOf[static_cast<size_t>(i)] = static_cast<int>(mAhead->files.size());
      mAhead->files.push_back(std::move(mFiles.mList[i]));  // read from there from now on
    }
    mAhead->prepared.resize(mAhead->files.size());
    if (mAhead->files.empty()) return;
    const int slots = static_cast<int>(mAhead->files.size());
    const int threads = mWorkers < slots ? mWorkers : slots;
    std::shared_ptr<ReadAhead> ahead = mAhead;
    mPool = std::make_unique<ScanPool>(
        threads, slots, kScanWindow * threads,
        [ahead](int slot) {
          auto analysis = std::make_unique<FileAnalysis>();
          const auto at = static_cast<size_t>(slot);
          mediaprovider::prepareAnalysis(*analysis, ahead->files[at], &ahead->covers, ahead->times);
          ahead->prepared[at] = std::move(analysis);
        },
        analysisLimit());
  }

  // File i of the walk: the read-ahead took over the files it reads.
  const AudioFileInfo& fileAt(int i) const {
    const int slot = mSlotOf[static_cast<size_t>(i)];
    return slot >= 0 ? mAhead->files[static_cast<size_t>(slot)] : *mFiles.get(i);
  }

  void openWriter() {
    if (mMedia.db != nullptr) mWriter.emplace(rootPath(mediaprovider::kLibraryPath));
    if (!mWriter || mWriter->connection() == nullptr) return;
    // A first scan of many files: the lists' indexes are made once after its last row.
    if (mCount >= gBulkFiles.load() && mWriter->storedRows() <= mCount) {
      mIndexesDropped = mWriter->dropIndexes();
      if (mIndexesDropped)
        ZLOGI("library: %d new files, the lists' indexes made after them", mCount);
    }
    mMedia.mScanThreadId = pthread_self();
    mMedia.mScanWriter = &*mWriter;
    // Rows from the loaded card copy are written by a worker of the writer while this
    // thread checks the next files (their texts live as long as the card object).
    if (mCard.loaded() && mWorkers > 1) mWriter->startWorker();
  }

  void commit() {
    if (mWriter) mWriter->commit();
  }

  // The read-ahead analysis of file i, if it has one: null when it is to be read here;
  // false when the file is left out (its read did not return, or the scan stopped).
  bool takeReadAhead(int i, std::unique_ptr<FileAnalysis>& read) {
    const int slot = mSlotOf[static_cast<size_t>(i)];
    if (!mPool || slot < 0) return true;
    if (!mPool->ready(slot)) commit();  // the library stays unlocked while we wait
    switch (mPool->takeWithin(slot, mMedia.scannerStop)) {
      case ScanPool::Turn::PREPARED:
        read = std::move(mAhead->prepared[static_cast<size_t>(slot)]);
        return true;
      case ScanPool::Turn::MINE:  // no worker left: read here
        return true;
      case ScanPool::Turn::TIMED_OUT:
        logLeftOut(fileAt(i).path);
        return false;
      case ScanPool::Turn::STOPPED:
        mPool->abandon();
        return false;
    }
    return true;
  }

  void storeFile(int i) {
    const AudioFileInfo& info = fileAt(i);
    std::unique_ptr<FileAnalysis> read;
    if (!takeReadAhead(i, read)) return;  // not stored: the next scan tries it again
    // A file the walk has just listed and the card copy gives is not opened: it is not
    // looked up again either. Any other file is, in case it went since the walk.
    const bool copied = !info.sheetBeside && mCard.givesLoadedRow(info.md5);
    const Loaded loaded = copied ? mCard.loadedRow(info, mKeys, mValues) : Loaded::ASK;
    if ((!copied || loaded != Loaded::FOUND) && !stillThere(i)) return;
    if (loaded == Loaded::FOUND) {
      storeCopiedRow();
    } else {
      storeRow(info, loaded, read.get());
    }
  }

  // Whether file i is still there, asked of the checks under the time limit (logged when
  // it is not: gone, or not answering).
  bool stillThere(int i) {
    const std::string& path = fileAt(i).path;
    const int slot = mCheckOf[static_cast<size_t>(i)];
    std::optional<PathChecks> alone;  // a file the checks were not started for
    if (slot < 0) alone.emplace(std::vector<std::string>{path}, analysisLimit());
    switch (slot < 0 ? alone->at(0, mMedia.scannerStop) : mChecks->at(slot, mMedia.scannerStop)) {
      case PathChecks::Answer::PRESENT:
        return true;
      case PathChecks::Answer::ABSENT:
        ZLOGE("file is gone, skipped: %s", path.c_str());
        return false;
      case PathChecks::Answer::STALLED:
        logStalledCheck(path, analysisLimit(), "left out");
        return false;
      case PathChecks::Answer::STOPPED:
        return false;
    }
    return false;
  }

  // The files storeFile looks up before writing their rows (all but those the loaded card
  // copy gives as they are), checked by workers from now on.
  void startChecks() {
    mCheckOf.assign(static_cast<size_t>(mCount), -1);
    std::vector<std::string> paths;
    for (int i = 0; i < mCount; ++i) {
      const AudioFileInfo& info = fileAt(i);
      if (!info.sheetBeside && mCard.givesLoadedRow(info.md5)) continue;
      mCheckOf[static_cast<size_t>(i)] = static_cast<int>(paths.size());
      paths.push_back(info.path);
    }
    mChecks.emplace(std::move(paths), analysisLimit());
  }

  // The card copy's row as it stands, with this scan's generation: the steps of storeRow
  // without building the row.
  void storeCopiedRow() {
    for (size_t k = 0; k < mKeys.size(); ++k) {
      if (strcmp(mKeys[k], "times") == 0) {
        mValues[k] = mGeneration.c_str();
        break;
      }
    }
    if (mCard.isSdcard) mCard.checkAlbumImage(imgOf(mKeys, mValues));
    const int columns = static_cast<int>(mKeys.size());
    ScanWriter* writer = mMedia.mScanWriter;
    if (writer == nullptr || !writer->later(mKeys.data(), mValues.data(), columns)) {
      mMedia.insertScannedRow(mKeys.data(), mValues.data(), columns);
    }
  }

  void storeRow(const AudioFileInfo& info, Loaded loaded, FileAnalysis* read) {
    CursorItem row;
    const bool cached = loaded == Loaded::ASK && mCard.queryFile(row, info, mPath);
    if (cached) {
      row.setValue("times", mMedia.mCurrentTimes);
    } else if (read != nullptr) {
      mMedia.finishAnalysis(row, info, *read, &mAhead->covers);
    } else {
      commit();
      if (!mMedia.analyzeWithin(row, info)) return;
    }
    if (mCard.isSdcard) mCard.checkAlbumImage(row, mPath);
    if (!(info.sheetBeside && mMedia.cueCheckCursor(row, info.path.c_str()))) {
      mMedia.insertCursorItem(row);
      if (!cached) mCard.insertCursor(row);
    }
  }

  void finish() {
    if (mChecks && mMedia.scannerStop) mChecks->abandon();
    mChecks.reset();
    mMedia.mScanWriter = nullptr;
    if (mIndexesDropped) mWriter->makeIndexes();  // a stopped scan's rows too
    if (mWriter && mWriter->connection() != nullptr) {
      // The grouped lists the scan changed are filled with its last rows before the library
      // browser reads them again; all of them after the indexes (which decide the track
      // that stands for a group) were made again.
      mWriter->begin();
      LibraryQueries::refreshListTables(mWriter->connection(), mIndexesDropped);
    }
    mWriter.reset();  // commits the last rows
    // After a stop nobody waits for the workers: they end with the files they are at.
    if (mPool && mMedia.scannerStop) mPool->abandon();
    mPool.reset();
    if (mCount == 0) mediaprovider::postProgress(100);

    Thread::sleep(100);
    mCard.closeDb();
    mCard.copyData(mPath);
  }

  mediaprovider& mMedia;
  const char* mPath;
  bool mRecursion;
  SdcardAudioData mCard;
  AudioFileArray mFiles;
  int mCount = 0;
  int mWorkers = 1;
  std::string mGeneration;  // mCurrentTimes as text, for the card copy's rows
  std::shared_ptr<ReadAhead> mAhead = std::make_shared<ReadAhead>();
  std::vector<int> mSlotOf;  // each file's read-ahead slot, -1 for none
  std::unique_ptr<ScanPool> mPool;
  std::optional<ScanWriter> mWriter;
  bool mIndexesDropped = false;  // by mWriter, which makes them again in finish
  std::optional<PathChecks> mChecks;  // whether the files are still there
  std::vector<int> mCheckOf;          // each file's place in mChecks, -1 for none
  std::vector<const char*> mKeys;  // the card copy's row being stored
  std::vector<const char*> mValues;
  int mLastProgress = -1;
};

void mediaprovider::mediascanner(const char* path, bool recursion) {
  if (path == nullptr) return;
  AutoLock lock(mMutex);
  FolderScan(*this, path, recursion).run();
}

void mediaprovider::prepareAnalysis(FileAnalysis& out, const AudioFileInfo& info,
                                    CoverCache* covers, int times) {
  std::unique_ptr<LogDiversion> diversion;
  if (covers != nullptr) {
    out.diverted = true;
    diversion = std::make_unique<LogDiversion>(out.log);
  }
  analysisHook().run(info.path);
  AudioId3 reader(info.path.c_str());
  CursorItem& item = out.row;
  char tag[kTagBuffer];
  auto readTag = [&](int key) {
    memset(tag, 0, sizeof tag);
    return reader.GetTags(key, tag) == 1;
  };

  item.addItem("times", times);
  item.addItem("path", info.path.c_str());
  item.addItem("md5", info.md5.c_str());
  const std::string name = withBackquotes(fileNameOf(info.path));
  item.addItem("name", name.c_str());
  item.addItem("name_key", lowerAscii(name).c_str());
  item.addItem("inplay", 0);
  item.addItem("track", readTag(METADATA_KEY_CD_TRACK_NUMBER) ? str_to_int(tag) : 1000);
  item.addItem("disc_num", readTag(METADATA_KEY_DISC_NUMBER) ? str_to_int(tag) : 1000);

  std::string title;
  if (readTag(METADATA_KEY_TITLE)) {
    title = tag;
  } else {
    const std::string file = fileNameOf(info.path);
    const size_t dot = file.rfind('.');
    title = dot == std::string::npos ? file : file.substr(0, dot);
    ZLOGI("getFileTitle title=%s", title.c_str());
  }
  title = withBackquotes(title);
  item.addItem("title", title.c_str());
  item.addItem("title_key", lowerAscii(title).c_str());

  const std::string album =
      withBackquotes(readTag(METADATA_KEY_ALBUM) ? std::string(tag) : folderNameOf(info.path));
  item.addItem("album", album.c_str());
  item.addItem("album_key", lowerAscii(album).c_str());
  const std::string artist = withBackquotes(readTag(METADATA_KEY_ARTIST) ? tag : "(null)");
  item.addItem("artist", artist.c_str());
  item.addItem("artist_key", lowerAscii(artist).c_str());
  const std::string genre = withBackquotes(readTag(METADATA_KEY_GENRE) ? tag : "(null)");
  item.addItem("genre", genre.c_str());
  item.addItem("genre_key", lowerAscii(genre).c_str());
  item.addItem("duration", readTag(METADATA_KEY_DURATION) ? str_to_int(tag) : 0);

  // The embedded picture's thumbnail is this file's alone, so it may be decoded here; a
  // folder picture's is shared, and whether it exists depends on the files before.
  out.embedded = reader.PicValid() >= 0;
  if (out.embedded) {
    ZLOGI("md5.string=%s", info.md5.c_str());
    out.thumbnailExists = exists(thumbnailOf(info.md5));
    if (!out.thumbnailExists) {
      BitmapFactory::decodeBuffer(out.picture, reader.picdata, reader.piclength, kThumbnailSize,
                                  kThumbnailSize);
    }
  } else if (covers != nullptr && !info.cover.empty() && !exists(thumbnailOf(md5Of(info.cover)))) {
    diversion.reset();  // the picture's lines are kept with it
    covers->prepare(info.cover);
  }
}

void mediaprovider::finishAnalysis(CursorItem& item, const AudioFileInfo& info,
                                   FileAnalysis& analysis, CoverCache* covers) {
  if (analysis.diverted) replayLog(analysis.log);
  item = analysis.row;
  std::string img = "(null)";
  std::string cover = "(null)";
  if (analysis.embedded) {
    const std::string thumb = thumbnailOf(info.md5);
    if (analysis.thumbnailExists ||
        (!analysis.picture.isEmpty() && analysis.picture.saveToFile(thumb.c_str()))) {
      img = thumb;
    }
  } else if (!info.cover.empty()) {
    // One thumbnail serves the whole folder.
    const std::string thumb = thumbnailOf(md5Of(info.cover));
    if (exists(thumb)) {
      img = thumb;
      cover = info.cover;
    } else {
      ZLOGI("info.cover.getString()=%s", info.cover.c_str());
      MSkBitmap decoded;
      bool stuck = false;
      std::shared_ptr<const CoverDecode> prepared =
          covers != nullptr ? covers->take(info.cover, stuck) : nullptr;
      if (prepared) {
        replayLog(prepared->log);
      } else if (stuck) {
        logLeftOut(info.cover);
      } else {
        BitmapFactory::decodeFile(decoded, info.cover.c_str(), kThumbnailSize, kThumbnailSize);
      }
      const MSkBitmap& bitmap = prepared ? prepared->bitmap : decoded;
      if (!bitmap.isEmpty() && bitmap.saveToFile(thumb.c_str())) {
        img = thumb;
        cover = info.cover;
        if (covers != nullptr) covers->forget(info.cover);
      }
    }
  }
  item.addItem("img_path", img.c_str());
  item.addItem("coverimg_path", cover.c_str());
  ZLOGI("------>end");
}

void mediaprovider::analyzeAudioID3(CursorItem& item, const AudioFileInfo& info) {
  FileAnalysis analysis;
  prepareAnalysis(analysis, info, nullptr, mCurrentTimes);
  finishAnalysis(item, info, analysis, nullptr);
}

bool mediaprovider::analyzeWithin(CursorItem& item, const AudioFileInfo& info) {
  // What the reading thread fills; it owns a share, in case it outlives this call.
  struct Reading {
    AudioFileInfo info;
    int times;
    FileAnalysis analysis;
  };
  auto reading = std::make_shared<Reading>(Reading{info, mCurrentTimes, {}});
  ScanPool pool(
      1, 1, 1,
      [reading](int) {
        prepareAnalysis(reading->analysis, reading->info, nullptr, reading->times);
      },
      analysisLimit());
  switch (pool.takeWithin(0, scannerStop)) {
    case ScanPool::Turn::PREPARED:
      break;
    case ScanPool::Turn::MINE:  // no thread could be started: read it here
      prepareAnalysis(reading->analysis, info, nullptr, mCurrentTimes);
      break;
    case ScanPool::Turn::TIMED_OUT:
      logLeftOut(info.path);
      return false;
    case ScanPool::Turn::STOPPED:
      pool.abandon();
      return false;
  }
  finishAnalysis(item, info, reading->analysis, nullptr);
  return true;
}

// ---- the full clear ----

void mediaprovider::clearCacheFile() {
  querySqlCursor("delete from music", nullptr);
  static const char* const kFolders[] = {"/data/.album_img/", "/mnt/firstsd/.album_img",
                                         "/mnt/external_sd/.album_img", "/mnt/firstsd/.audio_data",
                                         "/mnt/external_sd/.audio_data"};
  for (const char* folder : kFolders) {
    std::error_code error;
    std::filesystem::remove_all(rootPath(folder), error);
    if (error) ZLOGE("clearCacheFile: cannot remove %s: %s", folder, error.message().c_str());
  }
}

// ---- the playlist import ----

void mediaprovider::ReadDataFromFileLBLIntoChar(const char* file) {
  if (file == nullptr) return;
  const std::string path = file;
  const size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name = name.substr(0, dot);

  FILE* f = fopen(rootPath(path).c_str(), "r");
  if (f == nullptr) return;
  PlaylistBridge& playlists = bridge();
  // The playlist and its members are stored together, or not at all.
  LibraryTransaction transaction(*this);
  playlists.newPlaylist(*this, name);
  const int playlistId = playlists.queryPlaylistId(*this, name);
  char line[1024];
  bool first = true;
  while (fgets(line, sizeof line, f) != nullptr) {
    std::string entry = line;
    if (first && entry.compare(0, 3, "\xEF\xBB\xBF") == 0) entry.erase(0, 3);  // UTF-8 mark
    first = false;
    // Either line end, CR LF or a bare LF, is removed; nothing else.
    if (!entry.empty() && entry.back() == '\n') entry.pop_back();
    if (!entry.empty() && entry.back() == '\r') entry.pop_back();
    if (entry.empty() || entry[0] == '#') continue;  // blank lines and M3U directives
    entry = playlistEntryPath(base, entry);
    const std::string md5 = playlists.queryMusicMd5(*this, entry);
    if (md5.empty() || playlistId < 0) continue;
    if (!playlists.isMember(*this, playlistId, md5)) {
      playlists.insertToPlaylist(*this, playlistId, md5);
    }
  }
  fclose(f);
  transaction.commit();
}

}  // namespace zelio
