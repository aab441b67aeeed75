#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/apputils/FieldError.h"
#include "app/screens/ShareField.h"
#include "platform/display/Container.h"
#include "platform/text/TextField.h"

namespace kelmora {

// The share popup's e-mail form: the recipient's address, a subject and the message.
class EmailView : public platform::Container {
 public:
  static constexpr const char* kWrongFormat = "Wrong email format!";

  // `width` is the popup panel's.
  explicit EmailView(double width);

  // Makes the form visible and empties the address, the subject and the message.
  void showEmail();
  // Empties the three.
  void reset();
  // Shows "Wrong email format!" in the address field; email_str keeps what was typed, so a
  // second Share without an edit warns again and an edit starts from the warning.
  void warningMessage();

  // Whether `address` may go to the composer: it holds an "@" and a "." (anywhere, in any
  // order), does not start with "-" (the composer would read it as an option) and holds no
  // control character, "?" or "&". The desktop composer refuses the same addresses.
  static bool validAddress(std::string_view address);

  // What the user typed; "" after every reset.
  std::string email_str;
  std::string subject_str;
  std::string userMessage_str;
  std::shared_ptr<platform::TextField> email_tf;
  std::shared_ptr<platform::TextField> subject_tf;
  std::shared_ptr<platform::TextField> message_tf;

 private:
  ShareField _email;
  // "Wrong email format!" in the address field, in the error colour.
  std::unique_ptr<FieldError> _emailError;
  ShareField _subject;
  ShareField _message;
};

}  // namespace kelmora
