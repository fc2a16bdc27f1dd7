#pragma once

// The layout records of a screen and the makers of the children they describe: a screen
// writes its layout as a table of places and makes each child from its place.

#include <cstdint>

#include "util/Color.h"
#include "util/Rect.h"
#include "view/View.h"

namespace zelio {

class Button;
class StaticView;
class TextView;

// A button's images: shown normally and while pressed.
struct ImagePair {
  int normal;
  int pressed;
};

// A rectangle as the layout gives it: origin and size.
struct Box {
  int x, y, w, h;
  Rect rect() const { return Rect(x, y, x + w, y + h); }
};

struct ButtonPlace {
  uint32_t id;
  const WCHAR* title;
  Box box;
  bool shown;
  ImagePair images;
  int alpha;
  int originX;  // where the image is drawn inside the button
  int originY;
};

// A text line (white text).
struct TextPlace {
  uint32_t id;
  const WCHAR* title;
  Box box;
  bool shown;
  int alpha;
  int size;
  int layout;  // 0 left, 1 centred, 2 right
};

// A static label.
struct LabelPlace {
  const WCHAR* title;
  Box box;
  COLORREF color;
  int size;
};

// The show state of a child that starts shown or hidden.
inline int showState(bool shown) { return shown ? VIEW_SHOW_NORMAL : VIEW_SHOW_HIDE; }
// Shows or hides `view` (null: nothing) when it is not so already.
void show(View* view, bool shown);

// The children, made in `parent` (which owns them: adopt them).
Button* makeButton(View* parent, const ButtonPlace& place);
TextView* makeText(View* parent, const TextPlace& place);
StaticView* makeLabel(View* parent, const LabelPlace& place);

}  // namespace zelio
