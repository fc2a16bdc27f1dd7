/*
 * Looks up tracks in the library and starts playback for the screens. The queries go through
 * gmediaprovider and fill an ArrayMediaInfo; the play functions share one helper that replaces the
 * playing list and starts a chosen track in it. Paths stay UTF-8 in the records and are widened
 * just before they go to gPlaylist.
 */
#include "player/screens/LibraryPlay.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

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
}  // namespace

int queryTrackByPath(const char* path, ArrayMediaInfo& found) {
  return LibraryQueries::read(gmediaprovider, LibraryQueries::trackByPath(path != nullptr ? path : ""),
                              found);
}

int queryFolderTracks(const std::string& folder, ArrayMediaInfo& tracks) {
  const int count = LibraryQueries::read(gmediaprovider, LibraryQueries::folderTracks(folder), tracks);
  // Sorted after reading, so the playing list built from the result follows folder order.
  tracks.sort(kSortByFolderOrder);
  return count;
}

// "/a/b/c.mp3" gives "/a/b". A file directly under the root, "/c.mp3", gives an empty string, the
// same as a path without a slash.
std::string folderOf(const char* path) {
  const std::string text = path != nullptr ? path : "";
  const size_t slash = text.rfind('/');
  return slash == std::string::npos ? std::string() : text.substr(0, slash);
}

void utf8ToWide(const char* text, WCHAR* wide, int capacity) {
  if (capacity < 1) return;
  const int length = text != nullptr ? static_cast<int>(strlen(text)) : 0;
  // One place is held back for the terminator: with a capacity of 1024 at most 1023 characters are
  // converted. A negative result ends the text at index 0, so the caller gets an empty string.
  const int n = Charset::multiByteToWideChar(Charset::kCodePageUtf8, text, length, wide,
                                             capacity - 1);
  wide[n < 0 ? 0 : n] = 0;
}

namespace {

// Fills the playing list anew with `fill` and starts `start` in it.
void playInNewList(const mediainfo& start, const std::function<void()>& fill) {
  if (gPlaylist == nullptr) {
    ZLOGE("playTracks: no playing list");
    return;
  }
  mediainfo chosen;
  copyMediaInfo(chosen, start);  // `start` may be one of the records the list replaces
  // The list is emptied and filled before the start track is made current, because that track has
  // to be chosen in the new list.
  gPlaylist->clearAllSong();
  fill();
  auto wide = std::make_unique<WCHAR[]>(kWidePath);
  utf8ToWide(chosen.path, wide.get(), kWidePath);
  gPlaylist->playMediaInfo(chosen, wide.get());
  gPlaylist->play(wide.get());
  freeMediaInfo(chosen);
}

}  // namespace

void playTracks(const ArrayMediaInfo& tracks, const mediainfo& start) {
  // The lambda runs before playInNewList returns, and after its null check, so capturing by
  // reference and using gPlaylist are fine here.
  playInNewList(start, [&] { gPlaylist->addArrayItem(tracks); });
}

// The hand-over by ids: the playing list keeps them and reads a track's row when it needs
// it (a row gone since is left out).
void playTrackIds(const std::vector<int>& ids, const mediainfo& start) {
  playInNewList(start, [&] { gPlaylist->addTrackIds(ids); });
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
  // Without a current track, play gets an empty path.
  utf8ToWide(current != nullptr ? current->path : "", wide.get(), kWidePath);
  gPlaylist->play(wide.get());
}

bool readTrackById(int id, mediainfo& out) {
  ArrayMediaInfo found;
  LibraryQueries::read(gmediaprovider, LibraryQueries::trackById(id), found);
  if (found.getCount() < 1) return false;
  // The record belongs to `found`, which ends with this function, so the caller needs its own
  // copy.
  copyMediaInfo(out, *found.getMediaInfo(0));
  return true;
}

void refreshLibraryBrowser() {
  MyMusiceFrameView* menu = gPlayer.mMyMusiceFrameView;
  if (menu == nullptr || menu->mMeidaView == nullptr || menu->mMeidaView->mListView == nullptr) {
    return;
  }
  // A list without an adapter has nothing to refresh.
  if (BaseAdapter* shown = menu->mMeidaView->mListView->getAdapter()) shown->refresh();
}

}  // namespace zelio
