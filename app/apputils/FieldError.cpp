/*
 * Switches a field between its own colour and the error colour, with a change listener that ends
 * the error state at an edit.
 */
#include "app/apputils/FieldError.h"

#include "app/art/Style.h"
#include "platform/events/Event.h"

namespace kelmora {

namespace {
void recolour(platform::TextField& field, uint32_t colour) {
  platform::TextFormat f = field.defaultTextFormat();
  f.color = colour;
  // The default covers text set or typed later, the next call the text already there.
  field.setDefaultTextFormat(f);
  field.setTextFormat(f);
}
}  // namespace

FieldError::FieldError(std::shared_ptr<platform::TextField> field)
    : _field(std::move(field)), _ownColour(_field->defaultTextFormat().color) {
  _edit = _field->addEventListener<platform::Event>(platform::events::kChange,
                                                    [this](platform::Event&) { clear(); });
}

void FieldError::show(const std::string& text) {
  _showing = true;
  recolour(*_field, art::colour::kError);
  _field->setText(text);
}

void FieldError::clear() {
  // Runs at every change, so ordinary typing must leave the format alone.
  if (!_showing) return;
  _showing = false;
  recolour(*_field, _ownColour);
}

}  // namespace kelmora
