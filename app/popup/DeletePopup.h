#pragma once

#include <memory>

#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/events/EventDispatcher.h"
#include "platform/events/InputEvents.h"

namespace platform {
class Stage;
}

namespace kelmora {

class Main;
class UIButton;

// The confirmation before something is thrown away: a "Delete" and a "Cancel" button at the
// view's centre over a backdrop that blocks touches to what lies below. What "Delete" does
// depends on the mode given to showPopup:
//
//   mode   opened by                          "Delete"
//   0      the items sheet's remove button    mainMenu.deleteSelectedItem()
//   1      the favourite viewer               mainMenu.deleteFavorite(), then
//                                             favoriteDisplay.deleteFav()
//   3      the try-on screen's clear button   tryon.clearScreen()
//   other  -                                  nothing
//
// After "Delete" the popup closes in every mode; "Cancel" (and Escape while the popup shows)
// only closes it. The mode stays until the next showPopup.
class DeletePopup : public platform::Container {
 public:
  static constexpr int kSelectedPiece = 0;
  static constexpr int kFavorite = 1;
  static constexpr int kTryonCanvas = 3;

  explicit DeletePopup(Main& main);
  ~DeletePopup() override;

  // Keeps the mode (0 piece, 1 favourite, 3 try-on canvas) and shows the popup.
  void showPopup(int type);
  void hidePopup();

  int deleteType = 0;

  const std::shared_ptr<UIButton>& deleteButton() const { return _deleteButton; }
  const std::shared_ptr<UIButton>& cancelButton() const { return _cancelButton; }

 private:
  void onDelete();
  void onKey(platform::KeyboardEvent& e);

  Main& _main;
  // The stage outlives the app; the popup may go after Main's own part is gone.
  platform::Stage& _stage;
  std::shared_ptr<platform::Picture> _back;
  std::shared_ptr<platform::Container> _holder;
  std::shared_ptr<UIButton> _deleteButton;
  std::shared_ptr<UIButton> _cancelButton;
  platform::ListenerHandle _stageKeys;
};

}  // namespace kelmora
