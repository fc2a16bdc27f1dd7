#pragma once

#include <cstdint>

#include "view/View.h"

namespace zelio {

// The library browser: the playing list, all tracks, artists, albums (list and cover
// grid), genres and saved playlists, with drill-down and playback from any track.
class MediaView : public View {
 public:
  MediaView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
            int show = VIEW_SHOW_NORMAL);
  ~MediaView() override;

  int onCreate() override;
  int onDestroy() override;
  int onDraw() override;
  int onRender() override;
  int onNotify(View* fromView, uint32_t code, uint32_t parameter) override;
  int onCommand(uint32_t id, uint32_t code, View* fromView) override;

  // Entry operations of the library menu's tiles.
  void renewPlayingList();
  void renewMusicViewList();
  void renewAristList();
  void renewALbumList();
  void renewPlayList();
  void renewGenreList();

  int mMode = 0;
};

}  // namespace zelio
