#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/events/EventDispatcher.h"
#include "platform/text/TextField.h"

namespace kelmora {

// An error text the app writes into an input field in place of what was typed ("Name is
// Taken!"), drawn in the error colour so that it cannot be taken for the user's own input.
// The field's own colour comes back once the user edits it, or with clear(). Kept by the form that
// owns the field, for the field's life.
class FieldError {
 public:
  explicit FieldError(std::shared_ptr<platform::TextField> field);

  // The field shows `text` in the error colour.
  void show(const std::string& text);
  // The field's own colour again, for the text it holds and what is typed next.
  void clear();
  bool showing() const { return _showing; }

 private:
  std::shared_ptr<platform::TextField> _field;
  uint32_t _ownColour;
  bool _showing = false;
  platform::ListenerHandle _edit;
};

}  // namespace kelmora
