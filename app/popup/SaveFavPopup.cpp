#include "app/popup/SaveFavPopup.h"

#include <cmath>
#include <utility>

#include "app/Model.h"
#include "app/apputils/Assets.h"
#include "app/apputils/LabelButton.h"
#include "app/apputils/Layout.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "app/model/TextBounds.h"
#include "platform/display/Stage.h"
#include "platform/text/Fonts.h"

namespace kelmora {

namespace {

constexpr const char* kPromptText = "Enter favourite outfit name:";
// The focused field's box, tinted by its colour multipliers.
const platform::ColorTransform kFocusTint{0.5, 0.8, 1, 1};
constexpr uint32_t kBlack = 0x000000;

// Reference pixels, multiplied by the screen factor.
constexpr double kPromptSize = 31;
constexpr double kNameSize = 35;
constexpr double kButtonSize = 38;
constexpr double kPromptY = 30;
constexpr double kNameBackInset = 50;  // each side: the box is the panel's width less 100
constexpr double kNameGap = 24;        // between the prompt and the field's box
constexpr double kNamePadding = 18;    // the text inside its box
constexpr double kButtonsFromBottom = 28;
constexpr double kButtonsFromCentre = 12;

}  // namespace

SaveFavPopup::SaveFavPopup(platform::Stage& stage, Model& model)
    : _model(model),
      _stage(stage),
      _keys(stage),
      _layer(stage, *this, [this](platform::KeyboardEvent& e) { _keys.onKey(e); }) {
  setVisible(false);
  _back = fullViewPicture("BACK_TRANS", "saveFavBack");
  addChild(_back);

  _panel = centredPanel("saveFavPanel", "SAVEFAV_BACK");
  const double panelW = _panel->width(), panelH = _panel->height();
  addChild(_panel);

  const platform::TextFormat promptFormat =
      textFormat(scaledInt(kPromptSize), kBlack, platform::TextAlign::Center);
  _prompt = makeLabel("saveFavPrompt", promptFormat);
  _prompt->setSize(panelW, std::ceil(lineBoxHeight(promptFormat)));
  _prompt->setText(kPromptText);
  _prompt->setY(scaled(kPromptY));
  _panel->addChild(_prompt);

  _nameBack = Assets::getTexture("NEWITEM_NAME");
  _nameBack->setName("favName_back");
  _nameBack->setSmoothing(true);
  _nameBack->setWidth(panelW - 2 * scaled(kNameBackInset));
  _nameBack->setPosition(scaled(kNameBackInset),
                         _prompt->y() + _prompt->height() + scaled(kNameGap));
  _panel->addChild(_nameBack);

  name_tf = std::make_shared<platform::TextField>();
  name_tf->setName("favName_tf");
  name_tf->setType(platform::TextFieldType::Input);
  name_tf->setMultiline(false);
  name_tf->setMaxChars(bounds::kName);
  name_tf->setDefaultTextFormat(
      textFormat(scaledInt(kNameSize), kBlack, platform::TextAlign::Center));
  const double boxH = lineBoxHeight(name_tf->defaultTextFormat());
  const double padding = scaled(kNamePadding);
  name_tf->setSize(_nameBack->width() - 2 * padding, boxH);
  name_tf->setPosition(_nameBack->x() + padding,
                       std::round(_nameBack->y() + (_nameBack->height() - boxH) / 2));
  _panel->addChild(name_tf);
  _nameError = std::make_unique<FieldError>(name_tf);

  name_tf->addEventListener(platform::events::kChange,
                            [this](platform::Event&) { name_str = name_tf->text(); });
  name_tf->addEventListener(platform::FocusEvent::kFocusIn, [this](platform::Event&) {
    _nameBack->setColorTransform(kFocusTint);
    setNameColour(kBlack);
    name_tf->setText("");
  });
  name_tf->addEventListener(platform::FocusEvent::kFocusOut, [this](platform::Event&) {
    _nameBack->setColorTransform(platform::ColorTransform{});
  });

  _cancel = makeButton("Cancel", "saveFavCancel");
  _done = makeButton("Done", "saveFavDone");
  const double buttonY = panelH - scaled(kButtonsFromBottom) - _cancel->height();
  _cancel->setPosition(std::round(panelW / 2 - scaled(kButtonsFromCentre) - _cancel->width()),
                       buttonY);
  _done->setPosition(std::round(panelW / 2 + scaled(kButtonsFromCentre)), buttonY);
  _cancel->addEventListener(TapEvent::TAP, [this](platform::Event&) { onCancel(); });
  _done->addEventListener(TapEvent::TAP, [this](platform::Event&) { onDone(); });

  reset();
  _keys.submit = [this] { onDone(); };
  _keys.cancel = [this] { onCancel(); };
}

SaveFavPopup::~SaveFavPopup() = default;

std::shared_ptr<UIButton> SaveFavPopup::makeButton(const std::string& label,
                                                   const std::string& name) {
  auto button = makeLabelButton(name, label, kButtonSize, kBlack);
  _panel->addChild(button);
  return button;
}

void SaveFavPopup::showItem(Save save) {
  _save = std::move(save);
  show();
}

void SaveFavPopup::show() {
  _layer.show();
}

void SaveFavPopup::hideItem() {
  _layer.hide();
}

void SaveFavPopup::onDone() {
  if (name_str.empty()) return;
  if (_model.testFavName(name_str)) {
    // The focus leaves the field, so that the next touch on it empties it for a new name.
    platform::DisplayObject* focused = _stage.focus();
    if (focused == name_tf.get()) _stage.setFocus(nullptr);
    _nameError->show(kTaken);
    return;
  }
  // The reset empties name_str: the save takes a copy.
  const std::string name = name_str;
  hideItem();
  // A copy: the save may open the popup again.
  const Save save = _save;
  if (save) save(name);
  reset();
}

void SaveFavPopup::keepName(const std::string& name) {
  name_str = name;
  setNameColour(kBlack);
  name_tf->setText(name);
  show();
}

void SaveFavPopup::onCancel() {
  hideItem();
  reset();
}

void SaveFavPopup::setNameColour(uint32_t rgb) {
  platform::TextFormat f = name_tf->defaultTextFormat();
  f.color = rgb;
  name_tf->setDefaultTextFormat(f);
  name_tf->setTextFormat(f);
}

void SaveFavPopup::reset() {
  // The placeholder in the light grey of hints, so that it is not taken for a name.
  setNameColour(art::colour::kGreyLight);
  name_tf->setText(kPlaceholder);
  name_str.clear();
}

}  // namespace kelmora
