#pragma once

namespace platform {

// The easing curves of tweens and throws. Each maps linear progress t in 0..1 to eased
// progress in 0..1, is exactly 0 at t = 0 and exactly 1 at t = 1, and rises monotonically.
//
//   Linear     t
//   SineOut    sin(t * pi / 2)
//   QuadOut    1 - (1 - t)^2
//   StrongOut  1 - (1 - t)^5   (quintic: fast start, long soft landing)
//   Default    the same curve as QuadOut
enum class Ease { Linear, SineOut, QuadOut, StrongOut, Default };

// Eased progress. t below 0 (or NaN) gives 0, t above 1 gives 1.
double applyEase(Ease e, double t);

// The slope of the curve at t = 0: 1, pi/2, 2 and 5 for the curves above. A motion over
// `distance` in `seconds` with this ease starts at slope * distance / seconds units a second;
// the kinetic throw uses it to start at the release velocity.
double easeInitialSlope(Ease e);

// The progress t at which the curve reaches `y` (0..1, clamped): applyEase(e, t) == y up to
// rounding.
double inverseEase(Ease e, double y);

}  // namespace platform
