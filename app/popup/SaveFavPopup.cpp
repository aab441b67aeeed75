#include "app/popup/SaveFavPopup.h"

#include <cmath>
#include <utility>

#include "app/Model.h"
#include "app/apputils/Assets.h"
#include "app/apputils/Device.h"
#include "app/apputils/LabelButton.h"
#include "app/apputils/Layout.h"
#include "app/art/Artwork.h"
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
// The save panel's own height, and what a second row of buttons adds to it.
constexpr double kPanelHeight = 330;
constexpr double kButtonRow = 80;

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
  const double panelW = _panel->width();
  _card = _panel->getChildAt(0);
  // Two rows of buttons: Replace and Save as new, then Cancel.
  _choiceCard = std::make_shared<platform::Picture>(
      art::drawSaveChoicePanel(static_cast<int>(kPanelHeight + kButtonRow)), true);
  _choiceCard->setScale(Device::screenFactor());
  _choiceCard->setName("saveFavChoiceBack");
  _choiceCard->setVisible(false);
  _panel->addChildAt(_choiceCard, 1);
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
  _replace = makeWideButton("Replace", "replaceFavDone");
  _saveAsNew = makeWideButton("Save as new", "saveAsNewDone");
  layOutButtons(false);
  _cancel->addEventListener(TapEvent::TAP, [this](platform::Event&) { onCancel(); });
  _done->addEventListener(TapEvent::TAP, [this](platform::Event&) { onDone(); });
  _replace->addEventListener(TapEvent::TAP, [this](platform::Event&) {
    // Any name but another favourite's: the outfit may keep its own.
    finish(_replaceSave, _model.testFavName(name_str, _openedId));
  });
  _saveAsNew->addEventListener(TapEvent::TAP, [this](platform::Event&) {
    finish(_saveAsNewSave, _model.testFavName(name_str));
  });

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
  _openedId.clear();
  _replaceSave = nullptr;
  _saveAsNewSave = nullptr;
  _prompt->setText(kPromptText);
  layOutButtons(false);
  show();
}

void SaveFavPopup::showOpened(const std::string& name, const std::string& favoriteId, Save replace,
                              Save saveAsNew) {
  _save = nullptr;
  _openedId = favoriteId;
  _replaceSave = std::move(replace);
  _saveAsNewSave = std::move(saveAsNew);
  _prompt->setText(kOpenedPrompt);
  layOutButtons(true);
  name_str = name;
  setNameColour(kBlack);
  name_tf->setText(name);
  show();
}

std::shared_ptr<UIButton> SaveFavPopup::makeWideButton(const std::string& label,
                                                       const std::string& name) {
  auto face = [] {
    auto picture = std::make_shared<platform::Picture>(art::drawWideButtonFace(), false);
    picture->setScale(Device::screenFactor());
    return picture;
  };
  auto button = std::make_shared<UIButton>(face(), face());
  button->setName(name);
  button->setFont(platform::kFontRegular);
  button->setFontSize(scaledInt(kButtonSize));
  button->setFontColor(kBlack);
  button->setFontColorDown(art::colour::kAccent);
  button->setLabel(label);
  // One line of text high, centred on the face, as the other label buttons.
  platform::TextField& text = *button->textField();
  const double boxH = text.textHeight() + 2 * platform::TextField::kGutter;
  text.setHeight(boxH);
  text.setY(std::round((button->upTexture()->height() - boxH) / 2));
  _panel->addChild(button);
  return button;
}

void SaveFavPopup::layOutButtons(bool opened) {
  _card->setVisible(!opened);
  _choiceCard->setVisible(opened);
  _done->setVisible(!opened);
  _replace->setVisible(opened);
  _saveAsNew->setVisible(opened);
  const platform::DisplayObject& card = opened ? *_choiceCard : *_card;
  const double panelW = card.width(), panelH = card.height();
  _panel->setY(std::round((Device::viewHeight() - panelH) / 2));
  const double buttonY = panelH - scaled(kButtonsFromBottom) - _cancel->height();
  const double gap = scaled(kButtonsFromCentre);
  if (!opened) {
    _cancel->setPosition(std::round(panelW / 2 - gap - _cancel->width()), buttonY);
    _done->setPosition(std::round(panelW / 2 + gap), buttonY);
    return;
  }
  // Replace and Save as new side by side where the pair stands for a new outfit, Cancel
  // centred below them.
  const double rowY = buttonY - scaled(kButtonRow);
  _replace->setPosition(std::round(panelW / 2 - gap - _replace->width()), rowY);
  _saveAsNew->setPosition(std::round(panelW / 2 + gap), rowY);
  _cancel->setPosition(std::round((panelW - _cancel->width()) / 2), buttonY);
}

bool SaveFavPopup::finish(const Save& save, bool taken) {
  if (name_str.empty()) return false;
  if (taken) {
    // The focus leaves the field, so that the next touch on it empties it for a new name.
    platform::DisplayObject* focused = _stage.focus();
    if (focused == name_tf.get()) _stage.setFocus(nullptr);
    _nameError->show(kTaken);
    return false;
  }
  // The reset empties name_str: the save takes a copy.
  const std::string name = name_str;
  hideItem();
  // A copy: the save may open the popup again.
  const Save copy = save;
  if (copy) copy(name);
  reset();
  return true;
}

void SaveFavPopup::show() {
  _layer.show();
}

void SaveFavPopup::hideItem() {
  _layer.hide();
}

void SaveFavPopup::onDone() {
  // In an opened outfit's popup Enter is Replace, the one that keeps the outfit's place.
  if (_replace->visible()) {
    finish(_replaceSave, _model.testFavName(name_str, _openedId));
    return;
  }
  finish(_save, _model.testFavName(name_str));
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
