/*
 * Plays, exports or deletes a saved playlist from a pop-up. mPlayListItem must be set beforehand:
 * its id selects the tracks and the playlist to delete, and its name goes to the export. The
 * tracks are read afresh on each choice.
 */
#include "player/screens/PlaylistOperateView.h"

#include "player/screens/LibraryPlay.h"
#include "player/shell/Player.h"
#include "player/library/TrackFiles.h"
#include "player/screens/messageView.h"

namespace zelio {

PlaylistOperateView::PlaylistOperateView(const WCHAR* title, View* parent, const Rect* rect,
                                         uint32_t style, int show)
    : FramePopupView(title, parent, rect, style, show) {
  setOptionTiles(PlAYLIST_PLAY, {PLAYLIST_ADD, 0, 0, 0, 0, 2039, 2040, 131}, PLAYLIST_DEL);
}

void PlaylistOperateView::hide() { gPlayer.hidePlaylistOperateView(); }

int PlaylistOperateView::onFunction(FrameItemData* item) {
  // Without a playing list object neither the query nor the deletion can run, so the pop-up just
  // closes.
  if (gPlaylist == nullptr) {
    close();
    return 0;
  }
  ArrayMediaInfo tracks;
  gPlaylist->queryPlaylistMem(&tracks, mPlayListItem.id);
  switch (item->id) {
    case PlAYLIST_PLAY:
      // An empty playlist is skipped, since there is no first track to start.
      if (tracks.getCount() > 0) playTracks(tracks, *tracks.getMediaInfo(0));
      break;
    case PLAYLIST_ADD:
      exportPlaylist(mPlayListItem.name, tracks);
      break;
    case PLAYLIST_DEL:
      if (gPlayer.messageView(this, kDeleteQuestion, 1) == VIEW_ID_YES) {
        gPlaylist->delPlaylist(mPlayListItem.id);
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
