#include "app/popup/ConfirmButtons.h"

#include <cmath>

#include "app/apputils/Assets.h"
#include "app/apputils/Device.h"
#include "app/apputils/Layout.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "platform/text/Fonts.h"

namespace kelmora {

namespace {

// Reference pixels, multiplied by the screen factor.
constexpr double kLabelSize = 31;
// Whole pixels between each button and the view's centre line.
constexpr double kCentreGap = 10;

std::shared_ptr<UIButton> makeButton(const char* label, const std::string& name) {
  auto button = std::make_shared<UIButton>(Assets::getTexture("DELETE_BUTTON_UP"),
                                           Assets::getTexture("DELETE_BUTTON_DOWN"));
  button->setName(name);
  button->setFont(platform::kFontRegular);
  button->setFontSize(scaledInt(kLabelSize));
  button->setFontColor(art::colour::kBlack);
  button->setFontColorDown(art::colour::kWhite);
  button->setLabel(label);
  // One line of the label's text high and centred on the face, whatever the face's line
  // spacing.
  platform::TextField& text = *button->textField();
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

  b.confirm = makeButton("Delete", confirmName);
  b.cancel = makeButton("Cancel", cancelName);
  const double faceW = b.confirm->upTexture()->width();
  const double faceH = b.confirm->upTexture()->height();
  b.confirm->setPosition(std::round(-faceW / 2), -kCentreGap - faceH);
  b.cancel->setPosition(std::round(-faceW / 2), kCentreGap);
  b.holder->addChild(b.confirm);
  b.holder->addChild(b.cancel);
  return b;
}

}  // namespace kelmora
