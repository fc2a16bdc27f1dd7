/*
 * Runs the library browser as one list view whose rows come from one of many adapters, with mMode
 * recording which list is on screen. Taps and long presses arrive in onNotify, are sorted by the
 * type stored in the row, and play tracks, open options or drill down by giving another adapter a
 * query and passing it to showList. back() reads mMode to find the parent list, so mMode, the
 * title and the shown adapter have to change together. onCreate must run before a list is shown,
 * since showList does nothing without the list view.
 */
#include "player/screens/mediaView.h"

#include <cstring>
#include <memory>

#include "player/Protocol.h"
#include "player/library/LibraryQueries.h"
#include "player/screens/LibraryPlay.h"
#include "player/screens/MusicGroupOption.h"
#include "player/screens/MusicOptionView.h"
#include "player/shell/Player.h"
#include "player/widgets/ScreenDraw.h"
#include "party/Log.h"
#include "party/String.h"
#include "player/playback/playlist.h"
#include "player/widgets/titleView.h"
#include "view/Button.h"
#include "view/Trackbar.h"

namespace zelio {

namespace {

constexpr uint32_t kListStyle = 3;
constexpr int kMaxPlaylistEntries = 8;  // the new-playlist entry works up to this many entries
// The bar appears for more rows than this, so 31 rows show it and 30 do not; after a removal the
// lower limit keeps it for 30 rows as well.
constexpr int kFastBarThreshold = 30;
constexpr int kFastBarThresholdAfterRemoval = 29;

// Title texts.
constexpr int kTitleNowPlaying = 3;
constexpr int kTitleAllMusic = 4;
constexpr int kTitleArtists = 5;
constexpr int kTitleAlbums = 6;
constexpr int kTitlePlaylists = 105;
constexpr int kTitleGenres = 107;

struct OrderButton {
  uint32_t id;
  int x;
  int textId;
};
constexpr OrderButton kOrderButtons[] = {
    {MEDIA_ORDER_TILE, 0, 93},
    {MEDIA_ORDER_ALBUM, 120, 94},
    {MEDIA_ORDER_ARTIST, 240, 95},
    {MEDIA_ORDER_TIME, 360, 96},
};

// Maps null to an empty string, because building a std::string from a null pointer is undefined
// behaviour.
std::string text(const char* value) { return value != nullptr ? value : ""; }

}  // namespace

int MediaListView::compare(ListViewRecord* a, ListViewRecord* b) { return compareFoldersFirst(a, b); }

MediaView::MediaView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style, int show)
    : ParentView(title, parent, rect, style, show) {}

// adopt fills the member pointers, so each control has to be adopted before later lines use it.
// The bar and the order buttons start hidden; updateFastMoveBar and showOrderButtons reveal them.
int MediaView::onCreate() {
  mChildren.adopt(mTitleView, makeTitleBar(this, 0, TitleView::kStyleBackAndMenu));
  const Rect listRect = belowTitle(*this);
  mChildren.adopt(mListView, new MediaListView(L"Media List", this, &listRect, kListStyle));
  mListView->setTextColor(0xffffff, 255);
  mListView->onCreate();

  const Rect barRect(400, 93, 480, 93 + 650);
  mChildren.adopt(mFastMoveTrackbar, new Trackbar(0, L"fastmove", this, &barRect,
                                                  Trackbar::kStyleVertical, VIEW_SHOW_HIDE));
  CTRL_TRACKBAR_LAYOUT layout;
  layout.m_iImageBk = 2293;
  layout.m_iImageThumb = 2294;
  // The thumb reaches 30 pixels either side of the track's centre line: 60 pixels wide, as
  // its image. (A width of -30 would put it at x 455, mostly beyond the screen's edge.)
  layout.m_sizeThumb = Size(60, 60);
  mFastMoveTrackbar->setLayout(layout);
  mFastMoveTrackbar->setRange(0, 100);
  mFastMoveTrackbar->setPosition(0);

  Button** buttons[] = {&mOrderByTitle, &mOrderByAlbum, &mOrderByArtist, &mOrderByAdd};
  for (size_t i = 0; i < std::size(kOrderButtons); ++i) {
    const Rect r(kOrderButtons[i].x, 69, kOrderButtons[i].x + 120, 69 + 69);
    auto* button = new Button(kOrderButtons[i].id, L"order", this, &r, 0, VIEW_SHOW_HIDE);
    mChildren.adopt(*buttons[i], button)->setTitle(kOrderButtons[i].textId);
  }
  ZLOGI("leave\n");
  invalidateRect(nullptr);
  return 0;
}

int MediaView::onDraw() {
  ZLOGI("MediaView onDraw");
  return drawWallpaperScreen(*this, gPlayer.WallPaperID);
}

// ---- showing a list ----

template <typename T>
T& MediaView::adapter(std::unique_ptr<T>& slot) {
  // An adapter is made on first use and then kept, so its filter, query and scroll offset are
  // still there when back() returns to it.
  if (!slot) slot = std::make_unique<T>(mListView);
  return *slot;
}

// The old rows leave the list view before refresh() supplies new ones, and the offset is set last,
// once the rows it applies to are listed.
void MediaView::showList(BaseAdapter& list, int titleId, int mode) {
  if (mListView == nullptr) return;
  mListView->deleteAllItems();
  list.refresh();
  showListed(list, titleId, mode);
}

void MediaView::showListed(BaseAdapter& list, int titleId, int mode) {
  mListView->setZoneY(list.getYoffset());
  if (mTitleView != nullptr) mTitleView->setTitle(titleId);
  mMode = mode;
  mListView->invalidateRect(nullptr);
}

void MediaView::setMenuImages(int normalId, int pressId) {
  if (mTitleView != nullptr) mTitleView->setMenuImageResId(normalId, pressId);
}

void MediaView::showOrderButtons(bool show) {
  mMenuisshow = show;
  for (Button* button : {mOrderByTitle, mOrderByAlbum, mOrderByArtist, mOrderByAdd}) {
    if (button != nullptr) button->onShow(show ? VIEW_SHOW_NORMAL : VIEW_SHOW_HIDE);
  }
  invalidateRect(nullptr);
}

void MediaView::updateFastMoveBar(int threshold) {
  if (mFastMoveTrackbar == nullptr || mListView == nullptr) return;
  const bool show = mListView->getItemCount() > threshold;
  if (show) mFastMoveTrackbar->setPosition(0);
  mFastMoveTrackbar->onShow(show ? VIEW_SHOW_NORMAL : VIEW_SHOW_HIDE);
}

BaseAdapter* MediaView::shownAdapter() {
  return mListView != nullptr ? mListView->getAdapter() : nullptr;
}

void MediaView::refreshShown() {
  if (BaseAdapter* shown = shownAdapter()) shown->refresh();
}

// showList restores the saved offset, and a list of five or more entries is then moved back to the
// top; a shorter one keeps the restored offset.
void MediaView::renewPlayingList() {
  PlayingListAdapter& list = adapter(mPlayingListAdapter);
  showList(list, kTitleNowPlaying, MEDIA_NOW_PLAYING);
  if (list.getCount() > 4) mListView->setZoneY(0);
}

// Entering from the tile sets title order again, whichever order button was tapped before. The
// fast-move bar comes last because it needs the new row count.
void MediaView::renewMusicViewList() {
  MusicAdapter& list = adapter(mMusicAdapter);
  list.setOrder(MEDIA_ORDER_TILE);
  showList(list, kTitleAllMusic, MEDIA_MUSIC_ALL_MUSIC);
  setMenuImages(2061, 2060);
  updateFastMoveBar(kFastBarThreshold);
}

void MediaView::renewAristList() {
  ArtistAdapter& list = adapter(mArtistAdapter);
  list.setGenre("");
  showList(list, kTitleArtists, MEDIA_MUSIC_ARTIST);
}

void MediaView::renewALbumList() {
  AlbumAdapter& list = adapter(mAlbumAdapter);
  list.setFilter("", "");
  showList(list, kTitleAlbums, MEDIA_MUSIC_ALBUM);
  setMenuImages(2036, 2031);
}

void MediaView::renewPlayList() {
  if (!mPlayListAdapter) mPlayListAdapter = std::make_unique<PlayListAdapter>(mListView);
  mPlayListAdapter->mArrayPlayList.clear();
  showList(*mPlayListAdapter, kTitlePlaylists, MEDIA_MUSIC_PLAYLIST);
}

void MediaView::renewGenreList() { showList(adapter(mGenreAdapter), kTitleGenres, MEDIA_MUSIC_GENRE); }

// ---- taps ----

const mediainfo* MediaView::rowRecord(int row) {
  BaseAdapter* shown = shownAdapter();
  return shown != nullptr ? static_cast<const mediainfo*>(shown->getItem(row)) : nullptr;
}

// Hands over the ids of the whole shown list along with the tapped record. The dynamic_cast gives
// null when the shown adapter is not a MediaAdapter, and nothing is played then.
void MediaView::playTrackList(int row) {
  auto* tracks = dynamic_cast<MediaAdapter*>(shownAdapter());
  const mediainfo* tapped = rowRecord(row);
  if (tracks == nullptr || tapped == nullptr) return;
  playTrackIds(tracks->rows().ids(), *tapped);
  gPlayer.showPlayingView();
  refreshShown();
}

// The mode decides how narrow the track query is: genre, artist and album; artist and album; or
// album alone. Genre and artist come from the parent adapter's filter, not from the tapped row, so
// the tracks match the path taken. Each route has its own adapter, which leaves the parent list
// intact for back().
void MediaView::openAlbum(const mediainfo& album) {
  const std::string name = text(album.album);
  if (mMode == MEDIA_MUSIC_GENERARTISTALBLUM && mGenreArtistAlbumAdapter) {
    MusicAdapter& list = adapter(mGenreArtistAlbumMusicAdapter);
    list.setQuery(LibraryQueries::genreArtistAlbumTracks(mGenreArtistAlbumAdapter->mGenre,
                                                         mGenreArtistAlbumAdapter->mArtist, name));
    showList(list, kTitleGenres, MEDIA_MUSIC_GENER_ARTISTALBUM_MUSIC);
    setMenuImages(0, 0);
  } else if (mMode == MEDIA_ARTIST_ALBUM && mArtistAlbumAdapter) {
    MusicAdapter& list = adapter(mArtistMusicAdapter);
    list.setQuery(LibraryQueries::artistAlbumTracks(mArtistAlbumAdapter->mArtist, name));
    showList(list, kTitleArtists, MEDIA_ARTIST_ALBUM_MUSIC);
  } else {
    MusicAdapter& list = adapter(mAlbumMusicAdapter);
    list.setQuery(LibraryQueries::albumTracks(name));
    showList(list, kTitleAlbums, MEDIA_MUSIC_ALBUM_MUSIC);
    setMenuImages(0, 0);
  }
}

void MediaView::openArtist(const mediainfo& artist) {
  if (mMode == MEDIA_MUSIC_GENERARTIST && mGenreArtistAdapter) {
    AlbumAdapter& list = adapter(mGenreArtistAlbumAdapter);
    list.setFilter(text(artist.artist), mGenreArtistAdapter->mGenre);
    mGenreArtistAlbum = 1;
    showList(list, kTitleGenres, MEDIA_MUSIC_GENERARTISTALBLUM);
  } else {
    AlbumAdapter& list = adapter(mArtistAlbumAdapter);
    list.setFilter(text(artist.artist), "");
    showList(list, kTitleArtists, MEDIA_ARTIST_ALBUM);
  }
}

// mGenreArtist stays 1 while the path is below a genre; onLongPress reads it to keep the genre in
// an artist's group, and back() clears it.
void MediaView::openGenre(const mediainfo& genre) {
  ArtistAdapter& list = adapter(mGenreArtistAdapter);
  list.setGenre(text(genre.genre));
  mGenreArtist = 1;
  showList(list, kTitleGenres, MEDIA_MUSIC_GENERARTIST);
}

void MediaView::openPlaylistEntry(int row) {
  if (!mPlayListAdapter || row < 0 || row >= mPlayListAdapter->getCount()) return;
  const int id = mPlayListAdapter->mArrayPlayList.mList[row].id;
  if (id < 0) {
    // The count includes the creating entry itself: with 8 entries in the array a tap still adds a
    // playlist, with 9 it does nothing.
    if (mPlayListAdapter->getCount() <= kMaxPlaylistEntries && gPlaylist != nullptr) {
      gPlaylist->newPlaylist();
      mPlayListAdapter->mArrayPlayList.clear();
      showList(*mPlayListAdapter, kTitlePlaylists, MEDIA_MUSIC_PLAYLIST);
    }
    return;
  }
  MusicAdapter& list = adapter(mPlayListMemAdapter);
  list.setQuery(LibraryQueries::playlistTracks(id));
  mCurrentPlaylistId = id;
  showList(list, kTitlePlaylists, MEDIA_MUSIC_PLAYLIST_MEM);
}

// The row's lParam holds its type, which picks the handler. Playlist and playing rows are dealt
// with first because they need no mediainfo record; the remaining types do.
void MediaView::onTap(int row) {
  if (mListView == nullptr) return;
  ListViewRecord* record = mListView->recordAt(row);
  if (record == nullptr) return;
  const int kind = static_cast<int>(record->item().lParam);
  if (kind == PLAYLIST_TPYE) {
    openPlaylistEntry(row);
    return;
  }
  if (kind == PLAYING_TYPE) {
    if (gPlaylist == nullptr) return;
    gPlaylist->moveToPosition(row);
    playCurrentTrack();
    gPlayer.showPlayingView();
    return;
  }
  const mediainfo* info = rowRecord(row);
  if (info == nullptr) return;
  mediainfo chosen;
  copyMediaInfo(chosen, *info);  // the drill-down below replaces the rows
  switch (kind) {
    case MUSIC_TYPE:
      playTrackList(row);
      break;
    case ALBUM_TYPE:
      openAlbum(chosen);
      break;
    case ARTIST_TYPE:
      openArtist(chosen);
      break;
    case GENRE_TYPE:
      openGenre(chosen);
      break;
    default:
      break;
  }
  // Each case ends in break rather than return, so that control reaches this call and the copy is
  // released.
  freeMediaInfo(chosen);
}

// ---- long presses ----

void MediaView::initGroupView(const char* artist, const char* album, const char* genre) {
  // The options view is shown first because gPlayer.mMusicOptionView is read only afterwards; its
  // array is cleared so no tracks of an earlier group remain.
  gPlayer.showMusicGroupOptionView();
  MusicGroupOption* group = gPlayer.mMusicOptionView;
  if (group == nullptr) return;
  group->mArrayMediaInfo.clear();
  LibraryQueries::read(gmediaprovider, LibraryQueries::groupTracks(artist, album, genre),
                       group->mArrayMediaInfo);
}

void MediaView::onLongPress(int row) {
  if (mListView == nullptr) return;
  ListViewRecord* record = mListView->recordAt(row);
  if (record == nullptr) return;
  const int kind = static_cast<int>(record->item().lParam);
  if (kind == PLAYLIST_TPYE) {
    if (!mPlayListAdapter || row >= mPlayListAdapter->getCount()) return;
    const PlaylistItem& entry = mPlayListAdapter->mArrayPlayList.mList[row];
    if (entry.id >= 0) gPlayer.showPlaylistOperateView(&entry);
    return;
  }
  const mediainfo* info = rowRecord(row);
  if (info == nullptr || kind == PLAYING_TYPE) return;
  switch (kind) {
    case MUSIC_TYPE:
      gPlayer.showMusicOperateView(info);
      if (mMode == MEDIA_MUSIC_PLAYLIST_MEM && gPlayer.mMusicOperateView != nullptr) {
        ZLOGI("mCurrentPlaylistId=%d", mCurrentPlaylistId);
        gPlayer.mMusicOperateView->mType = OPERATE_TYPE_MUSIC_PLAYLIST;
        gPlayer.mMusicOperateView->mPlaylistnum = mCurrentPlaylistId;
      }
      break;
    case ALBUM_TYPE:
      // The group keeps the limits of the path taken: an album below a genre and artist passes all
      // three values, one below an artist passes two, and one from the full album list passes only
      // its name.
      if (mMode == MEDIA_MUSIC_GENERARTISTALBLUM && mGenreArtistAlbumAdapter) {
        initGroupView(info->artist, info->album, mGenreArtistAlbumAdapter->mGenre.c_str());
      } else if (mMode == MEDIA_ARTIST_ALBUM) {
        initGroupView(info->artist, info->album, nullptr);
      } else {
        initGroupView(nullptr, info->album, nullptr);
      }
      break;
    case ARTIST_TYPE:
      if (mGenreArtist == 1 && mGenreArtistAdapter) {
        initGroupView(info->artist, nullptr, mGenreArtistAdapter->mGenre.c_str());
      } else {
        initGroupView(info->artist, nullptr, nullptr);
      }
      break;
    case GENRE_TYPE:
      initGroupView(nullptr, nullptr, info->genre);
      break;
    default:
      break;
  }
}

// ---- title bar ----

void MediaView::back() {
  switch (mMode) {
    case MEDIA_MUSIC_ALBUM_MUSIC:
      showList(adapter(mAlbumAdapter), kTitleAlbums, MEDIA_MUSIC_ALBUM);
      setMenuImages(2036, 2031);
      break;
    case MEDIA_MUSIC_GENER_ARTISTALBUM_MUSIC:
      showList(adapter(mGenreArtistAlbumAdapter), kTitleGenres, MEDIA_MUSIC_GENERARTISTALBLUM);
      break;
    case MEDIA_MUSIC_GENERARTIST:
      mGenreArtist = 0;
      showList(adapter(mGenreAdapter), kTitleGenres, MEDIA_MUSIC_GENRE);
      break;
    case MEDIA_MUSIC_GENERARTISTALBLUM:
      mGenreArtistAlbum = 0;
      showList(adapter(mGenreArtistAdapter), kTitleGenres, MEDIA_MUSIC_GENERARTIST);
      break;
    case MEDIA_MUSIC_PLAYLIST_MEM:
      mCurrentPlaylistId = -1;
      renewPlayList();
      break;
    case MEDIA_ARTIST_ALBUM:
      showList(adapter(mArtistAdapter), kTitleArtists, MEDIA_MUSIC_ARTIST);
      break;
    case MEDIA_ARTIST_ALBUM_MUSIC:
      showList(adapter(mArtistAlbumAdapter), kTitleArtists, MEDIA_ARTIST_ALBUM);
      break;
    default:
      postMessage(this, VM_DESTROY, 0, 0);
      break;
  }
}

void MediaView::menu() {
  // The album list and the cover grid show one result: a switch lists it again unread.
  if (mMode == MEDIA_MUSIC_ALBUM) {
    AlbumBigIonAdapter& grid = adapter(mAlbumBigIonAdapter);
    // The grid has to receive the rows before switchAlbumView runs, because that only relists what
    // the adapter already holds.
    grid.shareRows(adapter(mAlbumAdapter));
    switchAlbumView(grid, MEDIA_MUSIC_ALBUMBIG);
    setMenuImages(2034, 2035);
  } else if (mMode == MEDIA_MUSIC_ALBUMBIG) {
    switchAlbumView(adapter(mAlbumAdapter), MEDIA_MUSIC_ALBUM);
    setMenuImages(2036, 2031);
  } else if (mMode == MEDIA_MUSIC_ALL_MUSIC) {
    showOrderButtons(!mMenuisshow);
  }
}

void MediaView::switchAlbumView(AlbumAdapter& albums, int mode) {
  if (mListView == nullptr) return;
  mListView->deleteAllItems();
  albums.relist();
  ZLOGI("albums listed again: %d rows, mode %d", albums.getCount(), mode);
  showListed(albums, kTitleAlbums, mode);
}

// ---- fast scrolling ----

int MediaView::barValueForOffset(int offsetY, int contentHeight) {
  if (offsetY == 0) return 0;
  if (offsetY + contentHeight == kVisibleListHeight) return 100;
  const int range = contentHeight - kVisibleListHeight;
  if (range <= 0) return 0;
  const int value = -offsetY * 100 / range;
  return value > 100 ? 100 : value < 0 ? 0 : value;
}

// The share is taken of the whole content height and then held at the lowest offset that still
// fills the view. With contentHeight 7280, value 50 gives -3640, while value 95 gives -6916 and is
// held at 728 - 7280 = -6552.
int MediaView::offsetForBarValue(int value, int contentHeight) {
  if (value <= 0) return 0;
  const int offset = -contentHeight * value / 100;
  const int lowest = kVisibleListHeight - contentHeight;
  return offset < lowest ? lowest : offset;
}

void MediaView::onListScrolled() {
  if (mFastMoveTrackbar == nullptr || !mFastMoveTrackbar->isShown()) return;
  mFastMoveTrackbar->setPosition(barValueForOffset(mListView->getZoneY(), mListView->getZoneCY()));
  mFastMoveTrackbar->invalidateRect(nullptr);
}

void MediaView::onBarMoved() {
  ZLOGI("seek Bar change");
  const int offset = offsetForBarValue(mFastMoveTrackbar->getPosition(), mListView->getZoneCY());
  // For content shorter than 728 the limit in offsetForBarValue is positive, for example 728 - 500
  // = 228, and this test keeps the list at 0.
  mListView->setZoneY(offset > 0 ? 0 : offset);
}

// Senders are told apart by pointer. The null tests matter because a control not yet created is
// also null, and a notification without a sender would otherwise match it.
int MediaView::onNotify(View* fromView, uint32_t code, uint32_t parameter) {
  if (fromView != nullptr && fromView == mListView) {
    if (code == LISTVIEW_NOTIFY_TAP) onTap(static_cast<int>(parameter));
    if (code == LISTVIEW_NOTIFY_LONG_PRESS) onLongPress(static_cast<int>(parameter));
    if (code == LISTVIEW_NOTIFY_FLING) onListScrolled();
  } else if (fromView != nullptr && fromView == mFastMoveTrackbar) {
    if (code == Trackbar::kNotifyChanging) onBarMoved();
  } else if (fromView != nullptr && fromView == mTitleView) {
    if (code == TitleView::kNotifyBack) back();
    if (code == TitleView::kNotifyMenu) menu();
  } else if (fromView == nullptr && code == kNotifyLibraryRemoved) {
    refreshShown();
    updateFastMoveBar(kFastBarThresholdAfterRemoval);
  } else if (code == kNotifyLibraryRefresh) {
    refreshShown();
    updateFastMoveBar(kFastBarThreshold);
  }
  return 0;
}

int MediaView::onCommand(uint32_t id, uint32_t code, View*) {
  switch (id) {
    case SETTING_BACK:
      gPlayer.showPlayingView();
      postMessage(this, VM_DESTROY, 0, 0);
      break;
    case SETTING_ORDER:
      showOrderButtons(!mMenuisshow);
      break;
    case MEDIA_ORDER_TILE:
    case MEDIA_ORDER_ALBUM:
    case MEDIA_ORDER_ARTIST:
    case MEDIA_ORDER_TIME:
      // The buttons are hidden even when no sorting follows. Rows are removed before
      // setMusicOrderby, which receives the button id as the order code, and mMode is checked
      // because the music adapter is kept after its list leaves the screen.
      showOrderButtons(false);
      if (mMode == MEDIA_MUSIC_ALL_MUSIC && mMusicAdapter) {
        mListView->deleteAllItems();
        mMusicAdapter->setMusicOrderby(static_cast<int>(id));
      }
      break;
    case kSwipeCommand:
      if (code == kSwipeLeft) {
        ZLOGI("GESTURE_ID");
        setSceneSwitchType(SCENE_SWITCH_LEFT_MOVE);
        gPlayer.showPlayingView();
      }
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace zelio
