/*
 * Turns a touch-down into a press by way of a pointer capture, whose callbacks choose the hook
 * that ends it.
 */
#include "app/mobile/ui/PressMachine.h"

#include <utility>

#include "platform/events/InputEvents.h"

namespace kelmora {

PressMachine::PressMachine(platform::DisplayObject& target, Hooks hooks)
    : _target(target), _hooks(std::move(hooks)) {
  _touchDown = _target.addEventListener<platform::TouchEvent>(
      platform::TouchEvent::kBegin, [this](platform::TouchEvent&) { down(); });
}

void PressMachine::down() {
  if (_hooks.accepts && !_hooks.accepts()) return;
  if (_hooks.pressed) _hooks.pressed();
  // A second touch-down replaces the capture, and the earlier press ends without a hook.
  drop();
  platform::Stage* s = _target.stage();
  if (!s) return;
  _capture = s->capturePointer(
      _target,
      {.release = [this](const platform::TouchEvent&) { release(); }, .lost = [this] { lost(); }});
}

void PressMachine::release() {
  // The capture goes first, so pressed() is already false when the hooks run.
  drop();
  if (!_hooks.isTap || _hooks.isTap()) {
    if (_hooks.tapped) _hooks.tapped();
  } else if (_hooks.cancelled) {
    _hooks.cancelled();
  }
}

void PressMachine::lost() {
  if (_hooks.cancelled) _hooks.cancelled();
}

void PressMachine::cancel() {
  if (!pressed()) return;
  drop();
  lost();
}

}  // namespace kelmora
