#include "app/apputils/FocusRing.h"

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
  const platform::Rect r = target->getBounds(nullptr);
  const double f = Device::screenFactor() > 0 ? Device::screenFactor() : 1;
  const double line = std::max(2.0, std::round(kLine * f));
  const double out = std::round(kGap * f) + line / 2;
  const platform::Rect ring{std::round(r.x - out), std::round(r.y - out),
                            std::round(r.width + 2 * out), std::round(r.height + 2 * out)};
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
