#include "player/screens/LibraryPlay.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "player/library/LibraryQueries.h"
#include "player/shell/Player.h"
#include "player/screens/mediaView.h"
#include "player/screens/myMusiceFrameView.h"
#include "party/Charset.h"
#include "party/Log.h"
#include "player/playback/playlist.h"

namespace zelio {

namespace {
constexpr int kSortByFolderOrder = 2;
constexpr int kWidePath = 1024;
constexpr size_t kIdsPerRead = 500;  // ids in one "in (...)" list
}  // namespace

int queryTrackByPath(const char* path, ArrayMediaInfo& found) {
  return LibraryQueries::read(gmediaprovider, LibraryQueries::trackByPath(path != nullptr ? path : ""),
                              found);
}

int queryFolderTracks(const std::string& folder, ArrayMediaInfo& tracks) {
  const int count = LibraryQueries::read(gmediaprovider, LibraryQueries::folderTracks(folder), tracks);
  tracks.sort(kSortByFolderOrder);
  return count;
}

std::string folderOf(const char* path) {
  const std::string text = path != nullptr ? path : "";
  const size_t slash = text.rfind('/');
  return slash == std::string::npos ? std::string() : text.substr(0, slash);
}

void utf8ToWide(const char* text, WCHAR* wide, int capacity) {
  if (capacity < 1) return;
  const int length = text != nullptr ? static_cast<int>(strlen(text)) : 0;
  const int n = Charset::multiByteToWideChar(Charset::kCodePageUtf8, text, length, wide,
                                             capacity - 1);
  wide[n < 0 ? 0 : n] = 0;
}

void playTracks(const ArrayMediaInfo& tracks, const mediainfo& start) {
  if (gPlaylist == nullptr) {
    ZLOGE("playTracks: no playing list");
    return;
  }
  mediainfo chosen;
  copyMediaInfo(chosen, start);  // `start` may be one of the records the list replaces
  gPlaylist->clearAllSong();
  gPlaylist->addArrayItem(tracks);
  auto wide = std::make_unique<WCHAR[]>(kWidePath);
  utf8ToWide(chosen.path, wide.get(), kWidePath);
  gPlaylist->playMediaInfo(chosen, wide.get());
  gPlaylist->play(wide.get());
  freeMediaInfo(chosen);
}

void playTrackIds(const std::vector<int>& ids, const mediainfo& start) {
  ArrayMediaInfo tracks;
  for (size_t first = 0; first < ids.size(); first += kIdsPerRead) {
    const std::vector<int> chunk(ids.begin() + static_cast<std::ptrdiff_t>(first),
                                 ids.begin() + static_cast<std::ptrdiff_t>(
                                                   std::min(ids.size(), first + kIdsPerRead)));
    ArrayMediaInfo read;
    LibraryQueries::read(gmediaprovider, LibraryQueries::tracksById(chunk), read);
    std::unordered_map<int, int> byId;
    for (int i = 0; i < read.getCount(); ++i) byId.emplace(read.getMediaInfo(i)->id, i);
    for (const int id : chunk) {  // in the list's order; a row gone since is left out
      const auto found = byId.find(id);
      if (found == byId.end()) continue;
      mediainfo copy;
      copyMediaInfo(copy, *read.getMediaInfo(found->second));
      tracks.addMediaInfo(&copy);
    }
  }
  playTracks(tracks, start);
}

void playTrackInItsFolder(const mediainfo& track) {
  ArrayMediaInfo tracks;
  queryFolderTracks(folderOf(track.path), tracks);
  playTracks(tracks, track);
}

void playCurrentTrack() {
  if (gPlaylist == nullptr) return;
  const mediainfo* current = gPlaylist->getPlayingItem();
  auto wide = std::make_unique<WCHAR[]>(kWidePath);
  utf8ToWide(current != nullptr ? current->path : "", wide.get(), kWidePath);
  gPlaylist->play(wide.get());
}

bool readTrackById(int id, mediainfo& out) {
  ArrayMediaInfo found;
  LibraryQueries::read(gmediaprovider, LibraryQueries::trackById(id), found);
  if (found.getCount() < 1) return false;
  copyMediaInfo(out, *found.getMediaInfo(0));
  return true;
}

void refreshLibraryBrowser() {
  MyMusiceFrameView* menu = gPlayer.mMyMusiceFrameView;
  if (menu == nullptr || menu->mMeidaView == nullptr || menu->mMeidaView->mListView == nullptr) {
    return;
  }
  if (BaseAdapter* shown = menu->mMeidaView->mListView->getAdapter()) shown->refresh();
}

}  // namespace zelio
