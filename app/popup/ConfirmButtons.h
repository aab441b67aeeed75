#pragma once

#include <memory>
#include <string>

#include "platform/display/Container.h"
#include "platform/display/Picture.h"

namespace kelmora {

class UIButton;

// The delete confirmations' look: a translucent backdrop over the whole view that blocks
// touches to what lies below, and two face buttons centred on the view, "Delete" just above
// its centre line and "Cancel" just below. There is no message text.
struct ConfirmButtons {
  std::shared_ptr<platform::Picture> back;
  std::shared_ptr<platform::Container> holder;
  std::shared_ptr<UIButton> confirm;
  std::shared_ptr<UIButton> cancel;

  // Builds them into `popup`. The backdrop is named `prefix` + "Back", the holder `prefix` +
  // "Holder", the buttons `confirmName` and `cancelName`.
  static ConfirmButtons build(platform::Container& popup, const std::string& prefix,
                              const std::string& confirmName, const std::string& cancelName);
};

}  // namespace kelmora
