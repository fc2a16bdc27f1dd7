#pragma once

#include <cstdint>

#include "view/View.h"

namespace zelio {

// The folder browser: the storage devices, then their folders and audio files.
class FinderView : public View {
 public:
  FinderView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
             int show = VIEW_SHOW_NORMAL);
  ~FinderView() override;

  int onCreate() override;
  int onDestroy() override;
  int onDraw() override;
  int onRender() override;
  int onNotify(View* fromView, uint32_t code, uint32_t parameter) override;
  int onCommand(uint32_t id, uint32_t code, View* fromView) override;
  int onDeviceChange(uint32_t code, uint32_t value) override;
};

}  // namespace zelio
