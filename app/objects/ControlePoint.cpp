/*
 * A draggable corner with two handles, each joined to it by a line. Pressing a square starts a
 * drag that captures the pointer; every move then places the square, redraws the lines and
 * dispatches kChange, until a release or a lost capture ends it. The corner is the control's own
 * origin, so dragging it moves the control and carries both handles along.
 */
#include "app/objects/ControlePoint.h"

#include <cmath>
#include <utility>

#include "app/apputils/Device.h"
#include "app/art/Style.h"

namespace kelmora {

namespace {
// Reference pixels of a square's side (multiplied by the screen factor, truncated).
constexpr double kPointSize = 50;
constexpr double kHandleAlpha = 0.7;
}  // namespace

ControlePoint::ControlePoint(std::function<void()> beforeDrag)
    : _beforeDrag(std::move(beforeDrag)) {
  pointSize_int = static_cast<int>(kPointSize * Device::screenFactor());
  _lines = platform::Shape::create();
  _lines->setName("lines");
  _lines->setTakesTouches(false);
  addChild(_lines);
  _corner = square("corner", false);
  _anchorH = square("anchorH", true);
  _anchorV = square("anchorV", true);
  int i = 0;
  for (const auto& s : {_corner, _anchorH, _anchorV}) {
    platform::DisplayObject* raw = s.get();
    _presses[i++] = s->addEventListener<platform::TouchEvent>(
        platform::TouchEvent::kBegin, [this, raw](platform::TouchEvent& e) { startDrag(*raw, e); });
  }
}

ControlePoint::~ControlePoint() {
  // Lets go of the pointer while the members its callbacks use still exist.
  _drag.reset();
}

std::shared_ptr<platform::Shape> ControlePoint::square(const char* name, bool handle) {
  auto s = platform::Shape::create();
  s->setName(name);
  const double side = pointSize_int;
  platform::Graphics& g = s->graphics();
  if (handle) {
    g.lineStyle(1, art::colour::kAccent);
    g.beginFill(art::colour::kWhite);
    s->setAlpha(kHandleAlpha);
  } else {
    g.beginFill(art::colour::kAccent);
  }
  // Centred on the shape's origin, so a square's position is its middle.
  g.drawRect(-side / 2, -side / 2, side, side);
  g.endFill();
  addChild(s);
  return s;
}

// `at` is in the parent's coordinates, the two anchors are relative to the corner.
EnvelopeMesh::Corner ControlePoint::corner() const {
  return {{x(), y()}, {_anchorH->x(), _anchorH->y()}, {_anchorV->x(), _anchorV->y()}};
}

// Neither redraws the lines nor dispatches kChange; draw() has to follow for the lines to match.
void ControlePoint::setCorner(const EnvelopeMesh::Corner& c) {
  setPosition(c.at.x, c.at.y);
  _anchorH->setPosition(c.anchorH.x, c.anchorH.y);
  _anchorV->setPosition(c.anchorV.x, c.anchorV.y);
}

void ControlePoint::draw() {
  platform::Graphics& g = _lines->graphics();
  g.clear();
  g.lineStyle(1, art::colour::kAccent);
  for (const auto& handle : {_anchorH, _anchorV}) {
    g.moveTo(0, 0);
    g.lineTo(handle->x(), handle->y());
  }
}

void ControlePoint::startDrag(platform::DisplayObject& square, const platform::TouchEvent& e) {
  // A new press ends a drag still running, so there is one at most.
  endDrag();
  platform::Stage* s = stage();
  if (!s) return;
  if (_beforeDrag) _beforeDrag();
  // The corner moves the whole control; a handle moves inside it.
  _dragged = &square == _corner.get() ? static_cast<platform::DisplayObject*>(this) : &square;
  const platform::DisplayObject* space = _dragged->parent();
  if (!space) return;
  const platform::Point finger = space->globalToLocal(e.stage);
  // Keeps the square from jumping to the finger: pressed at 112 with the square at 100, the offset
  // is 12, and a finger at 130 puts it at 118.
  _grab = {finger.x - _dragged->x(), finger.y - _dragged->y()};
  _drag = s->capturePointer(square, {.move = [this](const platform::TouchEvent& m) { follow(m); },
                                     .release = [this](const platform::TouchEvent&) { endDrag(); },
                                     .lost = [this] { endDrag(); }});
  if (!_drag) _dragged = nullptr;
}

void ControlePoint::follow(const platform::TouchEvent& e) {
  if (!_dragged || !_dragged->parent()) return;
  // Lowered at the first move, not at the press, and only from High, so that endDrag() can simply
  // set High again.
  if (platform::Stage* s = stage();
      s && !_loweredQuality && s->quality() == platform::RenderQuality::High) {
    s->setQuality(platform::RenderQuality::Low);
    _loweredQuality = s;
  }
  const platform::Point finger = _dragged->parent()->globalToLocal(e.stage);
  _dragged->setPosition(finger.x - _grab.x, finger.y - _grab.y);
  draw();
  platform::Event change(kChange);
  dispatchEvent(change);
}

void ControlePoint::endDrag() {
  _drag.reset();
  _dragged = nullptr;
  if (_loweredQuality) _loweredQuality->setQuality(platform::RenderQuality::High);
  _loweredQuality = nullptr;
}

// Final: the press listeners are dropped and the squares taken off, so the control cannot be
// dragged again.
void ControlePoint::remove() {
  endDrag();
  for (auto& press : _presses) press = {};
  for (const auto& s : {_corner, _anchorH, _anchorV}) removeChild(s.get());
  _lines->graphics().clear();
  removeFromParent();
}

}  // namespace kelmora
