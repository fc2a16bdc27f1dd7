/*
 * Removes tracks from the card, the library and the playing list, and exports saved lists as text
 * files of paths. An export is written under a ".part" name, flushed and closed, and only then
 * renamed, so the final name is replaced by a complete file or left alone. File calls go through
 * rootPath, while the library, the log and the exported lines keep the stored path.
 */
#include "player/library/TrackFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

#include "party/DeviceRoot.h"
#include "party/Log.h"
#include "player/playback/playlist.h"

namespace zelio {

namespace {

constexpr const char* kExportFolder = "/mnt/external_sd/m3u/";
constexpr size_t kMaxExportNameBytes = 200;
constexpr std::string_view kPartSuffix = ".part";  // an export being written

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};

// The byte length of `text` cut to at most `limit` bytes at a character boundary.
size_t utf8Cut(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text.size();
  // A byte of the form 10xxxxxx continues a character, so the cut moves back to a byte that begins
  // one: with limit 200 and a three-byte character at bytes 199 to 201, it goes from 200 to 199
  // and the character is dropped whole.
  size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

}  // namespace

bool deleteTrackFromCard(const mediainfo& track) {
  if (track.path == nullptr) return false;
  if (::remove(rootPath(track.path).c_str()) != 0 && errno != ENOENT) {
    ZLOGE("deleteTrackFromCard: %s stays: %s", track.path, strerror(errno));
    return false;
  }
  gmediaprovider.del("music", track.id);
  return true;
}

void dropFromPlayingList(const mediainfo& track) {
  if (gPlaylist == nullptr) return;
  const mediainfo* playing = gPlaylist->getPlayingItem();
  if (playing != nullptr && playing->id == track.id && gPlaylist->isPlaying()) gPlaylist->stop();
  ZLOGI("isItemExsit%%%%%%%%%%%%%%%%%%5");
  const int index = gPlaylist->isItemExsit(track);
  if (index >= 0) gPlaylist->removeItem(index);
}

std::string playlistExportName(const char* playlistName) {
  std::string name = playlistName != nullptr ? playlistName : "";
  for (char& c : name) {
    // As a signed char, a UTF-8 byte such as 0xC3 would be negative and pass for a control
    // character; unsigned, it stays.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f) c = '_';
  }
  size_t start = 0;
  while (start < name.size() && (name[start] == '.' || name[start] == ' ')) ++start;
  name.erase(0, start);
  name.resize(utf8Cut(name, kMaxExportNameBytes));
  // A null name, or one made of dots and spaces alone, is empty by now and gives "playlist.m3u".
  if (name.empty()) name = "playlist";
  return name + ".m3u";
}

void removeUnfinishedExports(const std::string& keep) {
  std::error_code error;
  std::filesystem::directory_iterator folder(rootPath(kExportFolder), error);
  if (error) return;  // no export folder, or no card
  for (const auto& entry : folder) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= kPartSuffix.size() ||
        name.compare(name.size() - kPartSuffix.size(), kPartSuffix.size(), kPartSuffix) != 0 ||
        name == keep) {
      continue;
    }
    ZLOGI("removing the unfinished export %s%s", kExportFolder, name.c_str());
    // This overload reports through `error` instead of throwing; a file that cannot be removed
    // waits for the next run.
    std::filesystem::remove(entry.path(), error);
  }
}

std::string exportPlaylist(const char* playlistName, const ArrayMediaInfo& tracks) {
  const std::string name = playlistExportName(playlistName);
  removeUnfinishedExports(name + std::string(kPartSuffix));  // this one is written over
  const std::string path = std::string(kExportFolder) + name;
  const std::string target = rootPath(path);
  const std::string partial = target + std::string(kPartSuffix);
  std::unique_ptr<FILE, FileCloser> file(fopen(partial.c_str(), "wb"));
  // The first open may fail because the folder is missing, so it is made and the open tried once
  // more.
  if (!file) {
    ::mkdir(rootPath(kExportFolder).c_str(), 0777);
    file.reset(fopen(partial.c_str(), "wb"));
  }
  if (!file) {
    ZLOGE("exportPlaylist: cannot create %s: %s", path.c_str(), strerror(errno));
    return "";
  }
  bool written = true;
  for (int i = 0; i < tracks.getCount() && written; ++i) {
    const mediainfo* track = tracks.getMediaInfo(i);
    if (track == nullptr || track->path == nullptr) continue;
    if (strpbrk(track->path, "\r\n") != nullptr) {
      ZLOGE("exportPlaylist: a path with a line break is left out: %s", track->path);
      continue;
    }
    written = fputs(track->path, file.get()) >= 0 && fputs("\r\n", file.get()) >= 0;
  }
  // Buffered text may reach the card only at fflush or fclose, so a full card can show up this
  // late. Both calls stand before `&& written` so that they run even after a failed line.
  written = fflush(file.get()) == 0 && written;
  // release() takes the file from the unique_ptr, which would otherwise close it a second time.
  written = fclose(file.release()) == 0 && written;
  if (!written || ::rename(partial.c_str(), target.c_str()) != 0) {
    ZLOGE("exportPlaylist: writing %s failed: %s", path.c_str(), strerror(errno));
    ::remove(partial.c_str());
    return "";
  }
  ZLOGI("exportPlaylist: %d tracks to %s", tracks.getCount(), path.c_str());
  return path;
}

}  // namespace zelio
