#pragma once

#include <memory>
#include <vector>

#include "platform/display/Geometry.h"
#include "platform/events/InputEvents.h"

namespace platform {

class DisplayObject;
class Stage;

// The keyboard focus of a stage, for use without a pointer. Its controls are the focusable
// objects (AccessInfo::focusable) of the top modal layer, or of the whole stage while no layer
// is open, that are visible, enabled and showing: their centre is inside the stage and every
// clip around them, and a touch there would reach them. They come in reading order: lines
// from the top down (a control whose centre lies within the first control's height of a line
// joins that line), each from left to right, by their bounds on the stage.
//
//   Tab, Shift+Tab     the next (previous) control, round from the last to the first
//   Enter, Space       the focused control is pressed and released at its centre, the way a
//                      finger taps it (a text entry takes the input focus instead)
//   arrow keys         the nearest control in that direction; inside a list that scrolls,
//                      rows beyond its window are brought into it
//
// The focused control hears every key first through AccessInfo::keys. While a text field has
// the input focus its own keys come first (a form's chain of fields): the navigation only
// moves on with a Tab that nobody took. The ring is shown from the first key it acts on until
// the next touch; each change of the focus or of the ring is told to the stage as
// kFocusRingChange.
class FocusManager {
 public:
  // Dispatched on the stage (no bubbling) when the focused control or the ring's showing
  // changes.
  static constexpr const char* kFocusRingChange = "focusRingChange";

  explicit FocusManager(Stage& stage) : _stage(stage) {}
  FocusManager(const FocusManager&) = delete;
  FocusManager& operator=(const FocusManager&) = delete;

  // The layer whose controls count: the top modal layer, else the stage.
  DisplayObject* scope() const;
  // The controls of the scope, in reading order.
  std::vector<DisplayObject*> controls() const;
  // The focused control while it is still in the scope and showing, else null. A text field
  // with the input focus counts as focused.
  DisplayObject* current() const;
  // Whether the ring is to be drawn (around current()).
  bool ringShown() const { return _shown && current(); }

  // Moves the focus to `obj` (null: none) and shows the ring.
  void focus(DisplayObject* obj);
  // Tab and Shift+Tab; false when the scope has no controls.
  bool next(bool back);
  // An arrow key: dx, dy are -1, 0 or +1. False when nothing lies that way.
  bool move(int dx, int dy);
  // Enter and Space on the focused control; false when nothing is focused.
  bool activate();

  // A key-down from the stage before anyone else hears it (`fieldFirst` false) or after a
  // focused text field's listeners left it alone (`fieldFirst` true); answers whether it
  // took the key.
  bool handleKey(const KeyboardEvent& e, bool fieldFirst);
  // A touch began: the ring hides (the focus stays where it is for the next key).
  void touched();

 private:
  void told();
  bool showing(DisplayObject& obj) const;

  Stage& _stage;
  std::weak_ptr<DisplayObject> _focused;
  bool _shown = false;
  bool _activating = false;
};

}  // namespace platform
