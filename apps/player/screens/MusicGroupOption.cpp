/*
 * Acts on a whole group of tracks from a pop-up. The group must be in mArrayMediaInfo before a
 * tile is chosen; onFunction then plays it, adds it, shows its first track or deletes it after a
 * question, and closes the pop-up in each case.
 */
#include "player/screens/MusicGroupOption.h"

#include "player/screens/LibraryPlay.h"
#include "player/shell/Player.h"
#include "player/library/TrackFiles.h"
#include "player/screens/messageView.h"
#include "party/Log.h"

namespace zelio {

MusicGroupOption::MusicGroupOption(const WCHAR* title, View* parent, const Rect* rect,
                                   uint32_t style, int show)
    : FramePopupView(title, parent, rect, style, show) {
  setOptionTiles(MUSICGROUP_PLAY, {MUSICGROUP_ADD, 0, 0, 0, 0, 2029, 2030, 105}, MUSICGROUP_DEL);
}

void MusicGroupOption::hide() { gPlayer.hideMusicGroupOptionView(); }

int MusicGroupOption::onFunction(FrameItemData* item) {
  // Null for an empty group; the play, information and add cases then do nothing but close.
  const mediainfo* first = mArrayMediaInfo.getMediaInfo(0);
  switch (item->id) {
    case MUSICGROUP_PLAY:
      if (first != nullptr) playTracks(mArrayMediaInfo, *first);
      break;
    case MUSICGROUP_INFO:
      if (first != nullptr) gPlayer.showMusicInfoView(first);
      break;
    case MUSICGROUP_ADD:
      if (first != nullptr) gPlayer.showPlaylistViewHome(first, 1);
      break;
    case MUSICGROUP_DEL:
      if (gPlayer.messageView(this, kDeleteQuestion, 1) == VIEW_ID_YES) {
        for (int i = 0; i < mArrayMediaInfo.getCount(); ++i) {
          const mediainfo& track = *mArrayMediaInfo.getMediaInfo(i);
          // A track leaves the playing list only if its deletion succeeded, so a failed one stays
          // playable.
          if (deleteTrackFromCard(track)) dropFromPlayingList(track);
        }
        // Once after the loop, so the browser is not re-read for each track.
        refreshLibraryBrowser();
      }
      break;
    default:
      break;
  }
  close();
  return 0;
}

}  // namespace zelio
