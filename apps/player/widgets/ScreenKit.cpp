#include "player/widgets/ScreenKit.h"

#include "player/widgets/TextView.h"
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

}  // namespace zelio
