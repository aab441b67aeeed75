#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/tween/Tween.h"

namespace kelmora {

class Main;
class ToolTable;
class UIButton;

// The try-on workspace's tool bar: ten buttons in a strip that slides in from the right edge
// (0.3 s). Five toggle a try-on tool, the ones the workspace's tool table holds; five act at
// once (one-shot):
//
//   id               kind      tap
//   UNDO_BUTTON      one-shot  the tool table's undo
//   RESIZE_BUTTON    toggle    open or close the resize panel
//   DISTORT_BUTTON   toggle    open or close the distort tool
//   ROTATE_BUTTON    toggle    open or close the rotate panel
//   UP_BUTTON        one-shot  raise the active layer
//   DOWN_BUTTON      one-shot  lower the active layer
//   ERASE_BUTTON     toggle    open or close the eraser
//   MAGIC_BUTTON     toggle    open or close the magic wand
//   TRANS_BUTTON     one-shot  the active layer between opaque and half-transparent
//   TRASH_BUTTON     one-shot  the delete-layer popup
//
// Which tool is open, what opening closes and where undo goes are the table's (ToolTable);
// the bar only shows it: a button whose tool closes, whatever closed it, or whose tool
// refused to open, shows its up look again. Toggle and transparency taps slide the bar out.
class Tools : public platform::Container {
 public:
  static constexpr int kButtons = 10;
  static constexpr std::array<const char*, kButtons> textures = {
      "UNDO_BUTTON", "RESIZE_BUTTON", "DISTORT_BUTTON", "ROTATE_BUTTON", "UP_BUTTON",
      "DOWN_BUTTON", "ERASE_BUTTON",  "MAGIC_BUTTON",   "TRANS_BUTTON",  "TRASH_BUTTON"};

  explicit Tools(Main& main);
  ~Tools() override;

  // The workspace's tool table: its tools' buttons become toggles. Kept for the bar's life.
  void useTable(ToolTable& table);
  // The table's undo target: the tool last asked to open, "" without one.
  const std::string& getActivTool() const;
  // True slides the bar in, false out.
  void showTools(bool showIt);
  // Every button shows its up look; the open tool and the undo target stay.
  void dactivButtons();
  void onToolTap(UIButton& button);
  // The table's undo.
  void undoActions();
  // Closes the open tool and answers whether one was open.
  bool closeActiveTool();

  const std::array<std::shared_ptr<UIButton>, kButtons>& buttons() const { return _buttons; }
  UIButton* button(const std::string& id) const;
  bool sliding() const;

 private:
  struct Action {
    const char* id;
    std::function<void()> run;
  };
  // Slides the bar out through the footer's tools button, which shows its up look.
  void slideOut();
  void toggleTransparency();

  Main& _main;
  ToolTable* _table = nullptr;
  std::vector<Action> _actions;
  std::shared_ptr<platform::Picture> _back;
  std::array<std::shared_ptr<UIButton>, kButtons> _buttons;
  platform::TweenPtr _slide;
};

}  // namespace kelmora
