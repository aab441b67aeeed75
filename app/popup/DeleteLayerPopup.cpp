/*
 * Supplies fixed part names and a fixed question to ConfirmPopup, which holds the action and does
 * the closing.
 */
#include "app/popup/DeleteLayerPopup.h"

#include <utility>

namespace kelmora {

DeleteLayerPopup::DeleteLayerPopup(platform::Stage& stage)
    : ConfirmPopup(stage, "deleteLayer", "deleteLayerDone", "deleteLayerCancel") {}

DeleteLayerPopup::~DeleteLayerPopup() = default;

void DeleteLayerPopup::showPopup(std::function<void()> onDelete) {
  open("Remove this layer?", std::move(onDelete));
}

}  // namespace kelmora
