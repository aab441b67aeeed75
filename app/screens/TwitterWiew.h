#pragma once

#include <memory>
#include <string>

#include "app/screens/ShareField.h"
#include "platform/display/Container.h"
#include "platform/text/TextField.h"

namespace kelmora {

class Main;

// The share popup's Twitter form: the message alone. Shown, it tells in its message field
// when the device has no compose sheet.
class TwitterWiew : public platform::Container {
 public:
  // `width` is the popup panel's.
  TwitterWiew(Main& main, double width);

  // Makes the form visible, empties its message, then shows the bridge's availability text
  // there ("" when the compose sheet is available).
  void showTwitter();
  // Empties the message.
  void reset();

  // What the user typed as the message; "" after every reset.
  std::string userMessage_str;
  std::shared_ptr<platform::TextField> message_tf;

 private:
  Main& _main;
  ShareField _message;
};

}  // namespace kelmora
