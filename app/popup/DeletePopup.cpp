#include "app/popup/DeletePopup.h"

#include <cmath>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Assets.h"
#include "app/apputils/Layout.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "app/screens/FavoriteDisplay.h"
#include "app/screens/MainMenu.h"
#include "app/screens/Tryon.h"
#include "platform/display/Stage.h"
#include "platform/text/Fonts.h"

namespace kelmora {

namespace {

// Reference pixels, multiplied by the screen factor.
constexpr double kLabelSize = 31;
// Whole pixels between each button and the view's centre line.
constexpr double kCentreGap = 10;

}  // namespace

DeletePopup::DeletePopup(Main& main) : _main(main), _stage(main.appStage()) {
  setVisible(false);

  _back = fullViewPicture("IMAGE_CHOOSE_BACK", "deleteBack");
  addChild(_back);

  _holder = std::make_shared<platform::Container>();
  _holder->setName("deleteHolder");
  _holder->setPosition(std::round(Model::viewWidth() / 2.0), std::round(Model::viewHeight() / 2.0));
  addChild(_holder);

  _deleteButton = makeButton("Delete", "deleteConfirm");
  _cancelButton = makeButton("Cancel", "deleteCancel");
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

DeletePopup::~DeletePopup() = default;

std::shared_ptr<UIButton> DeletePopup::makeButton(const char* label, const char* name) {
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
  _holder->addChild(button);
  return button;
}

void DeletePopup::showPopup(int type) {
  deleteType = type;
  setVisible(true);
}

void DeletePopup::hidePopup() { setVisible(false); }

void DeletePopup::onDelete() {
  switch (deleteType) {
    case kSelectedPiece:
      _main.mainMenu->deleteSelectedItem();
      break;
    case kFavorite:
      _main.mainMenu->deleteFavorite();
      _main.favoriteDisplay->deleteFav();
      break;
    case kTryonCanvas:
      _main.tryon->clearScreen();
      break;
    default:
      break;
  }
  hidePopup();
}

void DeletePopup::onKey(platform::KeyboardEvent& e) {
  // One key closes one popup: another one may have taken it already.
  if (!visible() || e.key != platform::Key::Escape || e.isDefaultPrevented()) return;
  e.preventDefault();
  hidePopup();
}

}  // namespace kelmora
