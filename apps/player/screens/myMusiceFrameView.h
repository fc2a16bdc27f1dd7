/*
 * Declares the library menu, whose tile ids select the child view to open and whose two pointers
 * refer to the finder and media children.
 */
#pragma once

#include "player/screens/frameView.h"

namespace zelio {

class FinderView;
class MediaView;

enum MyMusicItemsId : int {
  MY_MUSIC_NOW_PLAYING = 0,
  MY_MUSIC_ALL_MUSIC = 1,
  MY_MUSIC_DIRECTORY = 2,
  MY_MUSIC_ARTIST = 3,
  MY_MUSIC_ALBUM = 4,
  MY_MUSIC_PLAYLIST = 5,
  MY_MUSIC_GENRE = 6,
};

// The library menu: now playing, all music, folders, artists, albums, playlists, genres.
class MyMusiceFrameView : public FrameView {
 public:
  MyMusiceFrameView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                    int show = VIEW_SHOW_NORMAL);

  int onFunction(FrameItemData* item) override;
  int onCommand(uint32_t id, uint32_t code, View* fromView) override;
  int onDelete(View* view, uint32_t flags) override;

  FinderView* mFinderView = nullptr;
  MediaView* mMeidaView = nullptr;

 private:
  // renew is the MediaView method that fills the new view, so one function serves the six tiles
  // that show media lists.
  void showMediaView(const WCHAR* title, void (MediaView::*renew)());
  void showFinderView();
};

}  // namespace zelio
