#include "app/apputils/FocusRing.h"

#include <algorithm>
#include <cmath>

#include "app/apputils/Device.h"
#include "app/art/Style.h"
#include "platform/access/FocusManager.h"

namespace kelmora {

namespace {
// The ring's line and its gap from the control, at reference size.
constexpr double kLine = 3;
constexpr double kGap = 2;
constexpr double kCorner = 10;
// The part of `obj` on the stage that the clips round it let show.
platform::Rect shownPart(const platform::DisplayObject& obj) {
  platform::Rect r = obj.getBounds(nullptr);
  for (const platform::DisplayObject* o = &obj; o; o = o->parent()) {
    if (!o->clipRect()) continue;
    const platform::Rect& c = *o->clipRect();
    double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
    for (const platform::Point p :
         {platform::Point{c.x, c.y}, platform::Point{c.x + c.width, c.y},
          platform::Point{c.x, c.y + c.height}, platform::Point{c.x + c.width, c.y + c.height}}) {
      const platform::Point g = o->localToGlobal(p);
      left = std::min(left, g.x), right = std::max(right, g.x);
      top = std::min(top, g.y), bottom = std::max(bottom, g.y);
    }
    const double x0 = std::max(r.x, left), y0 = std::max(r.y, top);
    const double x1 = std::min(r.x + r.width, right), y1 = std::min(r.y + r.height, bottom);
    r = {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
  }
  return r;
}

bool reaches(platform::Stage& stage, const platform::DisplayObject& target, double x, double y) {
  for (const platform::DisplayObject* o = stage.objectUnderPoint(x, y); o; o = o->parent())
    if (o == &target) return true;
  return false;
}

// `r` narrowed to where a touch through its centre lines still reaches `target`: what lies
// over the control's edges (a panel slid over a list's rows) is left out of the ring.
platform::Rect touchedPart(platform::Stage& stage, const platform::DisplayObject& target,
                           platform::Rect r) {
  constexpr double kStep = 4;
  const double cx = r.x + r.width / 2, cy = r.y + r.height / 2;
  if (!reaches(stage, target, cx, cy)) return r;
  double left = cx, right = cx, top = cy, bottom = cy;
  while (left - kStep >= r.x && reaches(stage, target, left - kStep, cy)) left -= kStep;
  while (right + kStep <= r.x + r.width && reaches(stage, target, right + kStep, cy))
    right += kStep;
  while (top - kStep >= r.y && reaches(stage, target, cx, top - kStep)) top -= kStep;
  while (bottom + kStep <= r.y + r.height && reaches(stage, target, cx, bottom + kStep))
    bottom += kStep;
  // Within a step of an edge the control reaches that edge.
  if (left - kStep < r.x) left = r.x;
  if (right + kStep > r.x + r.width) right = r.x + r.width;
  if (top - kStep < r.y) top = r.y;
  if (bottom + kStep > r.y + r.height) bottom = r.y + r.height;
  return {left, top, right - left, bottom - top};
}

}  // namespace

FocusRing::FocusRing(platform::Stage& stage) : _stage(stage) {
  _shape->setName("focusRing");
  _shape->setTakesTouches(false);
  _changes = stage.addEventListener<platform::Event>(platform::FocusManager::kFocusRingChange,
                                                     [this](platform::Event&) { refresh(); });
  // Runs on every tick and asks for another only while the ring is still catching up.
  _follow = stage.clock().addAnimator([this](double) { return refresh(); });
}

FocusRing::~FocusRing() {
  _stage.clock().removeAnimator(_follow);
  _shape->removeFromParent();
}

bool FocusRing::refresh() {
  platform::FocusManager& keys = _stage.keyFocus();
  platform::DisplayObject* target = keys.ringShown() ? keys.current() : nullptr;
  if (!target) {
    if (!_drawn) return false;
    _drawn.reset();
    _shape->graphics().clear();
    _shape->removeFromParent();
    return true;
  }
  const platform::Rect bounds = target->getBounds(nullptr);
  if (!(_measured && _measuredTarget.lock().get() == target && _measured->first.x == bounds.x &&
        _measured->first.y == bounds.y && _measured->first.width == bounds.width &&
        _measured->first.height == bounds.height)) {
    _measured = std::pair{bounds, touchedPart(_stage, *target, shownPart(*target))};
    _measuredTarget = target->weak_from_this();
  }
  const platform::Rect r = _measured->second;
  const double f = Device::screenFactor() > 0 ? Device::screenFactor() : 1;
  const double line = std::max(2.0, std::round(kLine * f));
  const double out = std::round(kGap * f) + line / 2;
  // Round the part of the control that shows, and inside the stage, so that the whole line
  // is seen.
  const double x0 = std::max(line / 2, std::round(r.x - out));
  const double y0 = std::max(line / 2, std::round(r.y - out));
  const double x1 = std::min(_stage.stageWidth() - line / 2, std::round(r.x + r.width + out));
  const double y1 = std::min(_stage.stageHeight() - line / 2, std::round(r.y + r.height + out));
  const platform::Rect ring{x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
  const bool onTop =
      _shape->parent() == &_stage && _stage.getChildIndex(_shape.get()) == _stage.numChildren() - 1;
  if (_drawn && onTop && _drawn->x == ring.x && _drawn->y == ring.y &&
      _drawn->width == ring.width && _drawn->height == ring.height)
    return false;
  _drawn = ring;
  platform::Graphics& g = _shape->graphics();
  g.clear();
  g.lineStyle(line, art::colour::kAccent);
  const double corner = kCorner * f;
  g.drawRoundRect(ring.x, ring.y, ring.width, ring.height, corner, corner);
  if (!onTop) _stage.addChild(_shape);
  return true;
}

}  // namespace kelmora
