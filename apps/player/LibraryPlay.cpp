/*
 * Plays a library track together with its neighbours. The folder is cut from the track's path, the
 * tracks directly in it are read from the media database, and they replace the contents of
 * gPlaylist before the track itself is started.
 */
#include "LibraryPlay.h"

#include <cstring>
#include <memory>

#include "Player.h"
#include "party/Charset.h"
#include "party/Log.h"
#include "playlist.h"

namespace zelio {

namespace {
constexpr int kSortByFolderOrder = 2;
constexpr int kWidePath = 1024;
}  // namespace

std::string escapeLike(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // The backslash is the escape character of the query, so it must be escaped as well. A folder
    // "a_b" becomes "a\_b" and no longer matches "axb".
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
  // The second pattern drops tracks in subfolders: for "/a", "/a/x.mp3" is taken and "/a/b/x.mp3"
  // is not.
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
  // One unit is held back for the closing zero, and a negative result leaves an empty string.
  const int n = Charset::multiByteToWideChar(Charset::kCodePageUtf8, text, length, wide,
                                             capacity - 1);
  wide[n < 0 ? 0 : n] = 0;
}

void playTrackInItsFolder(const mediainfo& track) {
  if (gPlaylist == nullptr) {
    ZLOGE("playTrackInItsFolder: no playing list");
    return;
  }
  ArrayMediaInfo tracks;
  queryFolderTracks(folderOf(track.path), tracks);
  gPlaylist->clearAllSong();
  gPlaylist->addArrayItem(tracks);
  auto wide = std::make_unique<WCHAR[]>(kWidePath);
  utf8ToWide(track.path, wide.get(), kWidePath);
  gPlaylist->playMediaInfo(track, wide.get());
  gPlaylist->play(wide.get());
}

}  // namespace zelio
