/*
 * Asks for confirmation before the try-on screen's removeItem() runs. The popup is built once,
 * hidden, and showing or hiding it only switches its visibility. Both button taps and the stage's
 * key events end in hidePopup(), but only the delete path touches the try-on screen first.
 */
#include "app/popup/DeleteLayerPopup.h"

#include <cmath>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Assets.h"
#include "app/apputils/Layout.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "app/popup/ConfirmButtons.h"
#include "app/popup/PopupKeys.h"
#include "app/screens/Tryon.h"
#include "platform/display/Stage.h"
#include "platform/text/Fonts.h"

namespace kelmora {

DeleteLayerPopup::DeleteLayerPopup(Main& main) : _main(main), _stage(main.appStage()) {
  setVisible(false);

  ConfirmButtons parts =
      ConfirmButtons::build(*this, "deleteLayer", "deleteLayerDone", "deleteLayerCancel");
  _back = parts.back;
  _holder = parts.holder;
  _deleteButton = parts.confirm;
  _cancelButton = parts.cancel;
  _deleteButton->addEventListener(TapEvent::TAP, [this](platform::Event&) { onDelete(); });
  _cancelButton->addEventListener(TapEvent::TAP, [this](platform::Event&) { hidePopup(); });

  // No input lies in the popup, so its keys reach the stage whatever has the focus.
  _stageKeys = _stage.addEventListener<platform::KeyboardEvent>(
      platform::KeyboardEvent::kKeyDown, [this](platform::KeyboardEvent& e) { onKey(e); });
}

DeleteLayerPopup::~DeleteLayerPopup() = default;

void DeleteLayerPopup::showPopup() {
  setVisible(true);
}

void DeleteLayerPopup::hidePopup() {
  setVisible(false);
}

void DeleteLayerPopup::onDelete() {
  // The screen is reached through Main at the tap, not stored in the constructor, so it need not
  // exist yet when this popup is built.
  _main.tryon->removeItem();
  hidePopup();
}

void DeleteLayerPopup::onKey(platform::KeyboardEvent& e) {
  // The key listener stays registered while the popup is hidden, so takeEscape() is given the
  // popup along with the event.
  if (takeEscape(*this, e)) hidePopup();
}

}  // namespace kelmora
