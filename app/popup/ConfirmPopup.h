#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/popup/ConfirmButtons.h"
#include "app/popup/PopupLayer.h"
#include "platform/display/Container.h"

namespace platform {
class Stage;
}

namespace kelmora {

class UIButton;

// The wiring of the delete confirmations (see ConfirmButtons for their look): the opener
// hands the popup what "Delete" does. "Delete" runs that action once and closes the popup;
// "Cancel", and Escape while the popup is the top of the stage's stack, only close it. A
// closed popup lets its action go.
class ConfirmPopup : public platform::Container {
 public:
  ~ConfirmPopup() override;

  void hidePopup();

  const std::shared_ptr<UIButton>& deleteButton() const { return _buttons.confirm; }
  const std::shared_ptr<UIButton>& cancelButton() const { return _buttons.cancel; }

 protected:
  // The parts are named as ConfirmButtons::build names them.
  ConfirmPopup(platform::Stage& stage, const std::string& prefix, const std::string& confirmName,
               const std::string& cancelName);

  // Shows the popup on top of the stack with `onConfirm` as the action of "Delete".
  void open(std::function<void()> onConfirm);

 private:
  void onConfirm();

  ConfirmButtons _buttons;
  PopupLayer _layer;
  std::function<void()> _action;
};

}  // namespace kelmora
