/*
 * Fills the library menu with its tiles and opens the matching child view when one is chosen.
 * onFunction maps a tile id to a MediaView renew method or to the finder view, and both kinds of
 * child go through showChild with a factory. A left swipe or the back command brings up the
 * playing view, and onDelete brings the menu forward again once a child is gone.
 */
#include "player/screens/myMusiceFrameView.h"

#include "player/Protocol.h"
#include "player/shell/Player.h"
#include "player/widgets/ScreenDraw.h"
#include "player/screens/finderView.h"
#include "player/screens/mediaView.h"
#include "party/Log.h"
#include "party/Session.h"

namespace zelio {

namespace {

// The four numbers after the id are left, top, width and height. The lower tiles line up through
// them: genre starts at 478 + 138 + 7 = 623 below artist and ends at 623 + 138 = 761, as the tall
// album tile does at 478 + 283.
FrameItemData myMusicItems[] = {
    {MY_MUSIC_NOW_PLAYING, 244, 30, 217, 217, 2076, 2077, 3},
    {MY_MUSIC_ALL_MUSIC, 19, 254, 217, 217, 2067, 2068, 4},
    {MY_MUSIC_DIRECTORY, 244, 254, 217, 217, 2072, 2073, 7},
    {MY_MUSIC_ARTIST, 19, 478, 147, 138, 2069, 2070, 5},
    {MY_MUSIC_ALBUM, 173, 478, 139, 283, 2065, 2066, 6},
    {MY_MUSIC_PLAYLIST, 319, 478, 142, 283, 2078, 2079, 105},
    {MY_MUSIC_GENRE, 19, 623, 147, 138, 2074, 2075, 107},
};

constexpr uint32_t kChildStyle = VS_FULLSCREEN;

}  // namespace

MyMusiceFrameView::MyMusiceFrameView(const WCHAR* title, View* parent, const Rect* rect,
                                     uint32_t style, int show)
    : FrameView(title, parent, rect, style, show) {
  setTiles(myMusicItems);
  mIitleImageId = 2064;
  mBackGroundImageId = 2071;
  mTitleTextId = 2;
}

void MyMusiceFrameView::showMediaView(const WCHAR* title, void (MediaView::*renew)()) {
  showChild(mMeidaView, [&] {
    // renew runs after created(), since it fills the list view that MediaView::onCreate builds.
    auto* view = created(new MediaView(title, this, &mRect, kChildStyle));
    (view->*renew)();
    return view;
  });
}

void MyMusiceFrameView::showFinderView() {
  showChild(mFinderView,
            [this] { return created(new FinderView(L"Finder View", this, &mRect, kChildStyle)); });
}

int MyMusiceFrameView::onFunction(FrameItemData* item) {
  switch (item->id) {
    case MY_MUSIC_NOW_PLAYING:
      showMediaView(L"del Media", &MediaView::renewPlayingList);
      break;
    case MY_MUSIC_ALL_MUSIC:
      if (mMeidaView != nullptr) {
        ZLOGI("MediaView Music");
      } else {
        ZLOGI("mMeidaView is Null");
      }
      showMediaView(L"del Media", &MediaView::renewMusicViewList);
      break;
    case MY_MUSIC_DIRECTORY:
      showFinderView();
      break;
    case MY_MUSIC_ARTIST:
      showMediaView(L"Media", &MediaView::renewAristList);
      break;
    case MY_MUSIC_ALBUM:
      showMediaView(L"Media", &MediaView::renewALbumList);
      break;
    case MY_MUSIC_PLAYLIST:
      showMediaView(L"Media", &MediaView::renewPlayList);
      break;
    case MY_MUSIC_GENRE:
      showMediaView(L"Media", &MediaView::renewGenreList);
      break;
    default:
      break;
  }
  return 0;
}

int MyMusiceFrameView::onCommand(uint32_t id, uint32_t code, View*) {
  ZLOGI("MyMusiceFrameView::onCommand");
  if (id == kBackCommand || (id == kSwipeCommand && code == kSwipeLeft)) {
    setSceneSwitchType(SCENE_SWITCH_LEFT_MOVE);
    gPlayer.showPlayingView();
  }
  return -1;
}

int MyMusiceFrameView::onDelete(View* view, uint32_t) {
  // A view that is not among the children returns -1 and leaves the menu where it is.
  if (!mChildren.remove(view)) return -1;
  if (gPlayer.mMyMusiceFrameView != nullptr) {
    raise(gPlayer.mMyMusiceFrameView);
    present(gPlayer.mMyMusiceFrameView);
  }
  return 0;
}

}  // namespace zelio
