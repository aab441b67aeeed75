/*
 * One confirmation popup serves several deletions. The caller's mode is stored by showPopup() and
 * read only when the delete button is tapped, where it selects the screen calls to make.
 * Cancelling skips that choice and just hides the popup.
 */
#include "app/popup/DeletePopup.h"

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
#include "app/screens/FavoriteDisplay.h"
#include "app/screens/MainMenu.h"
#include "app/screens/Tryon.h"
#include "platform/display/Stage.h"
#include "platform/text/Fonts.h"

namespace kelmora {

DeletePopup::DeletePopup(Main& main) : _main(main), _stage(main.appStage()) {
  setVisible(false);

  ConfirmButtons parts = ConfirmButtons::build(*this, "delete", "deleteConfirm", "deleteCancel");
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

DeletePopup::~DeletePopup() = default;

void DeletePopup::showPopup(int type) {
  // The mode is stored before the popup becomes visible, so a tap on the delete button acts on
  // this opening's mode and not the previous one.
  deleteType = type;
  setVisible(true);
}

void DeletePopup::hidePopup() {
  setVisible(false);
}

void DeletePopup::onDelete() {
  switch (deleteType) {
    case kSelectedPiece:
      _main.mainMenu->deleteSelectedItem();
      break;
    case kFavorite:
      // A favourite needs two calls, the menu's first and then the viewer's; keep both and their
      // order.
      _main.mainMenu->deleteFavorite();
      _main.favoriteDisplay->deleteFav();
      break;
    case kTryonCanvas:
      _main.tryon->clearScreen();
      break;
    // A mode without a case, such as 2, deletes nothing but still reaches hidePopup() below.
    default:
      break;
  }
  hidePopup();
}

void DeletePopup::onKey(platform::KeyboardEvent& e) {
  if (takeEscape(*this, e)) hidePopup();
}

}  // namespace kelmora
