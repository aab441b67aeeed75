#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/display/Geometry.h"
#include "platform/events/InputEvents.h"

namespace platform {

// Where a gesture has taken what lies under the fingers, since it began: a point p goes to
// origin + translation + scale x R(rotation) (p - origin), R turning clockwise on the screen
// (y down) by `rotation` degrees. `origin` is the fingers' centre when the gesture began.
struct GestureTransform {
  Point origin;
  Point translation;
  double scale = 1;
  double rotation = 0;

  Point apply(Point p) const;
};

// Turns the fingers of a touch screen into one stream of transforms, the way a photo is
// moved, scaled and turned with two fingers.
//
// A gesture begins when a second finger is down and lasts until the last finger lifts.
// Its two fingers are the first two of those down, in the order they went down; their
// centre moves the content, their spread scales it and the turn of the line between them
// turns it, all about their centre. When the pair changes (one lifts, a third takes its
// place, one comes back) the transform goes on from where it was, with no jump. While one
// finger alone is down the content follows it. The rotation is unwrapped (it passes 180
// degrees smoothly, as when the fingers cross each other), and while the two fingers are
// closer than kMinSpread pixels their line is not trusted: scale and rotation hold.
//
// Fingers are told by id; a move or lift of a finger that is not down is ignored.
class GestureRecognizer {
 public:
  enum class Phase { Began, Changed, Ended };
  static constexpr double kMinSpread = 4;

  // Heard at the gesture's beginning (the identity), at each change, and at its end (the
  // last transform). A listener may reset() the recogniser.
  std::function<void(Phase, const GestureTransform&)> onGesture;

  void down(FingerId id, Point p);
  void move(FingerId id, Point p);
  void up(FingerId id);
  // Forgets every finger and the gesture, without an Ended.
  void reset();

  bool active() const { return _active; }
  const GestureTransform& transform() const { return _transform; }
  size_t fingersDown() const { return _fingers.size(); }

 private:
  struct Finger {
    FingerId id;
    Point position;
  };
  Finger* find(FingerId id);
  // Starts a new stretch with the fingers as they are, keeping the transform so far.
  void rebase();
  void update();
  void notify(Phase phase);

  std::vector<Finger> _fingers;
  bool _active = false;
  GestureTransform _transform;
  // The stretch since the pair last changed: the transform at its start, the ids of its
  // fingers (one or two), their centre and line then, and the turn measured so far.
  GestureTransform _before;
  std::vector<FingerId> _pair;
  Point _baseCentre;
  double _baseSpread = 0;
  double _lastAngle = 0;
  double _turned = 0;
  double _spreadScale = 1;
};

}  // namespace platform
