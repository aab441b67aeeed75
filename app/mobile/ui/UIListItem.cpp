/*
 * Gives a list row its accessibility role, keeps its icon and selected state in step with the
 * owner's flag, and refuses presses while its list moves.
 */
#include "app/mobile/ui/UIListItem.h"

#include "app/mobile/ui/UIList.h"
#include "platform/access/Access.h"

namespace kelmora {

UIListItem::UIListItem(PicturePtr up, PicturePtr down, PicturePtr activ)
    : UIButton(std::move(up), std::move(down), std::move(activ)) {
  access().role = platform::AccessRole::ListItem;
}

UIListItem::~UIListItem() = default;

void UIListItem::setActiv(bool v) {
  _activ = v;
  access().selected = v;
  if (icon()) icon()->setAlpha(v ? 1 : 0);
  activate();
}

void UIListItem::onUIButtonActivate() {
  activate();
}

bool UIListItem::acceptsPress() const {
  // A row in no list accepts presses.
  return !(_list && _list->listMoving());
}

}  // namespace kelmora
