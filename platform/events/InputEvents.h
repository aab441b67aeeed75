#pragma once

#include <cstdint>
#include <string>

#include "platform/display/Geometry.h"
#include "platform/events/Event.h"

namespace platform {

class DisplayObject;

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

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

// A finger on a touch screen, as the device numbers it while it is down.
using FingerId = int64_t;

// One finger of a multi-touch screen going down, moving or lifting. Every finger is told,
// the primary one too (which also drives the primary pointer's TouchEvents, before its
// FingerEvent). A finger's down is dispatched on the object under it and bubbles; its moves
// and its lift are dispatched on the stage alone (stage listeners hear them wherever the
// finger is) and handed to the finger's captures (Stage::captureFinger). One-finger controls
// listen to TouchEvents only, so a second finger never reaches them. `cancelled`: the lift
// did not happen, the system took the finger away (it is not where it was lifted).
class FingerEvent : public Event {
 public:
  static constexpr const char* kDown = "fingerDown";
  static constexpr const char* kMove = "fingerMove";
  static constexpr const char* kUp = "fingerUp";

  FingerEvent(std::string type, FingerId fingerId, Point stagePoint, bool isPrimary, bool bubbling)
      : Event(std::move(type), bubbling, false),
        id(fingerId),
        stage(stagePoint),
        primary(isPrimary) {}

  FingerId id = 0;
  Point stage;
  bool primary = false;
  bool cancelled = false;

  std::unique_ptr<Event> clone() const override { return std::make_unique<FingerEvent>(*this); }
};

// A trackpad's pinch (and turn) over the object under the pointer: the spread grew by
// `scale` (1: unchanged, 2: twice as wide) and turned by `rotation` degrees, clockwise, since
// the last one. Bubbles.
class PinchEvent : public Event {
 public:
  static constexpr const char* kPinch = "gesturePinch";
  PinchEvent(Point stagePoint, double factor, double degrees)
      : Event(kPinch, true, false), stage(stagePoint), scale(factor), rotation(degrees) {}
  Point stage;
  double scale = 1;
  double rotation = 0;
  std::unique_ptr<Event> clone() const override { return std::make_unique<PinchEvent>(*this); }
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
// top of the content (content moves down), as the wheel turns away from the user. `mods`:
// the modifier keys held while the wheel turned.
class WheelEvent : public Event {
 public:
  static constexpr const char* kWheel = "wheel";
  WheelEvent(Point stagePoint, double dx, double dy, KeyModifiers keys = {})
      : Event(kWheel, true, false), stage(stagePoint), deltaX(dx), deltaY(dy), mods(keys) {}
  Point stage;
  double deltaX = 0;
  double deltaY = 0;
  KeyModifiers mods;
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
  Space,
  Plus,
  Minus,
  BracketLeft,
  BracketRight,
  A,  // with Ctrl: select all
  C,  // with Ctrl: copy
  V,  // with Ctrl: paste
  X,  // with Ctrl: cut
  Z,  // with Ctrl: undo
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
