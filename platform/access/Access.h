#pragma once

#include <functional>
#include <string>

namespace platform {

class DisplayObject;
class KeyboardEvent;

// What a control is, in the words assistive technology uses for it.
enum class AccessRole {
  None,
  PushButton,
  ToggleButton,
  TextEntry,
  List,
  ListItem,
  Image,
  Label,
  PageTab,
  Dialog,
  Slider,
};

// What the keyboard navigation (FocusManager) and assistive tools know of one display object
// besides what it shows. Objects carry none until the app describes them (DisplayObject::access).
struct AccessInfo {
  AccessRole role = AccessRole::None;
  // The name of a control that shows no words of its own (an icon button: "Undo"); a control
  // with a label is named by its label when this is empty.
  std::string description;
  // Whether the keyboard focus stops on it: controls do, the lists and dialogs around them do
  // not.
  bool focusable = false;
  // A control that cannot be used now is passed over by the keyboard.
  bool enabled = true;
  // Whether it is on, for toggle buttons, and picked, for list rows.
  bool checked = false;
  bool selected = false;
  // A picture that only decorates and names nothing.
  bool decorative = false;
  // The control's own keys while it has the keyboard focus; answers whether it took the key.
  // It hears every key before the navigation does (a canvas layer moves with the arrows).
  std::function<bool(const KeyboardEvent&)> keys;
  // A container that scrolls (a list) brings one of its descendants into its window.
  std::function<void(DisplayObject&)> reveal;
};

// The name assistive tools read for `obj`: its description, else the words it or its first
// labelled descendant shows; empty when it has neither.
std::string accessName(const DisplayObject& obj);

}  // namespace platform
