#pragma once

#include <functional>

#include "platform/tween/Ease.h"
#include "platform/tween/TweenSpec.h"

namespace platform {

// A kinetic throw: one property released at a velocity, slowing down and coming to rest
// inside [min, max] (TweenEngine::throwProp).
struct ThrowSpec {
  TweenProp prop = TweenProp::Y;
  double velocity = 0;                         // units per second at the start
  double min = 0, max = 0;                     // resting limits
  double resistance = 500;                     // velocity lost per second
  double minDuration = 0.3, maxDuration = 10;  // seconds
  double overshootTolerance = 1;               // seconds the value may spend past a limit and back
  Ease ease = Ease::StrongOut;
  bool roundPixels = true;
  std::function<void()> onUpdate, onComplete;
};

// The motion of one throw, decided when it starts. The value eases from `start` to `peak`
// over outSeconds with the throw's ease, then, when backSeconds > 0, from `peak` to `end`
// over backSeconds with a sine ease-in-out (it turns at rest and settles at rest). Without a
// return stage peak == end. The last step lands exactly on `end`.
//
// With s the start, v the velocity, k = easeInitialSlope(ease) and
//   T = clamp(|v| / resistance, minDuration, maxDuration),
//   e = s + v * T / k          (the natural end: a motion over T towards e starts at v),
// the plan is one of:
//   1. s inside the limits, e inside too: ease s -> e over T.
//   2. s inside the limits (or on one), e beyond limit L: the value runs past L and comes
//      back. The first stage keeps the release velocity (outSeconds = k * |peak - s| / |v|)
//      and its peak is the farthest one up to e for which the time spent beyond L — the part
//      of the first stage past L, and a return stage of the same length — fits in
//      overshootTolerance. The return stage is stretched when both stages together would
//      be shorter than minDuration. With no tolerance (0) the value just eases s -> L over T.
//   3. s outside the limits: ease back to the nearest limit L, over
//      clamp(k * |L - s| / |v|, minDuration, maxDuration) when v points towards L (so the
//      value leaves at about the release velocity), over T otherwise.
// So the duration lies in [minDuration, maxDuration], plus at most half the tolerance in
// case 2. With roundPixels the resting value is the nearest whole number inside the limits
// (the limit itself when no whole number lies between them), and every step is rounded.
struct ThrowPlan {
  double start = 0;
  double peak = 0;
  double end = 0;
  double outSeconds = 0;
  double backSeconds = 0;
  Ease ease = Ease::StrongOut;
  bool roundPixels = true;

  double duration() const { return outSeconds + backSeconds; }
  // The value `seconds` after the start; `end` from duration() on.
  double valueAt(double seconds) const;
};

// Plans a throw of a value that is now `startValue`. min and max may come in either order.
ThrowPlan planThrow(double startValue, const ThrowSpec& vars);

}  // namespace platform
