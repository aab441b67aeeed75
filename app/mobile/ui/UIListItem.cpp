/*
 * Adds the row's index and the selected state to a button's touch handling, so that one release
 * path serves both toggle and plain rows.
 */
#include "app/mobile/ui/UIListItem.h"

#include "app/mobile/ui/UIList.h"
#include "app/mobile/ui/events/TapEvent.h"

namespace kelmora {

UIListItem::UIListItem(PicturePtr up, PicturePtr down, PicturePtr activ)
    : UIButton(std::move(up), std::move(down), std::move(activ)) {}

UIListItem::~UIListItem() = default;

void UIListItem::setActiv(bool v) {
  _activ = v;
  if (icon()) icon()->setAlpha(v ? 1 : 0);
  activate();
}

void UIListItem::onUIButtonActivate() {
  activate();
}

void UIListItem::onUIButtonDown() {
  if (_list && _list->listMoving()) return;
  showDown(true);
  // The up picture is hidden only when a down picture is there to replace it.
  if (upTexture() && downTexture()) showUp(false);
  if (status != ACTIV) status = DOWN;
  raise(TapEvent::PRESS, index, false);
  colorLabel(fontColorDown());
  waitForRelease();
}

void UIListItem::onUIButtonUp() {
  stopWaitingForRelease();
  if (toggle) {
    // DOWN here means the press found the row not ACTIV, since onUIButtonDown leaves ACTIV alone;
    // tapping a selected toggle row therefore deselects it.
    if (status == DOWN)
      activate();
    else
      deactivate();
  } else {
    status = UP;
    showDown(false);
    showUp(true);
    colorLabel(fontColor());
  }
  raise(TapEvent::TAP, index, false);
}

}  // namespace kelmora
