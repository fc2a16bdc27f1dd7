/*
 * Offers play, information, add and delete for a single track. setMusicInfo keeps a copy, but
 * onFunction reads the record again by its id, so that a track gone from the library is noticed
 * before anything is done. mType decides what deleting means, and mPlaylistnum names the saved
 * playlist when the track is shown inside one.
 */
#include "player/screens/MusicOptionView.h"

#include "player/library/LibraryQueries.h"
#include "player/screens/LibraryPlay.h"
#include "player/shell/Player.h"
#include "player/library/TrackFiles.h"
#include "player/screens/messageView.h"
#include "party/Log.h"
#include "player/playback/playlist.h"

namespace zelio {

namespace {

// Two columns and two rows of 156-pixel tiles with 16 pixels between them: 76 + 156 + 16 = 248
// across, 236 + 156 + 16 = 408 down.
FrameItemData MusicOptionViewItems[] = {
    {MUSICGROUP_PLAY, 76, 236, 156, 156, 2056, 2055, 88},
    {MUSICGROUP_INFO, 248, 236, 156, 156, 2041, 2042, 11},
    {MUSICGROUP_ADD, 76, 408, 156, 156, 2029, 2030, 105},
    {MUSICGROUP_DEL, 248, 408, 156, 156, 2037, 2038, 91},
};

}  // namespace

MusicOptionView::MusicOptionView(const WCHAR* title, View* parent, const Rect* rect,
                                 uint32_t style, int show)
    : FramePopupView(title, parent, rect, style, show) {
  setTiles(MusicOptionViewItems);
  mCaptionBelowImage = 75;
  mCaptionTextSize = 24;
}

MusicOptionView::~MusicOptionView() { freeMediaInfo(mCurrentInfo); }

void MusicOptionView::setMusicInfo(const mediainfo* info) {
  freeMediaInfo(mCurrentInfo);
  if (info != nullptr) copyMediaInfo(mCurrentInfo, *info);
}

void MusicOptionView::hide() { gPlayer.hideMusicOperateView(); }

int MusicOptionView::onCommand(uint32_t id, uint32_t code, View* fromView) {
  ZLOGI("MyMusiceFrameView::onCommand");
  return FramePopupView::onCommand(id, code, fromView);
}

void MusicOptionView::remove(const mediainfo& track) {
  if (mType == OPERATE_TYPE_MUSIC_PLAYLIST) {
    ZLOGI("OPERATE_TYPE_MUSIC_PLAYLIST");
    // Removes the entry by the track's md5 from that playlist; the file and the playing list are
    // left as they are.
    LibraryQueries::deleteFromPlaylist(gmediaprovider, mPlaylistnum,
                                       track.md5 != nullptr ? track.md5 : "");
  } else if (deleteTrackFromCard(track)) {
    dropFromPlayingList(track);
  }
  refreshLibraryBrowser();
}

int MusicOptionView::onFunction(FrameItemData* item) {
  mediainfo track{};
  if (!readTrackById(mCurrentInfo.id, track)) {
    ZLOGE("MusicOptionView: track %d is no longer in the library", mCurrentInfo.id);
    close();
    // No release is needed on this path, as readTrackById copies nothing when it returns false.
    return 0;
  }
  switch (item->id) {
    case MUSICGROUP_PLAY:
      if (gPlaylist != nullptr) {
        // Makes the track current without clearing the playing list, unlike playTracks;
        // playCurrentTrack then starts whatever is current.
        gPlaylist->playMediaInfo(track);
        playCurrentTrack();
      }
      break;
    case MUSICGROUP_INFO:
      gPlayer.showMusicInfoView(&track);
      break;
    case MUSICGROUP_ADD:
      gPlayer.showPlaylistViewHome(&mCurrentInfo, 0);
      break;
    case MUSICGROUP_DEL:
      if (gPlayer.messageView(this, kDeleteQuestion, 1) == VIEW_ID_YES) remove(track);
      break;
    default:
      break;
  }
  // The cases all break to this point, so the copy is released once, after the calls that use it.
  freeMediaInfo(track);
  close();
  return 0;
}

}  // namespace zelio
