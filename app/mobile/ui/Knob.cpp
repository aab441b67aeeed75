/*
 * Turns a press on a button face into a drag along one axis. The face's PRESS event captures the
 * pointer and starts the face's own drag in a rectangle of zero thickness; the stage moves the
 * face, and the code here only reads its place and reports it. _dragging guards the callbacks, so
 * one arriving outside a drag does nothing.
 */
#include "app/mobile/ui/Knob.h"

#include <algorithm>

#include "app/apputils/Assets.h"
#include "app/apputils/Device.h"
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
  // The face's own width comes off, so that it stays in view at the far end: a 1000 wide view and
  // a 100 wide face give positions 0 to 900.
  _length = Device::viewWidth() - w;
  if (turned) {
    _button->setRotation(180);
    // Turned, the face extends left and up from its origin, so the origin moves by w and h to
    // cover the same box.
    _originX = w;
    _button->setY(trackY + h);
  } else {
    _originX = 0;
    _button->setY(trackY);
  }
  _button->setX(_originX);
  // From the face's centre at one end to its centre at the other; added before the face to lie
  // behind it.
  parent.addChild(trackLine(w / 2, trackY + h / 2, _length));
  parent.addChild(_button);
  _press = _button->addEventListener<TapEvent>(TapEvent::PRESS, [this](TapEvent&) { startDrag(); });
}

Knob::Knob(std::shared_ptr<UIButton> face, platform::Point start, double length, bool upwards,
           platform::Container& parent)
    : _button(std::move(face)),
      _trackY(start.y),
      _length(std::max(0.0, length)),
      _originX(start.x),
      _originY(start.y),
      _upwards(upwards) {
  _button->setPosition(start.x, start.y);
  parent.addChild(_button);
  _press = _button->addEventListener<TapEvent>(TapEvent::PRESS, [this](TapEvent&) { startDrag(); });
}

Knob::~Knob() {
  // The capture's callbacks hold this, and the shared face may outlive the knob.
  stopDrag();
}

double Knob::left() const {
  // y shrinks on the way up: origin 500 and y 420 give 80.
  return _upwards ? _originY - _button->y() : _button->x() - _originX;
}

void Knob::setLeft(double v) {
  const double at = std::clamp(v, 0.0, _length);
  if (_upwards)
    _button->setY(_originY - at);
  else
    _button->setX(_originX + at);
}

void Knob::startDrag() {
  stopDrag();
  platform::Stage* s = _button->stage();
  if (!s) return;
  _drag =
      s->capturePointer(*_button, {.move = [this](const platform::TouchEvent&) { followPointer(); },
                                   .release = [this](const platform::TouchEvent&) { finishDrag(); },
                                   .lost = [this] { finishDrag(); }});
  if (!_drag) return;
  _dragging = true;
  // The baseline that finishDrag() compares with to find a move not yet reported.
  _reportedLeft = left();
  if (_upwards)
    _button->startDrag(platform::Rect{_button->x(), _originY - _length, 0, _length});
  else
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
  // Before onRelease, so that the owner finds dragging() false.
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
