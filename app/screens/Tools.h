#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/tween/Tween.h"

namespace kelmora {

class Main;
class UIButton;

// The try-on workspace's tool bar: ten buttons in a strip that slides in from the right edge
// (0.3 s). Five open and close a tool (toggle buttons), five act at once (one-shot):
//
//   id               kind      tap
//   UNDO_BUTTON      one-shot  undo, by the active-tool record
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
// A toggle tap first closes at most one other open tool (the first, in bar order, whose
// button's activState is set); one-shot taps never close a tool. The active-tool record is
// the id of the last tool the bar was asked to open, "" at first and after the magic wand
// is closed with its own button; undo goes to that tool, which re-applies its own record.
class Tools : public platform::Container {
 public:
  static constexpr int kButtons = 10;
  static constexpr std::array<const char*, kButtons> textures = {
      "UNDO_BUTTON", "RESIZE_BUTTON", "DISTORT_BUTTON", "ROTATE_BUTTON", "UP_BUTTON",
      "DOWN_BUTTON", "ERASE_BUTTON",  "MAGIC_BUTTON",   "TRANS_BUTTON",  "TRASH_BUTTON"};

  explicit Tools(Main& main);
  ~Tools() override;

  const std::string& getActivTool() const { return activTool; }
  // True slides the bar in, false out.
  void showTools(bool showIt);
  // Every button shows its up look; flags and the record stay.
  void dactivButtons();
  void onToolTap(UIButton& button);
  // Undo by the active-tool record.
  void undoActions();
  // Closes the open tool, as another tool's button would, and answers whether one was open.
  bool closeActiveTool();

  const std::array<std::shared_ptr<UIButton>, kButtons>& buttons() const { return _buttons; }
  UIButton* button(const std::string& id) const;
  bool sliding() const;

  std::string activTool;

 private:
  static bool isToggle(const std::string& id);
  // Closes the first open tool in bar order other than `except`'s; at most one.
  bool closeOpenToolExcept(const UIButton* except);
  // Closes the tool `id` on behalf of another one.
  void closeTool(const std::string& id);
  // Slides the bar out through the footer's tools button, which shows its up look.
  void slideOut();

  Main& _main;
  std::shared_ptr<platform::Picture> _back;
  std::array<std::shared_ptr<UIButton>, kButtons> _buttons;
  platform::TweenPtr _slide;
};

}  // namespace kelmora
