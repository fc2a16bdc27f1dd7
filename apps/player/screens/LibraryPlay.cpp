#include "player/screens/LibraryPlay.h"

#include <cstring>
#include <memory>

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
}  // namespace

std::string escapeLike(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\\' || c == '%' || c == '_') out += '\\';
    out += c;
  }
  return out;
}

int queryTrackByPath(const char* path, ArrayMediaInfo& found) {
  return gmediaprovider.queryMusicArray(" where path = ? ", &found, {path != nullptr ? path : ""});
}

int queryFolderTracks(const std::string& folder, ArrayMediaInfo& tracks) {
  const std::string pattern = escapeLike(folder);
  const int count = gmediaprovider.queryMusicArray(
      " where path like ? escape '\\' and not path like ? escape '\\' ", &tracks,
      {pattern + "/%", pattern + "/%/%"});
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
  gmediaprovider.queryMusicArray(" where _id = ? ", &found, {std::to_string(id)});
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
