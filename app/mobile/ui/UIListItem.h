#pragma once

#include <string>

#include "app/mobile/ui/UIButton.h"

namespace kelmora {

class UIList;

// A row of a UIList: a button that knows its list and its position in it, on the button's
// press machine with its own answers to its hooks.
//
// Touch-down is ignored entirely (no state change, no event, no release awaited) while the
// list is moving, so a touch that stops a coasting list presses nothing; otherwise it is a
// button's touch-down whose "Press" carries `index`. Release, wherever the finger is:
//
//   row       status on release  becomes
//   toggle    "DOWN"             "ACTIV": active picture shown, up hidden, pressed label colour
//   toggle    anything else      deactivate()
//   plain     any                the resting look, as a plain button
//
// and then "Tap" with `index`. Neither event of a row bubbles.
class UIListItem : public UIButton {
 public:
  explicit UIListItem(PicturePtr up = nullptr, PicturePtr down = nullptr,
                      PicturePtr activ = nullptr);
  ~UIListItem() override;

  std::string type() const override { return "LIST_ITEM"; }

  // The list the row is in; set by the list when it takes the row, null once it lets go.
  UIList* parent_class() const { return _list; }

  // Position in the list: assigned by UIList::addItem, or set by the owner before populate().
  int index = 0;
  // A free number for the owner.
  int i = 0;
  // The owner's kind marker, passed on in the list's "Change".
  std::string itemType;

  // The owner's selection flag. Setting it shows the icon (true) or hides it (false), and
  // then, either way, activates the row.
  bool activ() const { return _activ; }
  void setActiv(bool v);

  // Shows the row as selected without a touch: "ACTIV", active picture shown, up picture
  // hidden, label in the pressed colour.
  void onUIButtonActivate();

 protected:
  bool acceptsPress() const override;
  void untoggle() override { deactivate(); }
  int eventIndex() const override { return index; }
  bool tapBubbles() const override { return false; }

 private:
  friend class UIList;
  UIList* _list = nullptr;
  bool _activ = false;
};

}  // namespace kelmora
