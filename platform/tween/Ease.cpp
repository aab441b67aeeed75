/*
 * Evaluates the easing curves, their starting slope and their inverse. The three switches must
 * stay in step, because a throw is planned with the slope and the inverse but played with the
 * curve.
 */
#include "platform/tween/Ease.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

double applyEase(Ease e, double t) {
  // The ends are returned as constants so that every curve lands exactly on them.
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  const double u = 1 - t;
  switch (e) {
    case Ease::Linear:
      return t;
    case Ease::SineOut:
      return std::sin(t * kPi / 2);
    case Ease::QuadOut:
    case Ease::Default:
      return 1 - u * u;
    case Ease::StrongOut:
      return 1 - u * u * u * u * u;
  }
  return t;
}

double easeInitialSlope(Ease e) {
  switch (e) {
    case Ease::Linear:
      return 1;
    case Ease::SineOut:
      return kPi / 2;
    case Ease::QuadOut:
    case Ease::Default:
      return 2;
    case Ease::StrongOut:
      return 5;
  }
  return 1;
}

double inverseEase(Ease e, double y) {
  if (!(y > 0)) return 0;
  if (y >= 1) return 1;
  switch (e) {
    case Ease::Linear:
      return y;
    case Ease::SineOut:
      return std::asin(y) * 2 / kPi;
    case Ease::QuadOut:
    case Ease::Default:
      // Solves 1 - u * u = y: y = 0.75 gives u = 0.5 and t = 0.5, which applyEase() maps back to
      // 0.75.
      return 1 - std::sqrt(1 - y);
    case Ease::StrongOut:
      return 1 - std::pow(1 - y, 1.0 / 5.0);
  }
  return y;
}

}  // namespace platform
