#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"
#include "platform/text/TextField.h"

namespace kelmora {

// The keys of a form: Tab moves the focus along an ordered chain of its text fields (Shift+Tab
// back), round from the last to the first; from outside the chain Tab enters it at the first
// field, Shift+Tab at the last. Enter runs `submit`, Escape `cancel`. Each key it acts on is
// cancelled, so that no field types it. A chain without fields leaves Tab alone, and without
// `submit` (or `cancel`) Enter (or Escape) is left alone: a multi-line field then types the
// line break.
class FieldChain {
 public:
  explicit FieldChain(platform::Stage& stage) : _stage(stage) {}

  void setFields(std::vector<platform::TextField*> fields) { _fields = std::move(fields); }
  const std::vector<platform::TextField*>& fields() const { return _fields; }
  std::function<void()> submit;
  std::function<void()> cancel;

  // Handles one key-down; answers whether it acted on it.
  bool onKey(platform::KeyboardEvent& e);

 private:
  void moveFocus(bool back);

  platform::Stage& _stage;
  std::vector<platform::TextField*> _fields;
};

}  // namespace kelmora
