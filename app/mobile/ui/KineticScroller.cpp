/*
 * Drags content vertically under a finger and, on letting go, throws it to a stop within a range.
 * A press fixes the range and the finger's offset, each move places the content and records
 * samples, and the release turns those samples into the velocity of a tween. A new press ends a
 * running throw.
 */
#include "app/mobile/ui/KineticScroller.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/display/Container.h"
#include "platform/time/FrameClock.h"
#include "platform/tween/TweenEngine.h"

namespace kelmora {

KineticScroller::KineticScroller(platform::DisplayObjectPtr content, platform::DisplayObject& owner,
                                 std::function<Range()> range, Settings settings, Hooks hooks,
                                 platform::Stage* stage)
    : _content(std::move(content)),
      _owner(owner),
      _rangeOf(std::move(range)),
      _settings(std::move(settings)),
      _hooks(std::move(hooks)),
      _stage(stage) {}

// The capture and the throw hold callbacks that use `this`, so both must end with the object.
KineticScroller::~KineticScroller() {
  stopThrow();
  stopDrag();
}

// Measured in the parent's coordinates, the space of the content's own y, so the two can be
// subtracted.
double KineticScroller::fingerY(const platform::TouchEvent& e) const {
  const platform::Container* parent = _content->parent();
  return parent ? parent->globalToLocal(e.stage).y : e.stage.y;
}

void KineticScroller::startDrag(const platform::TouchEvent& down) {
  platform::Stage* s = stage();
  if (!s) return;
  // Stopped where it is: its end step does not run, so `settled` waits for this drag's throw.
  stopThrow();
  const double y = _content->y();
  _y1 = _y2 = y;
  _grab = fingerY(down) - y;
  // Read once per press: later moves and the throw use this copy, and without a range function the
  // content returns to where it was.
  _range = _rangeOf ? _rangeOf() : Range{y, y};
  _t1 = _t2 = s->clock().now();
  stopDrag();
  _capture =
      s->capturePointer(_owner, {.move = [this](const platform::TouchEvent& e) { onMove(e); },
                                 .release = [this](const platform::TouchEvent&) { onRelease(); },
                                 .lost = [this] { onLost(); }});
}

void KineticScroller::onMove(const platform::TouchEvent& e) {
  if (_hooks.fingerMoved) _hooks.fingerMoved(e);
  double target = fingerY(e) - _grab;
  if (_settings.roundPixels) target = std::round(target);
  double y = target;
  // Elastic content moves half as far as the finger beyond the range: with max 0, a target of 80
  // gives 40.
  if (!_settings.elastic)
    y = std::clamp(target, _settings.dragMin, _settings.dragMax);
  else if (target > _range.max)
    y = (target + _range.max) / 2;
  else if (target < _range.min)
    y = (target + _range.min) / 2;
  _content->setY(y);
  if (platform::Stage* s = stage()) {
    const double now = s->clock().now();
    // The older sample (_y2, _t2) trails the newer one, so the release velocity spans more than
    // the last tiny move.
    if (now - _t2 > _settings.sampleMs) {
      _y2 = _y1;
      _t2 = _t1;
      _y1 = y;
      _t1 = now;
    }
  }
  if (_hooks.followed) _hooks.followed();
}

void KineticScroller::onRelease() {
  stopDrag();
  platform::Stage* s = stage();
  const double now = s ? s->clock().now() : _t1;
  // Milliseconds to seconds: 30 pixels in 60 ms give 500 pixels per second, and no elapsed time
  // gives 0.
  const double elapsed = (now - _t2) / 1000;
  const double velocity = elapsed > 0 ? (_content->y() - _y2) / elapsed : 0;
  if (_hooks.released) _hooks.released();
  throwFrom(_settings.throwVelocity.value_or(velocity));
}

void KineticScroller::onLost() {
  // The press ended without a release: the content eases back inside from where it is.
  stopDrag();
  if (_hooks.released) _hooks.released();
  throwFrom(_settings.throwVelocity.value_or(0));
}

// Ends the drag without `released` or a fling; only content outside the range is eased back,
// otherwise it settles at once.
void KineticScroller::letGo() {
  stopDrag();
  const double y = _content->y();
  if (y > _range.max || y < _range.min)
    throwFrom(0);
  else if (_hooks.settled)
    _hooks.settled();
}

void KineticScroller::throwFrom(double velocity) {
  platform::Stage* s = stage();
  if (!s) {
    if (_hooks.settled) _hooks.settled();
    return;
  }
  platform::ThrowSpec vars;
  vars.prop = platform::TweenProp::Y;
  vars.velocity = velocity;
  vars.min = _range.min;
  vars.max = _range.max;
  vars.resistance = _settings.resistance;
  vars.minDuration = _settings.minThrowSeconds;
  vars.maxDuration = _settings.maxThrowSeconds;
  vars.overshootTolerance = _settings.overshootSeconds;
  vars.ease = platform::Ease::StrongOut;
  vars.roundPixels = _settings.roundPixels;
  if (_hooks.stepped) vars.onUpdate = _hooks.stepped;
  vars.onComplete = [this] {
    // Cleared before the hook runs, so a drag started from `settled` finds no finished throw to
    // kill.
    _throw.reset();
    if (_hooks.settled) _hooks.settled();
  };
  _throw = s->tweens().throwProp(_content, std::move(vars));
}

void KineticScroller::stopThrow() {
  if (_throw) _throw->kill();
  _throw.reset();
}

}  // namespace kelmora
