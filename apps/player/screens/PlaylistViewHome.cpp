#include "player/screens/PlaylistViewHome.h"

#include "player/screens/LibraryPlay.h"
#include "player/screens/MusicGroupOption.h"
#include "player/shell/Player.h"
#include "player/widgets/ScreenDraw.h"
#include "player/screens/mediaView.h"
#include "party/Log.h"
#include "player/playback/playlist.h"
#include "player/widgets/titleView.h"

namespace zelio {

namespace {
constexpr uint32_t kListStyle = 3;
constexpr int kTitleText = 5;
constexpr int kPlaylistsTitle = 105;
}  // namespace

PlaylistViewHome::PlaylistViewHome(const WCHAR* title, View* parent, const Rect* rect,
                                   uint32_t style, int show)
    : ParentView(title, parent, rect, style, show) {}

PlaylistViewHome::~PlaylistViewHome() { freeMediaInfo(mCurrentInfo); }

int PlaylistViewHome::onCreate() {
  mChildren.adopt(mTitle, makeTitleBar(this, kTitleText));
  mChildren.adopt(mListView,
                  makeList<MediaListView>(this, L"Playlist List", belowTitle(*this), kListStyle));
  setFocus();
  invalidateRect(nullptr);
  return 0;
}

void PlaylistViewHome::initPlayList() {
  if (mListView == nullptr) return;
  mListView->deleteAllItems();
  if (!mPlayListAdapter) mPlayListAdapter = std::make_unique<PlayListAdapter>(mListView);
  mPlayListAdapter->mArrayPlayList.clear();
  mPlayListAdapter->refresh();
  if (mTitle != nullptr) {
    mTitle->setTitle(kPlaylistsTitle);
    mTitle->invalidateRect(nullptr);
  }
}

void PlaylistViewHome::setMusicInfo(const mediainfo* info) {
  freeMediaInfo(mCurrentInfo);
  if (info != nullptr) copyMediaInfo(mCurrentInfo, *info);
}

void PlaylistViewHome::addToPlaylist(int playlistId) {
  if (gPlaylist == nullptr) return;
  if (mSingleSong) {
    MusicGroupOption* group = gPlayer.mMusicOptionView;
    if (group == nullptr) return;
    gPlaylist->insertToPlaylist(playlistId, group->mArrayMediaInfo);  // all or none
    return;
  }
  mediainfo track{};
  if (readTrackById(mCurrentInfo.id, track)) {
    gPlaylist->insertToPlaylist(playlistId, track.md5);
    freeMediaInfo(track);
  } else {
    ZLOGE("PlaylistViewHome: track %d is no longer in the library", mCurrentInfo.id);
  }
}

void PlaylistViewHome::chooseRow(int row) {
  if (!mPlayListAdapter || row < 0 || row >= mPlayListAdapter->getCount()) return;
  const int id = mPlayListAdapter->mArrayPlayList.mList[row].id;
  if (id < 0) {
    if (mPlayListAdapter->getCount() <= kMaxRows && gPlaylist != nullptr) {
      gPlaylist->newPlaylist();
      initPlayList();
    }
    return;
  }
  addToPlaylist(id);
  gPlayer.hidePlayingView();
}

int PlaylistViewHome::onNotify(View* fromView, uint32_t code, uint32_t data) {
  ZLOGI("PlaylistViewHome musicInfo");
  ZLOGI("PlaylistViewHome musicInfo mCurrentInfo.id=%d", mCurrentInfo.id);
  if (code != 1 || fromView == nullptr) return 0;
  if (fromView == mListView) {
    chooseRow(static_cast<int>(data));
  } else if (fromView == mTitle) {
    gPlayer.hidePlayingView();
  }
  return 0;
}

int PlaylistViewHome::onDraw() {
  ZLOGI("MediaViewinfo onDraw");
  return drawBlackScreen(*this);
}

}  // namespace zelio
