#pragma once

#include <memory>

#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/events/EventDispatcher.h"
#include "platform/events/InputEvents.h"

namespace platform {
class Stage;
}

namespace kelmora {

class Main;
class UIButton;

// The confirmation before the try-on workspace's active layer goes: "Delete" (just above the
// view's centre) removes it, "Cancel" (just below) and Escape only close the popup. A
// backdrop over the whole view blocks touches to what lies below; there is no message text.
class DeleteLayerPopup : public platform::Container {
 public:
  explicit DeleteLayerPopup(Main& main);
  ~DeleteLayerPopup() override;

  void showPopup();
  void hidePopup();

  const std::shared_ptr<UIButton>& deleteButton() const { return _deleteButton; }
  const std::shared_ptr<UIButton>& cancelButton() const { return _cancelButton; }

 private:
  void onDelete();
  void onKey(platform::KeyboardEvent& e);

  Main& _main;
  platform::Stage& _stage;
  std::shared_ptr<platform::Picture> _back;
  std::shared_ptr<platform::Container> _holder;
  std::shared_ptr<UIButton> _deleteButton;
  std::shared_ptr<UIButton> _cancelButton;
  platform::ListenerHandle _stageKeys;
};

}  // namespace kelmora
