#pragma once

#include <memory>
#include <string>

#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/text/TextField.h"

namespace kelmora {

class UIButton;

// The delete confirmations' look: a translucent backdrop over the whole view that blocks
// touches to what lies below, two face buttons centred on the view, "Delete" just above its
// centre line in the destructive red and "Cancel" just below, and above them one sentence
// that says what will go, in white on a dark band.
struct ConfirmButtons {
  std::shared_ptr<platform::Picture> back;
  std::shared_ptr<platform::Container> holder;
  std::shared_ptr<UIButton> confirm;
  std::shared_ptr<UIButton> cancel;
  std::shared_ptr<platform::TextField> message;

  // The sentence above the buttons; its last line stays the same distance above "Delete".
  void setMessage(const std::string& text);

  // Builds them into `popup`. The backdrop is named `prefix` + "Back", the holder `prefix` +
  // "Holder", the sentence `prefix` + "Message", the buttons `confirmName` and `cancelName`.
  static ConfirmButtons build(platform::Container& popup, const std::string& prefix,
                              const std::string& confirmName, const std::string& cancelName);
};

}  // namespace kelmora
