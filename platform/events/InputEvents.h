#pragma once

#include <string>

#include "platform/display/Geometry.h"
#include "platform/events/Event.h"

namespace platform {

class DisplayObject;

// Press, move and release of the primary pointer. All bubble. `local` is in the target's
// own coordinates; use localIn() for any other object's.
class TouchEvent : public Event {
 public:
  static constexpr const char* kBegin = "touchBegin";
  static constexpr const char* kMove = "touchMove";
  static constexpr const char* kEnd = "touchEnd";

  TouchEvent(std::string type, Point stagePoint, Point localPoint)
      : Event(std::move(type), true, false), stage(stagePoint), local(localPoint) {}

  Point stage;
  Point local;

  double stageX() const { return stage.x; }
  double stageY() const { return stage.y; }
  Point localIn(const DisplayObject& obj) const;

  std::unique_ptr<Event> clone() const override { return std::make_unique<TouchEvent>(*this); }
};

// A swipe recognised while the stage's input mode is Gesture: offsets are -1, 0 or +1
// (offsetX -1: towards the left; offsetY -1: upwards). Dispatched on the object under the
// press that started it; bubbles.
class SwipeEvent : public Event {
 public:
  static constexpr const char* kSwipe = "gestureSwipe";
  SwipeEvent(int ox, int oy) : Event(kSwipe, true, false), offsetX(ox), offsetY(oy) {}
  int offsetX = 0;
  int offsetY = 0;
  std::unique_ptr<Event> clone() const override { return std::make_unique<SwipeEvent>(*this); }
};

// Mouse wheel steps over an object; bubbles. Positive deltaY: the user scrolls towards the
// top of the content (content moves down), as the wheel turns away from the user.
class WheelEvent : public Event {
 public:
  static constexpr const char* kWheel = "wheel";
  WheelEvent(Point stagePoint, double dx, double dy)
      : Event(kWheel, true, false), stage(stagePoint), deltaX(dx), deltaY(dy) {}
  Point stage;
  double deltaX = 0;
  double deltaY = 0;
  std::unique_ptr<Event> clone() const override { return std::make_unique<WheelEvent>(*this); }
};

enum class Key {
  Unknown,
  Back,
  Menu,
  Search,
  Escape,
  Enter,
  Tab,
  Backspace,
  Delete,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  A,  // with Ctrl: select all
  C,  // with Ctrl: copy
  V,  // with Ctrl: paste
  X,  // with Ctrl: cut
  Z,  // with Ctrl: undo
};

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// Dispatched on the focused object, or the stage when nothing has focus; bubbles and can be
// cancelled (the Back key's default action, a text field's editing).
class KeyboardEvent : public Event {
 public:
  static constexpr const char* kKeyDown = "keyDown";
  static constexpr const char* kKeyUp = "keyUp";
  KeyboardEvent(std::string type, Key k, KeyModifiers m)
      : Event(std::move(type), true, true), key(k), mods(m) {}
  Key key = Key::Unknown;
  KeyModifiers mods;
  std::unique_ptr<Event> clone() const override { return std::make_unique<KeyboardEvent>(*this); }
};

// Text typed into the focused object; cancelable (the field then ignores it).
class TextInputEvent : public Event {
 public:
  static constexpr const char* kTextInput = "textInput";
  explicit TextInputEvent(std::string t) : Event(kTextInput, true, true), text(std::move(t)) {}
  std::string text;
  std::unique_ptr<Event> clone() const override { return std::make_unique<TextInputEvent>(*this); }
};

// Focus moving to or from an input field; both bubble. `related` is the other side of the
// move (null: nothing).
class FocusEvent : public Event {
 public:
  static constexpr const char* kFocusIn = "focusIn";
  static constexpr const char* kFocusOut = "focusOut";
  FocusEvent(std::string type, DisplayObject* rel)
      : Event(std::move(type), true, false), related(rel) {}
  DisplayObject* related = nullptr;
  std::unique_ptr<Event> clone() const override { return std::make_unique<FocusEvent>(*this); }
};

}  // namespace platform
