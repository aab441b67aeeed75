/*
 * Keeps the placement and look of one node of the display tree and converts points and bounds
 * between its own space, its parent's and the root's. Property setters store a value and go
 * through changed(), which marks both this object and the whole display as altered. Sizes, hit
 * tests and conversions all start from transform(), computed afresh from the stored fields, so no
 * cached matrix can go stale. Stage lookup and conversions to the root climb the parent links that
 * Container maintains.
 */
#include "platform/display/DisplayObject.h"

#include <atomic>
#include <cmath>

#include "platform/access/Access.h"
#include "platform/display/Changes.h"
#include "platform/display/Container.h"
#include "platform/display/Stage.h"

namespace platform {

namespace {
constexpr double kPi = 3.14159265358979323846;
// Relaxed order is enough: serials need to be unique, not to order other memory between threads.
std::atomic<uint64_t> nextSerial{1};
}  // namespace

DisplayObject::DisplayObject() : _serial(nextSerial.fetch_add(1, std::memory_order_relaxed)) {}

DisplayObject::~DisplayObject() = default;

AccessInfo& DisplayObject::access() {
  if (!_access) _access = std::make_unique<AccessInfo>();
  return *_access;
}

void DisplayObject::changed() {
  ++_version;
  markDisplayChanged();
}

// Setting the value already held returns early, so it neither bumps the version nor causes a
// redraw; the other setters do the same.
void DisplayObject::setX(double v) {
  if (_x == v) return;
  _x = v;
  changed();
}
void DisplayObject::setY(double v) {
  if (_y == v) return;
  _y = v;
  changed();
}
void DisplayObject::setPosition(double x, double y) {
  setX(x);
  setY(y);
}
void DisplayObject::setScaleX(double v) {
  if (_scaleX == v) return;
  _scaleX = v;
  changed();
}
void DisplayObject::setScaleY(double v) {
  if (_scaleY == v) return;
  _scaleY = v;
  changed();
}
void DisplayObject::setScale(double v) {
  setScaleX(v);
  setScaleY(v);
}
void DisplayObject::setRotation(double degrees) {
  if (!std::isfinite(degrees)) return;
  // fmod keeps the sign and leaves a value between -360 and 360, so one turn at most brings it
  // into range: 270 becomes -90, and -180 becomes 180.
  double r = std::fmod(degrees, 360.0);
  if (r > 180) r -= 360;
  if (r <= -180) r += 360;
  if (_rotation == r) return;
  _rotation = r;
  changed();
}
void DisplayObject::setAlpha(double v) {
  v = std::clamp(v, 0.0, 1.0);
  if (_alpha == v) return;
  _alpha = v;
  changed();
}
void DisplayObject::setVisible(bool v) {
  if (_visible == v) return;
  _visible = v;
  changed();
}
void DisplayObject::setColorTransform(const ColorTransform& ct) {
  if (_colorTransform == ct) return;
  _colorTransform = ct;
  changed();
}
void DisplayObject::setClipRect(std::optional<Rect> r) {
  if (_clipRect == r) return;
  _clipRect = r;
  changed();
}

Matrix DisplayObject::transform() const {
  if (_rotation == 0) return {_scaleX, 0, 0, _scaleY, _x, _y};
  const double rad = _rotation * kPi / 180.0;
  double cs = std::cos(rad), sn = std::sin(rad);
  // Quarter turns come out exact, so that a turned picture keeps whole-pixel edges.
  if (std::fabs(cs) < 1e-15) cs = 0;
  if (std::fabs(sn) < 1e-15) sn = 0;
  // Scale applies first, then rotation, then the move to x, y.
  return {_scaleX * cs, _scaleX * sn, -_scaleY * sn, _scaleY * cs, _x, _y};
}

double DisplayObject::width() const {
  return boundsThrough(transform()).width;
}
double DisplayObject::height() const {
  return boundsThrough(transform()).height;
}

// Bounds of a turned object span |a| w + |c| h across and |b| w + |d| h down (w, h: the
// unscaled content size). Setting one of them solves for the scale that acts on it; at a
// quarter turn that is the other axis' scale.
void DisplayObject::setWidth(double w) {
  // The identity matrix leaves out the object's own scale and rotation but keeps its clip.
  const Rect lb = boundsThrough(Matrix{});
  if (!(lb.width > 0) && !(lb.height > 0)) return;
  const double rad = _rotation * kPi / 180.0;
  const double cs = std::fabs(std::cos(rad)), sn = std::fabs(std::sin(rad));
  const double fromY = std::fabs(_scaleY) * sn * lb.height;
  // Content 100 by 50 at 60 degrees and scale 1: the height contributes about 43.3, so w = 93.3
  // leaves 50 for scaleX, and 50 / (0.5 * 100) gives 1. copysign keeps a mirrored object mirrored.
  if (cs > 1e-9 && lb.width > 0 && w >= fromY) {
    setScaleX(std::copysign((w - fromY) / (cs * lb.width), _scaleX));
  } else if (sn > 1e-9 && lb.height > 0) {
    const double fromX = std::fabs(_scaleX) * cs * lb.width;
    // copysign drops the sign of its first argument, so without the max a negative remainder would
    // turn into a positive scale.
    setScaleY(std::copysign(std::max(0.0, w - fromX) / (sn * lb.height), _scaleY));
  }
}

void DisplayObject::setHeight(double h) {
  const Rect lb = boundsThrough(Matrix{});
  if (!(lb.width > 0) && !(lb.height > 0)) return;
  const double rad = _rotation * kPi / 180.0;
  const double cs = std::fabs(std::cos(rad)), sn = std::fabs(std::sin(rad));
  const double fromX = std::fabs(_scaleX) * sn * lb.width;
  if (cs > 1e-9 && lb.height > 0 && h >= fromX) {
    setScaleY(std::copysign((h - fromX) / (cs * lb.height), _scaleY));
  } else if (sn > 1e-9 && lb.width > 0) {
    // At 90 degrees this share is practically 0: content 100 wide set to height 200 gets scaleX 2.
    const double fromY = std::fabs(_scaleY) * cs * lb.height;
    setScaleX(std::copysign(std::max(0.0, h - fromY) / (sn * lb.width), _scaleX));
  }
}

Rect DisplayObject::boundsThrough(const Matrix& toTarget) const {
  Rect r = localBounds();
  if (_clipRect) r = r.intersected(*_clipRect);
  return toTarget.transformRect(r);
}

Rect DisplayObject::getBounds(const DisplayObject* targetSpace) const {
  // The whole matrix goes down in one call, so a container measures each child directly in the
  // target space.
  return boundsThrough(transformTo(targetSpace));
}

Matrix DisplayObject::concatenatedTransform() const {
  Matrix m = transform();
  for (const Container* p = _parent; p; p = p->_parent) m = m.then(p->transform());
  return m;
}

Point DisplayObject::localToGlobal(Point p) const {
  return concatenatedTransform().transformPoint(p);
}

Point DisplayObject::globalToLocal(Point p) const {
  return concatenatedTransform().inverted().transformPoint(p);
}

Matrix DisplayObject::transformTo(const DisplayObject* other) const {
  if (other == this) return {};
  Matrix m = concatenatedTransform();
  if (!other) return m;
  // Going through the root lets the two objects sit in different branches of one tree.
  return m.then(other->concatenatedTransform().inverted());
}

Stage* DisplayObject::stage() const {
  const DisplayObject* root = this;
  while (root->_parent) root = root->_parent;
  return dynamic_cast<Stage*>(const_cast<DisplayObject*>(root));
}

void DisplayObject::removeFromParent() {
  // The parent's reference may be the last one, so this object can be destroyed by the time the
  // call returns; nothing may touch members after it.
  if (_parent) _parent->removeChild(this);
}

DisplayObject* DisplayObject::hitTest(Point p) {
  if (!_visible || !_takesTouches) return nullptr;
  const Point local = transform().inverted().transformPoint(p);
  if (_clipRect && !_clipRect->contains(local)) return nullptr;
  return coversPoint(local) ? this : nullptr;
}

void DisplayObject::startDrag(std::optional<Rect> bounds, bool lockCenter) {
  if (Stage* s = stage()) s->beginDrag(*this, bounds, lockCenter);
}

void DisplayObject::stopDrag() {
  if (Stage* s = stage()) s->endDrag(*this);
}

EventDispatcher* DisplayObject::propagationParent() const {
  return _parent;
}

}  // namespace platform
