#pragma once

#include <cstdint>
#include <memory>

#include "player/library/mediaprovider.h"
#include "player/widgets/ScreenKit.h"
#include "view/View.h"

namespace zelio {

class MediaListView;
class PlayListAdapter;
class TitleView;

// The playlist chooser: the saved playlists and a tile that creates one; choosing a playlist
// adds the track (or the group of the group pop-up) to it.
class PlaylistViewHome : public ParentView {
 public:
  static constexpr int kMaxRows = 8;  // the new-playlist tile works up to this many rows

  PlaylistViewHome(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                   int show = VIEW_SHOW_NORMAL);
  ~PlaylistViewHome() override;

  int onCreate() override;
  int onNotify(View* fromView, uint32_t code, uint32_t data) override;
  int onDraw() override;

  void initPlayList();
  void setMusicInfo(const mediainfo* info);

  MediaListView* mListView = nullptr;
  bool mSingleSong = false;
  TitleView* mTitle = nullptr;
  std::unique_ptr<PlayListAdapter> mPlayListAdapter;
  mediainfo mCurrentInfo{};

 private:
  void chooseRow(int row);
  void addToPlaylist(int playlistId);
};

}  // namespace zelio
