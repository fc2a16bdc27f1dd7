#pragma once

#include <cstdint>

#include "view/View.h"

namespace zelio {

// The full-screen volume display of the volume keys; hides itself 2 s after the last key.
class VolumeView : public View {
 public:
  VolumeView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
             int show = VIEW_SHOW_NORMAL);
  ~VolumeView() override;

  // The dial image of a volume index (0-150); 0 for any other index.
  static int volumeMaskResourceId(int index);

  // (Re)starts the hide timer.
  int onActivate() override;
  int onTimer(uint32_t id) override;
  // Key 114 lowers, 115 raises the volume; `flag` is 1 for the press, otherwise the time
  // since the press in ms (odd while held, even on release). 0 for the volume keys 114
  // and 115, 1 for any other key.
  int onKey(uint32_t keyCode, uint32_t flag) override;
  int onDraw() override;

  int mIndex = 0;
  int mvolume = 0;
  int keyupOperation = 0;
  int keydownOperation = 0;

 private:
  void restartHideTimer();
  // The volume after a volume-down / volume-up message; volumeUp gives -1 for a message
  // that is ignored.
  int volumeDown(int volume, uint32_t flag);
  int volumeUp(int volume, uint32_t flag);
  void drawLineOut();
  void drawDial();
};

}  // namespace zelio
