#pragma once

// Library look-ups and playback starts the screens share. Outside texts (paths, names) are
// always bound as statement parameters; LIKE patterns escape their wildcards with '\'.

#include <string>
#include <vector>

#include "player/library/mediaprovider.h"
#include "party/String.h"

namespace zelio {

// The track stored under exactly this path: the rows found (0 or 1) go into `found`.
int queryTrackByPath(const char* path, ArrayMediaInfo& found);

// The tracks directly in `folder` (not in its subfolders), in folder order (sort 2).
int queryFolderTracks(const std::string& folder, ArrayMediaInfo& tracks);

// The folder part of a path: everything before its last "/" (empty without one).
std::string folderOf(const char* path);

// UTF-8 to a terminated wide string of at most `capacity` characters including the
// terminator.
void utf8ToWide(const char* text, WCHAR* wide, int capacity);

// Replaces the playing list by `tracks`, makes `start` current and starts it.
void playTracks(const ArrayMediaInfo& tracks, const mediainfo& start);

// Replaces the playing list by the tracks of these ids, in this order (an id no longer in the
// library is left out), makes `start` current and starts it: how a library list hands its
// rows to the playing list.
void playTrackIds(const std::vector<int>& ids, const mediainfo& start);

// Replaces the playing list by the tracks of `track`'s folder, makes `track` current and
// starts it.
void playTrackInItsFolder(const mediainfo& track);

// Starts the playing list's current track.
void playCurrentTrack();

// The library's record of track `id`, deep-copied into `out` (freed by the caller with
// freeMediaInfo); false when there is none.
bool readTrackById(int id, mediainfo& out);

// Re-reads the list the library browser shows, when it exists.
void refreshLibraryBrowser();

}  // namespace zelio
