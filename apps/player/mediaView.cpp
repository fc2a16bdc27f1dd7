/*
 * A View whose create, destroy, draw and render steps go straight to the base class, while
 * notifications and commands are answered with 0. Each renew call just stores its own number in
 * mMode, so the last one called decides the mode.
 */
#include "mediaView.h"

#include "party/Log.h"

namespace zelio {

MediaView::MediaView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style, int show)
    : View(title, parent, rect, style, show) {}
MediaView::~MediaView() = default;
int MediaView::onCreate() { return View::onCreate(); }
int MediaView::onDestroy() { return View::onDestroy(); }
int MediaView::onDraw() { return View::onDraw(); }
int MediaView::onRender() { return View::onRender(); }
int MediaView::onNotify(View*, uint32_t, uint32_t) { return 0; }
int MediaView::onCommand(uint32_t, uint32_t, View*) { return 0; }
void MediaView::renewPlayingList() { mMode = 1; }
void MediaView::renewMusicViewList() { mMode = 2; }
void MediaView::renewAristList() { mMode = 4; }
void MediaView::renewALbumList() { mMode = 5; }
void MediaView::renewPlayList() { mMode = 7; }
void MediaView::renewGenreList() { mMode = 8; }

}  // namespace zelio
