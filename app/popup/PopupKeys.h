#pragma once

#include "platform/display/DisplayObject.h"
#include "platform/events/InputEvents.h"

namespace kelmora {

// Whether a key closes the shown `popup`: Escape that no other popup has taken yet. One key
// closes one popup, so the key is taken here.
inline bool takeEscape(const platform::DisplayObject& popup, platform::KeyboardEvent& e) {
  if (!popup.visible() || e.key != platform::Key::Escape || e.isDefaultPrevented()) return false;
  e.preventDefault();
  return true;
}

}  // namespace kelmora
