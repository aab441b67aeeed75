/*
 * Folds finger downs, moves and lifts into one running transform and reports it through a
 * callback. A gesture is handled in stretches led by the same one or two fingers: rebase() saves
 * the transform so far with the fingers' centre, spread and angle, and update() recomputes the
 * transform from that saved start whenever a leading finger moves. Both read positions from
 * _fingers, so these are stored first. rebase() needs at least one finger, so up() ends the
 * gesture instead when none is left.
 */
#include "platform/events/GestureRecognizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

constexpr double kDegrees = 180 / std::numbers::pi;

Point turned(Point v, double degrees) {
  const double r = degrees / kDegrees, c = std::cos(r), s = std::sin(r);
  return {c * v.x - s * v.y, s * v.x + c * v.y};
}

// An angle difference brought into (-180, 180].
double wrapped(double degrees) {
  // fmod leaves a value within one full turn either way, so a single correction is enough: from
  // 179 to -179 the difference of -358 becomes 2.
  double d = std::fmod(degrees, 360);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

}  // namespace

Point GestureTransform::apply(Point p) const {
  const Point v = turned({(p.x - origin.x) * scale, (p.y - origin.y) * scale}, rotation);
  return {origin.x + translation.x + v.x, origin.y + translation.y + v.y};
}

GestureRecognizer::Finger* GestureRecognizer::find(FingerId id) {
  for (Finger& f : _fingers)
    if (f.id == id) return &f;
  return nullptr;
}

void GestureRecognizer::down(FingerId id, Point p) {
  // A repeated down of the same id counts as a lift first, which keeps ids unique; if that was an
  // active gesture's last finger, Ended is sent.
  if (find(id)) up(id);
  _fingers.push_back({id, p});
  if (!_active && _fingers.size() >= 2) {
    _active = true;
    const Point a = _fingers[0].position, b = _fingers[1].position;
    _transform = GestureTransform{{(a.x + b.x) / 2, (a.y + b.y) / 2}, {0, 0}, 1, 0};
    rebase();
    notify(Phase::Began);
    return;
  }
  if (_active) rebase();
}

void GestureRecognizer::move(FingerId id, Point p) {
  Finger* f = find(id);
  if (!f) return;
  f->position = p;
  if (!_active) return;
  // Other fingers only have their position stored, ready for when rebase() picks them.
  if (std::find(_pair.begin(), _pair.end(), id) == _pair.end()) return;
  update();
  notify(Phase::Changed);
}

void GestureRecognizer::up(FingerId id) {
  if (!find(id)) return;
  std::erase_if(_fingers, [id](const Finger& f) { return f.id == id; });
  if (!_active) return;
  if (_fingers.empty()) {
    // _transform is left as it is, so that Ended carries the final value.
    _active = false;
    _pair.clear();
    notify(Phase::Ended);
    return;
  }
  rebase();
}

void GestureRecognizer::reset() {
  _fingers.clear();
  _pair.clear();
  _active = false;
  _transform = {};
}

void GestureRecognizer::rebase() {
  _before = _transform;
  _pair.clear();
  for (size_t i = 0; i < _fingers.size() && i < 2; ++i) _pair.push_back(_fingers[i].id);
  const Point a = _fingers[0].position;
  const Point b = _fingers.size() > 1 ? _fingers[1].position : a;
  _baseCentre = {(a.x + b.x) / 2, (a.y + b.y) / 2};
  _baseSpread = std::hypot(b.x - a.x, b.y - a.y);
  _lastAngle = std::atan2(b.y - a.y, b.x - a.x) * kDegrees;
  _turned = 0;
  _spreadScale = 1;
}

void GestureRecognizer::update() {
  const Point a = find(_pair[0])->position;
  const Point b = _pair.size() > 1 ? find(_pair[1])->position : a;
  const Point centre{(a.x + b.x) / 2, (a.y + b.y) / 2};
  const double spread = std::hypot(b.x - a.x, b.y - a.y);
  if (_pair.size() > 1 && spread >= kMinSpread) {
    const double angle = std::atan2(b.y - a.y, b.x - a.x) * kDegrees;
    if (_baseSpread < kMinSpread) {
      // The stretch began with the fingers too close to measure: it is measured from here.
      _baseSpread = spread / _spreadScale;
    } else {
      _turned += wrapped(angle - _lastAngle);
    }
    _lastAngle = angle;
    _spreadScale = spread / _baseSpread;
  }
  // This stretch maps q to centre + s R (q - baseCentre); the gesture is it after _before.
  const double s = _spreadScale, r = _turned;
  const Point o = _before.origin;
  const Point moved{o.x + _before.translation.x - _baseCentre.x,
                    o.y + _before.translation.y - _baseCentre.y};
  // Carries the earlier translation through this stretch's scale and turn: with origin and base
  // centre at (0, 0), a translation of (10, 0), s = 2 and r = 0, v is (20, 0).
  const Point v = turned({moved.x * s, moved.y * s}, r);
  _transform.origin = o;
  _transform.translation = {centre.x + v.x - o.x, centre.y + v.y - o.y};
  _transform.scale = _before.scale * s;
  _transform.rotation = _before.rotation + r;
}

void GestureRecognizer::notify(Phase phase) {
  if (onGesture) {
    // A copy: the listener may reset the recogniser.
    const GestureTransform t = _transform;
    onGesture(phase, t);
  }
}

}  // namespace platform
