#pragma once

// The layout records of a screen and the makers of the children they describe: a screen
// writes its layout as a table of places and makes each child from its place.

#include <cstdint>
#include <memory>
#include <vector>

#include "util/Color.h"
#include "util/Rect.h"
#include "view/View.h"

namespace zelio {

class Button;
class StaticView;
class TextView;
class TitleView;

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
// Button `column` (0 yes at the left, 1 no at the right) of a yes/no dialog, showing text
// `textId`.
Button* makeDialogButton(View* dialog, int column, uint32_t id, const WCHAR* title, int textId);
// The room of `parent` below its title bar.
Rect belowTitle(const View& parent);
// A list of white text at `rect` in `parent`, created (its creation resets the text
// colours, so they are set after it).
template <typename List>
List* makeList(View* parent, const WCHAR* name, const Rect& rect, uint32_t style) {
  auto* list = new List(name, parent, &rect, style);
  list->onCreate();
  list->setTextColor(0xffffff, 255);
  return list;
}
// The title bar along the top of `parent` (kTitleHeight high), showing text `textId` of the
// resource file (0: none yet), created.
TitleView* makeTitleBar(View* parent, int textId, uint32_t style = 0);

// `view` after its onCreate.
template <typename T>
T* created(T* view) {
  view->onCreate();
  return view;
}

// The child views a screen owns. The screen makes each through adopt, which can also point
// one of its fields at it. The screen's onDestroy passes the destroy message on with
// destroy() (each child posts its VM_DELETE back to the screen) and its onDelete hands the
// view to remove(), which deletes it and clears its field; what is left goes with the owner.
// Main thread, like the views.
class ChildViews {
 public:
  ChildViews() = default;
  ChildViews(const ChildViews&) = delete;
  ChildViews& operator=(const ChildViews&) = delete;
  // Deletes what is left without touching the fields (the screen is going too).
  ~ChildViews() = default;

  template <typename T>
  T* adopt(T* child) {
    add(child, nullptr, nullptr);
    return child;
  }
  // The same, with `field` pointing at the child until the child goes.
  template <typename F, typename T>
  T* adopt(F*& field, T* child) {
    field = child;
    add(child, &field, [](void* at) { *static_cast<F**>(at) = nullptr; });
    return child;
  }
  // onCreate and onDestroy of every child, in the order adopted.
  void create() const;
  void destroy() const;
  // Deletes `view` when it is one of the children (null: nothing); true when it was.
  bool remove(const View* view);
  // Deletes every child, in the order adopted, and clears their fields.
  void clear();

 private:
  struct Child {
    std::unique_ptr<View> view;
    void* field;  // the screen's pointer to it, or null
    void (*clearField)(void*);
  };
  void add(View* view, void* field, void (*clearField)(void*));
  std::vector<Child> mChildren;
};

// A screen that owns its children in mChildren: its destroy message goes to every child
// first, and each child's VM_DELETE that comes back deletes that child. The children go
// after the screen's own members (a list outlives the adapter it drew from; a child's
// destructor reaches neither).
class ParentView : public View {
 public:
  using View::View;
  int onDestroy() override;
  int onDelete(View* view, uint32_t flags) override;

 protected:
  ChildViews mChildren;
};

}  // namespace zelio
