#pragma once

#include <functional>
#include <string>

#include "app/popup/ConfirmPopup.h"

namespace platform {
class Stage;
}

namespace kelmora {

// The confirmation before something is thrown away: a "Delete" and a "Cancel" button at the
// view's centre over a backdrop that blocks touches to what lies below. The opener names what
// goes by the mode and hands the popup what "Delete" does:
//
//   mode            opened by                          the opener's "Delete"
//   kSelectedPiece  the items sheet's remove button    the selected piece goes
//   kFavorite       the favourite viewer               the favourite on view goes
//   kTryonCanvas    the try-on screen's clear button   the canvas is cleared
//
// Above the buttons it asks, by mode: "Delete this piece?", "Delete this outfit?", "Clear the
// canvas?".
//
// "Delete" runs the action once and closes; "Cancel" (and Escape while the popup is the top
// of the stage's stack) only closes. The mode stays until the next showPopup.
class DeletePopup : public ConfirmPopup {
 public:
  static constexpr int kSelectedPiece = 0;
  static constexpr int kFavorite = 1;
  static constexpr int kTryonCanvas = 3;

  explicit DeletePopup(platform::Stage& stage);
  ~DeletePopup() override;

  // Keeps the mode and shows the popup with `onDelete` as what "Delete" does.
  void showPopup(int type, std::function<void()> onDelete);

  // The sentence for a mode.
  static std::string messageFor(int type);

  int deleteType = 0;
};

}  // namespace kelmora
