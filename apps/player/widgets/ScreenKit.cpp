/*
 * Builds child views from layout records and tracks the ones a screen owns. The makers return a
 * bare view; the screen passes it to ChildViews::adopt, which stores it through add. Teardown runs
 * in two steps: ParentView::onDestroy sends the destroy call to the children, and a view that
 * later reaches onDelete is deleted by remove, which also nulls the screen's pointer to it.
 */
#include "player/widgets/ScreenKit.h"

#include <algorithm>

#include "player/widgets/ScreenDraw.h"
#include "player/widgets/TextView.h"
#include "player/widgets/titleView.h"
#include "view/Button.h"
#include "view/StaticView.h"

namespace zelio {

void show(View* view, bool shown) {
  if (view != nullptr && view->isShown() != shown) view->onShow(showState(shown));
}

Button* makeButton(View* parent, const ButtonPlace& place) {
  const Rect rect = place.box.rect();
  auto* button =
      new Button(place.id, place.title, parent, &rect, Button::kStyleNoFrame, showState(place.shown));
  button->setNormalImageId(place.images.normal);
  button->setPressedImageId(place.images.pressed);
  button->setAlphaValue(place.alpha);
  button->setStartPostion(place.originX, place.originY);
  return button;
}

TextView* makeText(View* parent, const TextPlace& place) {
  const Rect rect = place.box.rect();
  auto* text = new TextView(place.id, place.title, parent, &rect, 0, showState(place.shown));
  text->setAlpa(place.alpha);
  text->setTextColor(0xffffff);
  text->setTextSize(place.size);
  text->setTextLayoutType(place.layout);
  return text;
}

StaticView* makeLabel(View* parent, const LabelPlace& place) {
  const Rect rect = place.box.rect();
  auto* label = new StaticView(place.title, parent, &rect, 0);
  label->setTextColor(place.color);
  label->setTextSize(place.size);
  return label;
}

Button* makeDialogButton(View* dialog, int column, uint32_t id, const WCHAR* title, int textId) {
  const Rect area = dialog::buttonRect(dialog->width(), dialog->height(), column);
  auto* button = new Button(id, title, dialog, &area, 0);
  button->setTitle(textId);
  return button;
}

// Runs from y = 72 to the parent's bottom edge: a 480 x 800 parent gives (0, 72, 480, 800), which
// is 728 high.
Rect belowTitle(const View& parent) { return Rect(0, kTitleHeight, parent.width(), parent.height()); }

TitleView* makeTitleBar(View* parent, int textId, uint32_t style) {
  const Rect rect(0, 0, parent->width(), kTitleHeight);
  auto* title = new TitleView(L"Title", parent, &rect, style);
  if (textId != 0) title->setTitle(textId);
  title->onCreate();
  return title;
}

// Takes ownership at once, so a view may be added only once; a second entry would delete it twice.
void ChildViews::add(View* view, void* field, void (*clearField)(void*)) {
  mChildren.push_back(Child{std::unique_ptr<View>(view), field, clearField});
}

void ChildViews::create() const {
  for (const Child& child : mChildren) child.view->onCreate();
}

void ChildViews::destroy() const {
  // remove() must not run inside this loop, since its erase would invalidate the iteration;
  // deletions have to wait for a later message.
  for (const Child& child : mChildren) child.view->onDestroy();
}

bool ChildViews::remove(const View* view) {
  const auto it = std::find_if(mChildren.begin(), mChildren.end(),
                               [view](const Child& child) { return child.view.get() == view; });
  if (view == nullptr || it == mChildren.end()) return false;
  // Moved out before the erase so that the view outlives its entry: neither the list nor the
  // screen's field refers to it when its destructor runs.
  Child gone = std::move(*it);
  mChildren.erase(it);
  if (gone.field != nullptr) gone.clearField(gone.field);
  return true;  // `gone` deletes the view here
}

void ChildViews::clear() {
  // Deleted one by one because vector::clear promises no order of destruction.
  for (Child& child : mChildren) {
    if (child.field != nullptr) child.clearField(child.field);
    child.view.reset();
  }
  mChildren.clear();
}

int ParentView::onDestroy() {
  mChildren.destroy();
  return View::onDestroy();
}

int ParentView::onDelete(View* view, uint32_t) { return mChildren.remove(view) ? 0 : -1; }

}  // namespace zelio
