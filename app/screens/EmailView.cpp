/*
 * Builds the e-mail form as three stacked fields and keeps a plain string beside each one. Typing
 * reaches the strings through the callbacks given to ShareField::build, so a reader of the form
 * can use them without asking the fields. validAddress is a separate, stateless test; it neither
 * reads the form nor shows the warning.
 */
#include "app/screens/EmailView.h"

#include <algorithm>
#include <cmath>

#include "app/apputils/Layout.h"
#include "app/model/TextBounds.h"
#include "platform/text/Translate.h"

namespace kelmora {

using platform::tr;

namespace {

// Reference pixels, multiplied by the screen factor.
constexpr double kContentWidth = 481;
constexpr double kTop = 20;  // below the pointer
constexpr double kLineBoxHeight = 52;
constexpr double kMessageHeight = 350;
constexpr double kBetween = 10;

}  // namespace

EmailView::EmailView(double width) {
  setName("emailView");
  const double contentW = scaled(kContentWidth);
  const double left = std::round((width - contentW) / 2);
  _email = ShareField::build(*this, tr("Email:"), "email_tf", "NEWITEM_NAME", false, left,
                             scaled(kTop), contentW, scaled(kLineBoxHeight),
                             [this](const std::string& text) { email_str = text; });
  // Each field hangs from the bottom of the one above, so a change to one height moves everything
  // below it.
  _subject = ShareField::build(*this, tr("Subject:"), "subject_tf", "NEWITEM_NAME", false, left,
                               _email.bottom() + scaled(kBetween), contentW, scaled(kLineBoxHeight),
                               [this](const std::string& text) { subject_str = text; });
  _message =
      ShareField::build(*this, tr("Message:"), "messageText_tf", "MESSAGE_BACK", true, left,
                        _subject.bottom() + scaled(kBetween), contentW, scaled(kMessageHeight),
                        [this](const std::string& text) { userMessage_str = text; });
  email_tf = _email.field;
  _emailError = std::make_unique<FieldError>(email_tf);
  subject_tf = _subject.field;
  message_tf = _message.field;
  email_tf->setMaxChars(bounds::kEmail);
  subject_tf->setMaxChars(bounds::kSubject);
  message_tf->setMaxChars(bounds::kMessage);
}

void EmailView::showEmail() {
  setVisible(true);
  reset();
}

void EmailView::reset() {
  // Fields and strings are two copies of the same text and have to be emptied together.
  for (const auto& tf : {email_tf, subject_tf, message_tf}) tf->setText("");
  email_str.clear();
  subject_str.clear();
  userMessage_str.clear();
}

void EmailView::warningMessage() {
  _emailError->show(kWrongFormat);
}

bool EmailView::validAddress(std::string_view address) {
  if (address.find('@') == std::string_view::npos) return false;
  if (address.find('.') == std::string_view::npos) return false;
  if (address.front() == '-') return false;
  return std::none_of(address.begin(), address.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up are negative and would count as control characters;
    // the cast lets UTF-8 letters through.
    const auto u = static_cast<unsigned char>(c);
    // "?" and "&" would let the address carry header fields of its own (an attachment, more
    // recipients) into the composer's mailto address.
    return u < 0x20 || u == 0x7F || c == '?' || c == '&';
  });
}

}  // namespace kelmora
