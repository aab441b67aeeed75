/*
 * Keeps one pending action from open() until the popup closes. open() sets the sentence and the
 * action before it shows the layer, and both ways out end in hidePopup(), which empties the action
 * and so frees whatever it captured.
 */
#include "app/popup/ConfirmPopup.h"

#include <utility>

#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"

namespace kelmora {

ConfirmPopup::ConfirmPopup(platform::Stage& stage, const std::string& prefix,
                           const std::string& confirmName, const std::string& cancelName)
    : _layer(stage, *this, PopupLayer::escapeCloses([this] { hidePopup(); })) {
  setVisible(false);
  _buttons = ConfirmButtons::build(*this, prefix, confirmName, cancelName);
  _buttons.confirm->addEventListener(TapEvent::TAP, [this](platform::Event&) { onConfirm(); });
  _buttons.cancel->addEventListener(TapEvent::TAP, [this](platform::Event&) { hidePopup(); });
}

ConfirmPopup::~ConfirmPopup() = default;

void ConfirmPopup::open(const std::string& message, std::function<void()> onConfirm) {
  _buttons.setMessage(message);
  _action = std::move(onConfirm);
  _layer.show();
}

std::string ConfirmPopup::message() const {
  return _buttons.message->text();
}

void ConfirmPopup::hidePopup() {
  _layer.hide();
  _action = nullptr;
}

void ConfirmPopup::onConfirm() {
  // It runs once: a second tap before the popup is gone finds none.
  std::function<void()> action = std::move(_action);
  // A moved-from std::function is in an unspecified state, so it is emptied explicitly for the
  // test in a second call.
  _action = nullptr;
  if (action) action();
  hidePopup();
}

}  // namespace kelmora
