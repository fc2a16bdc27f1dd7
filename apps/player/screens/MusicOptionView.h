#pragma once

#include "player/screens/MusicGroupOption.h"
#include "player/screens/frameView.h"
#include "player/library/mediaprovider.h"

namespace zelio {

enum : int {
  OPERATE_TYPE_MUSIC_NORMAL = 983232,    // a library track
  OPERATE_TYPE_MUSIC_PLAYLIST = 983233,  // a track shown inside a saved playlist
};

// The pop-up over one track: play, information, add to a playlist, delete (from the
// library and the card, or only from the saved playlist it is shown in).
class MusicOptionView : public FramePopupView {
 public:
  MusicOptionView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                  int show = VIEW_SHOW_NORMAL);
  ~MusicOptionView() override;

  int onFunction(FrameItemData* item) override;
  int onCommand(uint32_t id, uint32_t code, View* fromView) override;
  // Copies the track the pop-up acts on.
  void setMusicInfo(const mediainfo* info);

  mediainfo mCurrentInfo{};
  int mType = OPERATE_TYPE_MUSIC_NORMAL;
  int mPlaylistnum = -1;

 protected:
  void hide() override;

 private:
  void remove(const mediainfo& track);
};

}  // namespace zelio
