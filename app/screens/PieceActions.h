#pragma once

#include <functional>
#include <memory>

#include "platform/display/Container.h"

namespace kelmora {

class UIButton;

// The items sheet's bar of what can be done with the selected piece, at the foot of the sheet
// while a piece is selected: "Edit" (editButton) opens the piece editor, "Worn today"
// (wornButton) records that it was worn. The sheet hands it the actions.
class PieceActions : public platform::Container {
 public:
  static constexpr const char* kEdit = "Edit";
  static constexpr const char* kWorn = "Worn today";

  PieceActions(std::function<void()> edit, std::function<void()> worn);

  const std::shared_ptr<UIButton>& editButton() const { return _edit; }
  const std::shared_ptr<UIButton>& wornButton() const { return _worn; }

 private:
  std::function<void()> _onEdit;
  std::function<void()> _onWorn;
  std::shared_ptr<UIButton> _edit;
  std::shared_ptr<UIButton> _worn;
};

}  // namespace kelmora
