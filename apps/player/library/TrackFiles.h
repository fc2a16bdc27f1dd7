#pragma once

// Removing tracks from the card and the library, and exporting saved playlists.

#include <string>

#include "player/library/mediaprovider.h"

namespace zelio {

// Deletes the track's file and then its library row. A file already gone still loses its
// row; a file that cannot be removed keeps it (logged), so the library matches the card.
// True when the row was deleted.
bool deleteTrackFromCard(const mediainfo& track);

// Takes the track out of the playing list, stopping it first when it is the one playing.
void dropFromPlayingList(const mediainfo& track);

// The file name an exported playlist gets: the name with separators, control characters
// and leading dots replaced, cut at a whole UTF-8 character to at most 200 bytes, plus
// ".m3u"; never a path outside the export folder.
std::string playlistExportName(const char* playlistName);

// Writes one stored path per line, each ended by CR LF, into the export folder (created
// when missing), replacing an older export only once the new one is complete. Returns the
// device path written, or "" (logged) when the card refused it.
// A path holding a carriage return or line feed would break the file: it is left out
// (logged). Unfinished exports (".part" files a killed export left) go first.
std::string exportPlaylist(const char* playlistName, const ArrayMediaInfo& tracks);

// Removes the ".part" files of exports that never finished (the player killed while it
// wrote one), but the one named `keep`, logging each; run at start-up and before every
// export.
void removeUnfinishedExports(const std::string& keep = "");

}  // namespace zelio
