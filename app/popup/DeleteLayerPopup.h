#pragma once

#include <functional>

#include "app/popup/ConfirmPopup.h"

namespace platform {
class Stage;
}

namespace kelmora {

// The confirmation before the try-on workspace's active layer goes: "Delete" (just above the
// view's centre) runs what the opener handed it, once, and closes; "Cancel" (just below) and
// Escape only close the popup. A backdrop over the whole view blocks touches to what lies
// below; above the buttons it asks "Remove this layer?".
class DeleteLayerPopup : public ConfirmPopup {
 public:
  explicit DeleteLayerPopup(platform::Stage& stage);
  ~DeleteLayerPopup() override;

  void showPopup(std::function<void()> onDelete);
};

}  // namespace kelmora
