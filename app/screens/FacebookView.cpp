/*
 * Lays out the share form for Facebook: the user's picture and name above a message field. The
 * constructor places the parts as if there were a picture, and setItems lays them out again for
 * the picture it is given or for none. Showing or resetting the form empties only the message;
 * picture and name stay until setItems or showName changes them.
 */
#include "app/screens/FacebookView.h"

#include <algorithm>
#include <cmath>

#include "app/Model.h"
#include "app/apputils/Layout.h"
#include "app/art/Style.h"
#include "app/model/TextBounds.h"
#include "platform/display/PixelBuffer.h"
#include "platform/text/Translate.h"

namespace kelmora {

using platform::tr;

namespace {

// Reference pixels, multiplied by the screen factor.
constexpr double kContentWidth = 481;
constexpr double kTop = 24;  // below the pointer
constexpr double kPictureSide = 100;
constexpr double kNameGap = 10;
constexpr double kMessageBelowPicture = 120;
constexpr double kNameSize = 30;
constexpr double kBelowName = 56;

}  // namespace

FacebookView::FacebookView(Model& model, double width) : _model(model) {
  setName("facebookView");
  const double contentW = scaled(kContentWidth);
  _left = std::round((width - contentW) / 2);
  _message = ShareField::build(*this, tr("Message:"), "messageText_tf", "MESSAGE_BACK", true, _left,
                               scaled(kTop), contentW, 0,
                               [this](const std::string& text) { userMessage_str = text; });
  message_tf = _message.field;
  message_tf->setMaxChars(bounds::kMessage);

  _picture = platform::Picture::create(nullptr, true);
  _picture->setName("facebookUserImage");
  _picture->setPosition(_left, scaled(kTop));
  addChild(_picture);

  const platform::TextFormat nameFormat = textFormat(scaledInt(kNameSize), art::colour::kText);
  _name = makeLabel("facebookUserName", nameFormat);
  const double side = scaled(kPictureSide);
  // The size is set before the position, which centres the name on the picture's height. At a
  // screen factor of 1 the name gets 481 - 100 - 10 = 371 pixels, and longer names are shortened.
  _name->setSize(contentW - side - scaled(kNameGap), std::ceil(lineBoxHeight(nameFormat)));
  _name->setEllipsize(true);
  addChild(_name);
  _name->setPosition(_left + side + scaled(kNameGap),
                     std::round(scaled(kTop) + (side - _name->height()) / 2));
}

void FacebookView::showFacebook() {
  setVisible(true);
  reset();
}

void FacebookView::reset() {
  message_tf->setText("");
  userMessage_str.clear();
}

void FacebookView::showName(const std::string& name) {
  _name->setText(name);
}

void FacebookView::setItems(const std::shared_ptr<platform::Picture>& bitmap) {
  _name->setText(_model.user_obj._userName);
  const platform::PixelBufferPtr source = bitmap ? bitmap->buffer() : nullptr;
  if (!source || source->width() <= 0 || source->height() <= 0) {
    // No picture: the name takes its place, and the message follows the name.
    _picture->setBuffer(nullptr);
    _name->setPosition(_left, scaled(kTop));
    // At a screen factor of 1 the message moves to 24 + 56 = 80.
    _message.moveTo(scaled(kTop) + scaled(kBelowName));
    return;
  }
  // The square is drawn straight at the size it is shown, so a large photo is not kept twice.
  const int side = std::max(1, scaledInt(kPictureSide));
  const double h = source->height();
  const double scale = side / h;
  auto square = platform::PixelBuffer::create(side, side, false, 0xFFFFFFFF);
  platform::Matrix m;
  // The height alone sets the scale, and the shift centres the width in source pixels before
  // scaling. For a side of 100, a 400 x 200 photo is shifted by -100 and halved, so its middle 200
  // columns fill the square. A 200 x 400 photo is scaled by 0.25 to 50 x 100, and the buffer's
  // white shows for 25 pixels on either side.
  m.tx = -(source->width() - h) / 2;
  m.scale(scale, scale);
  square->draw(*source, m, nullptr, std::nullopt, true);
  _picture->setBuffer(square);
  _picture->setPosition(_left, scaled(kTop));
  // Set again on each call, since an earlier call without a picture may have moved the name to the
  // left edge.
  _name->setPosition(_left + side + scaled(kNameGap),
                     std::round(scaled(kTop) + (side - _name->height()) / 2));
  _message.placeBox(side + scaled(kMessageBelowPicture));
}

}  // namespace kelmora
