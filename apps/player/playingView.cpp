/*
 * Provides a view whose creation, drawing and rendering go straight to View, while the other hooks
 * are empty. The event handlers here ignore their arguments and return 0, and the update and
 * playback hooks do nothing, so calling them changes no state.
 */
#include "playingView.h"

namespace zelio {

PlayingView::PlayingView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                         int show)
    : View(title, parent, rect, style, show) {}
PlayingView::~PlayingView() = default;
int PlayingView::onCreate() { return View::onCreate(); }
int PlayingView::onDraw() { return View::onDraw(); }
int PlayingView::onRender() { return View::onRender(); }
int PlayingView::onActivate() { return 0; }
int PlayingView::onCommand(uint32_t, uint32_t, View*) { return 0; }
int PlayingView::onNotify(View*, uint32_t, uint32_t) { return 0; }
int PlayingView::onMessage(uint32_t, uint32_t, uint32_t) { return 0; }
int PlayingView::onTimer(uint32_t) { return 0; }
int PlayingView::onDeviceChange(uint32_t, uint32_t) { return 0; }
void PlayingView::ViewInit() {}
void PlayingView::updateViewParameter() {}
void PlayingView::updatePlayMode() {}
// Reports 0 whatever is playing, since no position is kept here.
int PlayingView::getPlayingTime() { return 0; }
void PlayingView::prevEventProcess() {}
void PlayingView::nextEventProcess() {}
void PlayingView::playEventProcess() {}
void PlayingView::addPlayinglist() {}

}  // namespace zelio
