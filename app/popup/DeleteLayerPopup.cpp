#include "app/popup/DeleteLayerPopup.h"

#include <cmath>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Assets.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "app/screens/Tryon.h"
#include "platform/display/Stage.h"
#include "platform/text/Fonts.h"

namespace kelmora {

namespace {

constexpr uint32_t kLabelColor = 0x000000;
constexpr uint32_t kPressedColor = 0xFFFFFF;
// Reference pixels, multiplied by the screen factor.
constexpr double kLabelSize = 31;
// Whole pixels between each button and the view's centre line.
constexpr double kCentreGap = 10;

double scaled(double reference) {
  return std::round(reference * Model::getscreenFactor());
}

}  // namespace

DeleteLayerPopup::DeleteLayerPopup(Main& main) : _main(main), _stage(main.appStage()) {
  setVisible(false);

  _back = Assets::getTexture("IMAGE_CHOOSE_BACK");
  _back->setName("deleteLayerBack");
  _back->setWidth(Model::viewWidth());
  _back->setHeight(Model::viewHeight());
  addChild(_back);

  _holder = std::make_shared<platform::Container>();
  _holder->setName("deleteLayerHolder");
  _holder->setPosition(std::round(Model::viewWidth() / 2.0), std::round(Model::viewHeight() / 2.0));
  addChild(_holder);

  _deleteButton = makeButton("Delete", "deleteLayerDone");
  _cancelButton = makeButton("Cancel", "deleteLayerCancel");
  const double faceW = _deleteButton->upTexture()->width();
  const double faceH = _deleteButton->upTexture()->height();
  _deleteButton->setPosition(std::round(-faceW / 2), -kCentreGap - faceH);
  _cancelButton->setPosition(std::round(-faceW / 2), kCentreGap);
  _deleteButton->addEventListener(TapEvent::TAP, [this](platform::Event&) { onDelete(); });
  _cancelButton->addEventListener(TapEvent::TAP, [this](platform::Event&) { hidePopup(); });

  // No input lies in the popup, so its keys reach the stage whatever has the focus.
  _stageKeys = _stage.addEventListener<platform::KeyboardEvent>(
      platform::KeyboardEvent::kKeyDown, [this](platform::KeyboardEvent& e) { onKey(e); });
}

DeleteLayerPopup::~DeleteLayerPopup() = default;

std::shared_ptr<UIButton> DeleteLayerPopup::makeButton(const char* label, const char* name) {
  auto button = std::make_shared<UIButton>(Assets::getTexture("DELETE_BUTTON_UP"),
                                           Assets::getTexture("DELETE_BUTTON_DOWN"));
  button->setName(name);
  button->setFont(platform::kFontRegular);
  button->setFontSize(static_cast<int>(scaled(kLabelSize)));
  button->setFontColor(kLabelColor);
  button->setFontColorDown(kPressedColor);
  button->setLabel(label);
  // One line of the label's text high and centred on the face.
  platform::TextField& text = *button->textField();
  const double boxH = std::ceil(text.textHeight() + 2 * platform::TextField::kGutter);
  text.setHeight(boxH);
  text.setY(std::round((button->upTexture()->height() - boxH) / 2));
  _holder->addChild(button);
  return button;
}

void DeleteLayerPopup::showPopup() {
  setVisible(true);
}

void DeleteLayerPopup::hidePopup() {
  setVisible(false);
}

void DeleteLayerPopup::onDelete() {
  _main.tryon->removeItem();
  hidePopup();
}

void DeleteLayerPopup::onKey(platform::KeyboardEvent& e) {
  // One key closes one popup: another one may have taken it already.
  if (!visible() || e.key != platform::Key::Escape || e.isDefaultPrevented()) return;
  e.preventDefault();
  hidePopup();
}

}  // namespace kelmora
