#include "platform/tween/KineticThrow.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr double kPi = 3.14159265358979323846;

double sineInOut(double t) {
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  return (1 - std::cos(t * kPi)) / 2;
}

// Where a throw comes to rest near `x`: inside [lo, hi], and a whole number when rounding
// unless no whole number lies between the limits.
double restingValue(double x, double lo, double hi, bool roundPixels) {
  x = std::clamp(x, lo, hi);
  if (!roundPixels) return x;
  double r = std::round(x);
  if (r > hi) r = std::floor(hi);
  if (r < lo) r = std::ceil(lo);
  return r >= lo && r <= hi ? r : x;
}

}  // namespace

double ThrowPlan::valueAt(double seconds) const {
  if (!(seconds < duration())) return end;
  double v;
  if (seconds < outSeconds) {
    v = start + (peak - start) * applyEase(ease, seconds / outSeconds);
  } else {
    v = peak + (end - peak) * sineInOut((seconds - outSeconds) / backSeconds);
  }
  return roundPixels ? std::round(v) : v;
}

ThrowPlan planThrow(double startValue, const ThrowSpec& vars) {
  ThrowPlan plan;
  plan.start = startValue;
  plan.ease = vars.ease;
  plan.roundPixels = vars.roundPixels;

  const double s = startValue;
  const double lo = std::min(vars.min, vars.max), hi = std::max(vars.min, vars.max);
  const double minD = std::max(0.0, vars.minDuration);
  const double maxD = std::max(minD, vars.maxDuration);
  const double v = std::isfinite(vars.velocity) ? vars.velocity : 0;
  const double speed = std::fabs(v);
  const double k = easeInitialSlope(vars.ease);
  const double naturalSeconds =
      vars.resistance > 0 ? speed / vars.resistance : (speed > 0 ? maxD : 0);
  const double T = std::clamp(naturalSeconds, minD, maxD);

  auto oneStage = [&plan](double end, double seconds) {
    plan.peak = plan.end = end;
    plan.outSeconds = seconds;
    plan.backSeconds = 0;
    return plan;
  };

  // Case 3: released outside the limits.
  if (s > hi || s < lo) {
    const double limit = s > hi ? hi : lo;
    const bool towards = (limit - s) * v > 0;
    const double seconds = towards ? std::clamp(k * std::fabs(limit - s) / speed, minD, maxD) : T;
    return oneStage(restingValue(limit, lo, hi, vars.roundPixels), seconds);
  }

  // Case 1: the natural end is inside.
  const double e = s + v * T / k;
  if (e >= lo && e <= hi) return oneStage(restingValue(e, lo, hi, vars.roundPixels), T);

  // Case 2: the natural end lies beyond `limit`.
  const double limit = e > hi ? hi : lo;
  const double end = restingValue(limit, lo, hi, vars.roundPixels);
  const double tolerance = std::isfinite(vars.overshootTolerance) ? vars.overshootTolerance : 0;
  if (!(tolerance > 0)) return oneStage(end, T);

  // For a first stage of length d (keeping the release velocity), the time it spends beyond
  // the limit. It grows with d, so the farthest peak that fits is found by bisection.
  const double toLimit = std::fabs(limit - s);
  const double natural = std::fabs(e - s);
  auto beyond = [&](double d) {
    if (!(d > toLimit)) return 0.0;
    return k * d / speed * (1 - inverseEase(vars.ease, toLimit / d));
  };
  const double budget = tolerance / 2;
  double d = natural;
  if (beyond(natural) > budget) {
    double inside = toLimit, outside = natural;
    for (int i = 0; i < 64; ++i) {
      const double mid = (inside + outside) / 2;
      (beyond(mid) > budget ? outside : inside) = mid;
    }
    d = inside;
  }

  plan.peak = s + (v > 0 ? d : -d);
  plan.end = end;
  plan.outSeconds = k * d / speed;
  plan.backSeconds = std::max(beyond(d), minD - plan.outSeconds);
  if (!(plan.backSeconds > 0)) return oneStage(end, std::max(plan.outSeconds, minD));
  return plan;
}

}  // namespace platform
