#include "app/popup/DeletePopup.h"

#include <utility>

namespace kelmora {

DeletePopup::DeletePopup(platform::Stage& stage)
    : ConfirmPopup(stage, "delete", "deleteConfirm", "deleteCancel") {}

DeletePopup::~DeletePopup() = default;

void DeletePopup::showPopup(int type, std::function<void()> onDelete) {
  deleteType = type;
  open(std::move(onDelete));
}

}  // namespace kelmora
