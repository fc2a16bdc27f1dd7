#pragma once

#include "view/View.h"

namespace zelio {

// The picture shown while the device shuts down.
class PowerOffView : public View {
 public:
  PowerOffView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
               int show = VIEW_SHOW_NORMAL);

  int onDraw() override;
};

}  // namespace zelio
