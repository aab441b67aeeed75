/*
 * Turns key-downs into form actions. A key is cancelled before its callback runs, and the answer
 * is true only when something was there to act on it.
 */
#include "app/apputils/FieldChain.h"

#include <algorithm>

namespace kelmora {

bool FieldChain::onKey(platform::KeyboardEvent& e) {
  switch (e.key) {
    case platform::Key::Enter:
      if (!submit) return false;
      e.preventDefault();
      submit();
      return true;
    case platform::Key::Escape:
      if (!cancel) return false;
      e.preventDefault();
      cancel();
      return true;
    case platform::Key::Tab:
      // Also protects moveFocus, which would index an empty list.
      if (_fields.empty()) return false;
      e.preventDefault();
      moveFocus(e.mods.shift);
      return true;
    default:
      return false;
  }
}

void FieldChain::moveFocus(bool back) {
  const int count = static_cast<int>(_fields.size());
  const platform::DisplayObject* focused = _stage.focus();
  const auto at = std::find(_fields.begin(), _fields.end(), focused);
  int next = back ? count - 1 : 0;
  if (at != _fields.end()) {
    // Stepping back is count - 1 steps forward, which avoids a negative remainder: of 3 fields, 0
    // goes to (0 + 2) % 3 = 2.
    const int step = back ? count - 1 : 1;
    next = (static_cast<int>(at - _fields.begin()) + step) % count;
  }
  _stage.setFocus(_fields[static_cast<size_t>(next)]);
}

}  // namespace kelmora
