#pragma once

#include "player/screens/frameView.h"
#include "player/library/mediaprovider.h"

namespace zelio {

enum MusicOptionItemsId : int {
  MUSICGROUP_BACK = 0,
  MUSICGROUP_PLAY = 1,
  MUSICGROUP_INFO = 2,
  MUSICGROUP_ADD = 3,
  MUSICGROUP_DEL = 4,
};

// The pop-up over a group of tracks (an album, artist or genre): play all, add to a
// playlist, delete.
class MusicGroupOption : public FramePopupView {
 public:
  MusicGroupOption(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                   int show = VIEW_SHOW_NORMAL);

  int onFunction(FrameItemData* item) override;

  ArrayMediaInfo mArrayMediaInfo;  // the group's tracks, filled by the library browser

 protected:
  void hide() override;
};

}  // namespace zelio
