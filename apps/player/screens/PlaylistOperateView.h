#pragma once

#include "player/screens/frameView.h"
#include "player/playback/playlist.h"

namespace zelio {

enum PlaylistOptionItemsId : int {
  PlAYLIST_PLAY = 0,
  PLAYLIST_ADD = 1,
  PLAYLIST_DEL = 2,
};

// The pop-up over a saved playlist: play, export as an M3U file, delete.
class PlaylistOperateView : public FramePopupView {
 public:
  PlaylistOperateView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                      int show = VIEW_SHOW_NORMAL);

  int onFunction(FrameItemData* item) override;

  PlaylistItem mPlayListItem;

 protected:
  void hide() override;
};

}  // namespace zelio
