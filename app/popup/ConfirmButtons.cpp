/*
 * Builds the parts of a confirmation and lays them out round a holder whose origin is the view's
 * centre, so that button and message positions are offsets from it. The backdrop goes in before
 * the holder and so lies under the buttons. setMessage measures from the confirm button, which
 * must be in place before its first call.
 */
#include "app/popup/ConfirmButtons.h"

#include <cmath>

#include "app/apputils/Assets.h"
#include "app/apputils/Device.h"
#include "app/apputils/Layout.h"
#include "app/apputils/ToolHelp.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "platform/text/Fonts.h"

namespace kelmora {

namespace {

// Reference pixels, multiplied by the screen factor.
constexpr double kLabelSize = 31;
// Whole pixels between each button and the view's centre line.
constexpr double kCentreGap = 10;
constexpr double kMessageSize = 34;
constexpr double kMessageGap = 40;
constexpr double kMessageSide = 40;

// A flat fill of `rgb` over a face, keeping its shape (its alpha).
platform::ColorTransform flatFill(uint32_t rgb) {
  // Zero multipliers wipe the face's own colours and the offsets put the new one in: 0xFF8000
  // gives 255, 128 and 0. The alpha terms are left alone.
  platform::ColorTransform t;
  t.redMultiplier = t.greenMultiplier = t.blueMultiplier = 0;
  t.redOffset = (rgb >> 16) & 0xFF;
  t.greenOffset = (rgb >> 8) & 0xFF;
  t.blueOffset = rgb & 0xFF;
  return t;
}

std::shared_ptr<UIButton> makeButton(const char* label, const std::string& name,
                                     uint32_t fontColor = art::colour::kBlack) {
  auto button = std::make_shared<UIButton>(Assets::getTexture("DELETE_BUTTON_UP"),
                                           Assets::getTexture("DELETE_BUTTON_DOWN"));
  button->setName(name);
  button->setFont(platform::kFontRegular);
  button->setFontSize(scaledInt(kLabelSize));
  button->setFontColor(fontColor);
  button->setFontColorDown(art::colour::kWhite);
  button->setLabel(label);
  // One line of the label's text high and centred on the face, whatever the face's line
  // spacing.
  platform::TextField& text = *button->textField();
  // The height must be set from the measured text before the box can be centred by it.
  const double boxH = std::ceil(text.textHeight() + 2 * platform::TextField::kGutter);
  text.setHeight(boxH);
  text.setY(std::round((button->upTexture()->height() - boxH) / 2));
  return button;
}

}  // namespace

ConfirmButtons ConfirmButtons::build(platform::Container& popup, const std::string& prefix,
                                     const std::string& confirmName,
                                     const std::string& cancelName) {
  ConfirmButtons b;
  b.back = fullViewPicture("IMAGE_CHOOSE_BACK", prefix + "Back");
  popup.addChild(b.back);

  b.holder = std::make_shared<platform::Container>();
  b.holder->setName(prefix + "Holder");
  b.holder->setPosition(std::round(Device::viewWidth() / 2.0),
                        std::round(Device::viewHeight() / 2.0));
  popup.addChild(b.holder);

  // What cannot be undone is red, its label white in both states.
  b.confirm = makeButton("Delete", confirmName, art::colour::kWhite);
  b.confirm->upTexture()->setColorTransform(flatFill(art::colour::kDanger));
  b.confirm->downTexture()->setColorTransform(flatFill(art::colour::kDangerDeep));
  b.cancel = makeButton("Cancel", cancelName);
  const double faceW = b.confirm->upTexture()->width();
  const double faceH = b.confirm->upTexture()->height();
  // The holder's origin is the centre line: with a face 100 high, "Delete" spans -110 to -10 and
  // "Cancel" starts at 10.
  b.confirm->setPosition(std::round(-faceW / 2), -kCentreGap - faceH);
  b.cancel->setPosition(std::round(-faceW / 2), kCentreGap);
  b.holder->addChild(b.confirm);
  b.holder->addChild(b.cancel);

  const double messageW = Device::viewWidth() - 2 * scaled(kMessageSide);
  b.message = makeBandedText(prefix + "Message", "", messageW, scaled(kMessageSize));
  b.holder->addChild(b.message);
  // An empty sentence hides the band until a real one is set.
  b.setMessage("");
  return b;
}

void ConfirmButtons::setMessage(const std::string& text) {
  message->setText(text);
  // The height comes first, since the position below subtracts it: the box's bottom edge stays put
  // and a longer sentence grows upwards.
  message->setHeight(std::ceil(message->textHeight() + 2 * platform::TextField::kGutter));
  message->setVisible(!text.empty());
  message->setPosition(std::round(-message->boxWidth() / 2),
                       std::round(confirm->y() - scaled(kMessageGap) - message->boxHeight()));
}

}  // namespace kelmora
