#pragma once

#include <cstdint>

#include "view/View.h"

namespace zelio {

// The full-screen volume display of the volume keys; hides itself 2 s after the last key.
class VolumeView : public View {
 public:
  VolumeView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
             int show = VIEW_SHOW_NORMAL);

  int onActivate() override;
  int onTimer(uint32_t id) override;
  // 0 for the volume keys 114 and 115, 1 for any other key.
  int onKey(uint32_t keyCode, uint32_t flag) override;
  int onDraw() override;
  int onRender() override;

  int mIndex = 0;
  int mvolume = 0;
  int keyupOperation = 0;
  int keydownOperation = 0;
};

}  // namespace zelio
