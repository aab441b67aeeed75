#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/display/Container.h"
#include "platform/display/Stage.h"
#include "platform/events/EventDispatcher.h"

namespace kelmora {

class UIButton;

// A knob dragged along a horizontal track: a button face on a thin rounded bar, clamped to
// the track, that owns its drag. A press on the face starts the drag, which follows the
// pointer wherever it goes until the release (or until the press is cancelled), and tells its
// owner through the three callbacks.
//
// `left()` is the knob's left edge on the track, 0..length, whatever its rotation: a knob
// turned by 180 degrees has its origin at its bottom-right corner.
class Knob {
 public:
  // Adds the bar and the face to `parent`. The track runs from x 0 to the view's width at
  // `trackY` (the face's top edge).
  Knob(const std::string& name, double trackY, bool turned, platform::Container& parent);
  // A knob with its own face on a track of any place: the face's position is `start` at
  // track position 0 and moves by up to `length` to the right or, when `upwards`, up. No
  // bar is drawn.
  Knob(std::shared_ptr<UIButton> face, platform::Point start, double length, bool upwards,
       platform::Container& parent);
  ~Knob();
  Knob(const Knob&) = delete;
  Knob& operator=(const Knob&) = delete;

  const std::shared_ptr<UIButton>& button() const { return _button; }
  double trackY() const { return _trackY; }
  double length() const { return _length; }
  double left() const;
  // Places the knob, clamped to the track; no callback runs.
  void setLeft(double v);
  // left() over length(): 0 at the start of the track, 1 at its end.
  double ratio() const { return _length > 0 ? left() / _length : 0; }

  bool dragging() const { return _dragging; }
  // Ends a drag in progress without onRelease.
  void stopDrag();

  // The drag began (the knob has not moved yet).
  std::function<void()> onPress;
  // The knob moved during the drag; read left() or ratio().
  std::function<void()> onMove;
  // The drag ended, by the release or a cancelled press. A release a little past the last
  // move moves the knob there first, and onMove runs for it.
  std::function<void()> onRelease;

 private:
  void startDrag();
  void followPointer();
  void finishDrag();

  std::shared_ptr<UIButton> _button;
  double _trackY = 0;
  double _length = 0;
  // The face's x where its left edge lies at track position 0 (its y for an upward track).
  double _originX = 0;
  double _originY = 0;
  bool _upwards = false;
  bool _dragging = false;
  // The left edge when it was last reported (at the press or the last move).
  double _reportedLeft = 0;
  platform::ListenerHandle _press;
  platform::PointerCapture _drag;
};

}  // namespace kelmora
