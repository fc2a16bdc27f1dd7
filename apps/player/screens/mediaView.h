#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "player/library/mediaprovider.h"
#include "player/widgets/MediaAdapters.h"
#include "player/widgets/ScreenKit.h"
#include "view/ListView.h"
#include "view/View.h"

namespace zelio {

class Button;
class PlayListAdapter;
class TitleView;
class Trackbar;

// The list the library browser shows: folders first, then names without regard to case.
class MediaListView : public ListView {
 public:
  using ListView::ListView;
  int compare(ListViewRecord* a, ListViewRecord* b) override;
};

// What the library browser shows (mMode).
enum : int {
  MEDIA_NOW_PLAYING = 1,
  MEDIA_MUSIC_ALL_MUSIC = 2,
  MEDIA_MUSIC_DIRECTORY = 3,
  MEDIA_MUSIC_ARTIST = 4,
  MEDIA_MUSIC_ALBUM = 5,
  MEDIA_MUSIC_ALBUMBIG = 6,
  MEDIA_MUSIC_PLAYLIST = 7,
  MEDIA_MUSIC_GENRE = 8,
  MEDIA_MUSIC_ALBUM_MUSIC = 9,
  MEDIA_MUSIC_ARTIST_MUSIC = 10,
  MEDIA_MUSIC_GENER_ARTISTALBUM_MUSIC = 11,
  MEDIA_MUSIC_GENERARTIST = 12,
  MEDIA_MUSIC_GENERARTISTALBLUM = 13,
  MEDIA_MUSIC_GENERMUSIC = 14,
  MEDIA_MUSIC_PLAYLIST_MEM = 15,
  MEDIA_ARTIST_ALBUM = 16,
  MEDIA_ARTIST_ALBUM_MUSIC = 17,
};

// Commands of the browser's controls.
enum : uint32_t { SETTING_BACK = 1, SETTING_ORDER = 2 };

// The library browser: the playing list, all tracks, artists, albums (list and cover
// grid), genres and saved playlists, with drill-down; a tap on a track plays the shown
// list from it, a long press opens its options.
class MediaView : public ParentView {
 public:
  static constexpr int kVisibleListHeight = 728;

  MediaView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
            int show = VIEW_SHOW_NORMAL);

  int onCreate() override;
  int onDraw() override;
  int onNotify(View* fromView, uint32_t code, uint32_t parameter) override;
  int onCommand(uint32_t id, uint32_t code, View* fromView) override;

  // Entry operations of the library menu's tiles.
  void renewPlayingList();
  void renewMusicViewList();
  void renewAristList();
  void renewALbumList();
  void renewPlayList();
  void renewGenreList();

  // The group options of the tracks matching artist, album and genre (empty: any).
  void initGroupView(const char* artist, const char* album, const char* genre);

  // The fast-move bar's value for the list's offset, and the offset for a bar value.
  static int barValueForOffset(int offsetY, int contentHeight);
  static int offsetForBarValue(int value, int contentHeight);

  ArrayMediaInfo mMusicArrayList;
  int mGenreArtist = 0;
  int mGenreArtistAlbum = 0;
  MediaListView* mListView = nullptr;
  std::unique_ptr<MusicAdapter> mMusicAdapter;
  std::unique_ptr<MusicAdapter> mAlbumMusicAdapter;
  std::unique_ptr<MusicAdapter> mPlayListMemAdapter;
  std::unique_ptr<MusicAdapter> mGenreArtistAlbumMusicAdapter;
  std::unique_ptr<MusicAdapter> mArtistMusicAdapter;
  std::unique_ptr<AlbumAdapter> mAlbumAdapter;
  std::unique_ptr<AlbumBigIonAdapter> mAlbumBigIonAdapter;
  std::unique_ptr<ArtistAdapter> mArtistAdapter;
  std::unique_ptr<GenreAdapter> mGenreAdapter;
  std::unique_ptr<PlayListAdapter> mPlayListAdapter;
  std::unique_ptr<PlayingListAdapter> mPlayingListAdapter;
  std::unique_ptr<ArtistAdapter> mGenreArtistAdapter;
  std::unique_ptr<AlbumAdapter> mGenreArtistAlbumAdapter;
  std::unique_ptr<AlbumAdapter> mArtistAlbumAdapter;
  TitleView* mTitleView = nullptr;
  Trackbar* mFastMoveTrackbar = nullptr;
  Button* mOrderByTitle = nullptr;
  Button* mOrderByAlbum = nullptr;
  Button* mOrderByArtist = nullptr;
  Button* mOrderByAdd = nullptr;
  bool mMenuisshow = false;
  int mCurrentPlaylistId = -1;
  int mMode = 0;

 private:
  template <typename T>
  T& adapter(std::unique_ptr<T>& slot);
  // Shows `list` (refreshed, at its saved offset) under `titleId` in `mode`.
  void showList(BaseAdapter& list, int titleId, int mode);
  // The same for a list whose rows are already listed.
  void showListed(BaseAdapter& list, int titleId, int mode);
  // Between the album list and the cover grid: the same rows listed again in `mode`.
  void switchAlbumView(AlbumAdapter& albums, int mode);
  void setMenuImages(int normalId, int pressId);
  void showOrderButtons(bool show);
  // The bar, shown with value 0 when the list has more than `threshold` rows.
  void updateFastMoveBar(int threshold);
  void refreshShown();
  BaseAdapter* shownAdapter();
  const mediainfo* rowRecord(int row);
  void onTap(int row);
  void onLongPress(int row);
  void playTrackList(int row);
  void openAlbum(const mediainfo& album);
  void openArtist(const mediainfo& artist);
  void openGenre(const mediainfo& genre);
  void openPlaylistEntry(int row);
  void back();
  void menu();
  void onListScrolled();
  void onBarMoved();
};

}  // namespace zelio
