/*
 * Picks the question for a mode and passes it with the action to ConfirmPopup::open.
 */
#include "app/popup/DeletePopup.h"

#include <string>
#include <utility>

namespace kelmora {

std::string DeletePopup::messageFor(int type) {
  switch (type) {
    case kFavorite:
      return "Delete this outfit?";
    case kTryonCanvas:
      return "Clear the canvas?";
    // kSelectedPiece lands here, and so does a value with no constant, such as 2.
    default:
      return "Delete this piece?";
  }
}

DeletePopup::DeletePopup(platform::Stage& stage)
    : ConfirmPopup(stage, "delete", "deleteConfirm", "deleteCancel") {}

DeletePopup::~DeletePopup() = default;

void DeletePopup::showPopup(int type, std::function<void()> onDelete) {
  deleteType = type;
  open(messageFor(type), std::move(onDelete));
}

}  // namespace kelmora
