/*
 * Lays out a one-field message form, mirrors typing into a string, and on each showing asks the
 * availability callback whether to put a notice in that field.
 */
#include "app/screens/TwitterWiew.h"

#include <cmath>
#include <utility>

#include "app/apputils/Layout.h"
#include "app/model/TextBounds.h"
#include "platform/text/Translate.h"

namespace kelmora {

using platform::tr;

namespace {

// Reference pixels, multiplied by the screen factor.
constexpr double kContentWidth = 481;
constexpr double kTop = 20;  // below the pointer

}  // namespace

TwitterWiew::TwitterWiew(std::function<std::string()> availability, double width)
    : _availability(std::move(availability)) {
  setName("twitterView");
  const double contentW = scaled(kContentWidth);
  // Centres the column on a whole pixel: at factor 1 in a 600 wide panel, (600 - 481) / 2 = 59.5
  // becomes 60.
  _message = ShareField::build(*this, tr("Message:"), "messageText_tf", "MESSAGE_BACK", true,
                               std::round((width - contentW) / 2), scaled(kTop), contentW, 0,
                               [this](const std::string& text) { userMessage_str = text; });
  message_tf = _message.field;
  message_tf->setMaxChars(bounds::kMessage);
  _unavailable = std::make_unique<FieldError>(message_tf);
}

void TwitterWiew::showTwitter() {
  setVisible(true);
  // Must precede the notice, which shares this field and would be wiped by a later reset.
  reset();
  // Calling an empty std::function throws, so a form without a callback counts as available.
  const std::string unavailable = _availability ? _availability() : std::string();
  if (unavailable.empty()) {
    _unavailable->clear();
    message_tf->setText("");
  } else {
    _unavailable->show(unavailable);
  }
}

void TwitterWiew::reset() {
  message_tf->setText("");
  userMessage_str.clear();
}

}  // namespace kelmora
