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
// closed popup lets its action go. The opener's sentence says what "Delete" throws away.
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

  // Shows the popup on top of the stack with `onConfirm` as the action of "Delete", under the
  // sentence `message` that says what will go.
  void open(const std::string& message, std::function<void()> onConfirm);

 public:
  // The sentence shown above the buttons.
  std::string message() const;
  const std::shared_ptr<platform::TextField>& messageField() const { return _buttons.message; }

 private:
  void onConfirm();

  ConfirmButtons _buttons;
  PopupLayer _layer;
  std::function<void()> _action;
};

}  // namespace kelmora
