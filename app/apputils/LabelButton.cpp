#include "app/apputils/LabelButton.h"

#include <cmath>

#include "app/apputils/Assets.h"
#include "app/apputils/Layout.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "platform/text/Fonts.h"

namespace kelmora {

namespace {

// The room a label keeps from each end of the face, in reference pixels.
constexpr double kLabelEndRoom = 14;

}  // namespace

std::shared_ptr<UIButton> makeLabelButton(const std::string& name, const std::string& label,
                                          double fontSize, uint32_t colour) {
  auto button = std::make_shared<UIButton>(Assets::getTexture("BUTTONSOC_BACK"),
                                           Assets::getTexture("BUTTONSOC_BACK"));
  button->setName(name);
  button->setFont(platform::kFontRegular);
  button->setFontSize(scaledInt(fontSize));
  button->setFontColor(colour);
  button->setFontColorDown(art::colour::kAccent);
  button->setLabel(label);
  // A label that would reach the face's rounded ends (a longer language's word) takes a
  // smaller size, down to two thirds of the one asked for, before it is cut short with an
  // ellipsis.
  const double room = button->upTexture()->width() - 2 * scaled(kLabelEndRoom);
  auto tooWide = [&] {
    const platform::TextField& t = *button->textField();
    return t.ellipsized() || t.textWidth() > room;
  };
  for (int size = scaledInt(fontSize); tooWide() && size > scaledInt(fontSize * 2 / 3);) {
    button->setFontSize(--size);
    button->setLabel(label);
  }
  platform::TextField& text = *button->textField();
  const double boxH = text.textHeight() + 2 * platform::TextField::kGutter;
  text.setHeight(boxH);
  text.setY(std::round((button->upTexture()->height() - boxH) / 2));
  return button;
}

}  // namespace kelmora
