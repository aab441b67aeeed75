#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/apputils/FieldError.h"
#include "app/screens/ShareField.h"
#include "platform/display/Container.h"
#include "platform/text/TextField.h"

namespace kelmora {

// The share popup's Twitter form: the message alone. Shown, it tells in its message field
// when the device has no compose sheet.
class TwitterWiew : public platform::Container {
 public:
  // `width` is the popup panel's; `availability` answers the bridge's availability text (""
  // when the compose sheet is available).
  TwitterWiew(std::function<std::string()> availability, double width);

  // Makes the form visible, empties its message, then shows the availability text there.
  void showTwitter();
  // Empties the message.
  void reset();

  // What the user typed as the message; "" after every reset.
  std::string userMessage_str;
  std::shared_ptr<platform::TextField> message_tf;

 private:
  std::function<std::string()> _availability;
  ShareField _message;
  // "Twitter not available on this device." in the message field, in the error colour.
  std::unique_ptr<FieldError> _unavailable;
};

}  // namespace kelmora
