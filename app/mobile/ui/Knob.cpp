#include "app/mobile/ui/Knob.h"

#include <algorithm>

#include "app/Model.h"
#include "app/apputils/Assets.h"
#include "app/apputils/Layout.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "platform/display/Shape.h"

namespace kelmora {

namespace {
constexpr double kTrackAlpha = 0.9;
constexpr double kTrackThickness = 6;  // reference pixels

// A thin rounded bar along the track, behind the knob; it takes no touches.
std::shared_ptr<platform::Shape> trackLine(double x, double centreY, double length) {
  auto track = platform::Shape::create();
  const double t = scaled(kTrackThickness);
  track->graphics().beginFill(art::colour::kGreyLight, kTrackAlpha);
  track->graphics().drawRoundRect(x, centreY - t / 2, length, t, t);
  track->graphics().endFill();
  track->setTakesTouches(false);
  return track;
}
}  // namespace

Knob::Knob(const std::string& name, double trackY, bool turned, platform::Container& parent)
    : _button(std::make_shared<UIButton>(Assets::getTexture("DRAGERH_BUTTON_UP"),
                                         Assets::getTexture("DRAGERH_BUTTON_DOWN"))),
      _trackY(trackY) {
  _button->setName(name);
  const double w = _button->width(), h = _button->height();
  _length = Model::viewWidth() - w;
  if (turned) {
    _button->setRotation(180);
    _originX = w;
    _button->setY(trackY + h);
  } else {
    _originX = 0;
    _button->setY(trackY);
  }
  _button->setX(_originX);
  parent.addChild(trackLine(w / 2, trackY + h / 2, _length));
  parent.addChild(_button);
  _press = _button->addEventListener<TapEvent>(TapEvent::PRESS, [this](TapEvent&) { startDrag(); });
}

Knob::~Knob() { stopDrag(); }

double Knob::left() const { return _button->x() - _originX; }

void Knob::setLeft(double v) { _button->setX(_originX + std::clamp(v, 0.0, _length)); }

void Knob::startDrag() {
  stopDrag();
  platform::Stage* s = _button->stage();
  if (!s) return;
  _drag = s->capturePointer(*_button,
                            {.move = [this](const platform::TouchEvent&) { followPointer(); },
                             .release = [this](const platform::TouchEvent&) { finishDrag(); },
                             .lost = [this] { finishDrag(); }});
  if (!_drag) return;
  _dragging = true;
  _reportedLeft = left();
  _button->startDrag(platform::Rect{_originX, _button->y(), _length, 0});
  if (onPress) onPress();
}

void Knob::followPointer() {
  if (!_dragging) return;
  _reportedLeft = left();
  if (onMove) onMove();
}

void Knob::finishDrag() {
  if (!_dragging) return;
  // The stage moved the face with the release; report where it ended before the drag does.
  if (left() != _reportedLeft) followPointer();
  stopDrag();
  if (onRelease) onRelease();
}

void Knob::stopDrag() {
  _drag.reset();
  if (!_dragging) return;
  _dragging = false;
  _button->stopDrag();
}

}  // namespace kelmora
