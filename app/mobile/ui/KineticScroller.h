#pragma once

#include <functional>
#include <limits>
#include <optional>

#include "platform/display/DisplayObject.h"
#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"
#include "platform/tween/Tween.h"

namespace kelmora {

// A vertical kinetic scroll of one content object in its parent: dragged by the finger, then
// thrown with the platform's kinetic throw to rest inside its range, on the stage's clock.
// The list and the about text both scroll on it.
//
//   startDrag(down)   any throw stops (no end step); the range is taken; the pointer is
//                     captured for the press. The content keeps the offset between finger
//                     and content, measured in its parent's space
//   move              `fingerMoved`; the content follows: elastic, at half distance beyond
//                     either end of the range; otherwise clamped to [dragMin, dragMax].
//                     Then `followed`
//   release           `released`, then a throw from the velocity sampled over the last
//                     moves (or the fixed throwVelocity), to rest inside the range
//   capture lost      `released`, then a throw from rest (or at throwVelocity)
//   letGo()           the drag ends without a throw: content beyond an end eases back
//                     (a throw from rest), otherwise `settled` runs at once
//   a throw step      `stepped`; its end: `settled` (not when it is stopped)
//
// A scroller without a stage settles at once instead of throwing.
class KineticScroller {
 public:
  struct Range {
    double min = 0;  // the content's lowest y (its end is at the window's bottom)
    double max = 0;  // its highest y (its top at the window's top)
  };
  struct Settings {
    bool elastic = true;
    double dragMin = -std::numeric_limits<double>::infinity();
    double dragMax = std::numeric_limits<double>::infinity();
    // Drag targets and throw steps on whole pixels.
    bool roundPixels = true;
    // Pixels per second of every throw, whatever the finger did.
    std::optional<double> throwVelocity;
    double resistance = 500;
    double minThrowSeconds = 0.3;
    double maxThrowSeconds = 10;
    double overshootSeconds = 1;
    // Velocity samples are taken at most once per this many milliseconds of moves.
    double sampleMs = 50;
  };
  struct Hooks {
    std::function<void(const platform::TouchEvent&)> fingerMoved;
    std::function<void()> followed;
    std::function<void()> released;
    std::function<void()> stepped;
    std::function<void()> settled;
  };

  // `content` moves; `owner` holds the drag's capture; `range` is asked at each drag's start.
  // The stage is `stage` when given, else the owner's at each use.
  KineticScroller(platform::DisplayObjectPtr content, platform::DisplayObject& owner,
                  std::function<Range()> range, Settings settings, Hooks hooks,
                  platform::Stage* stage = nullptr);
  ~KineticScroller();
  KineticScroller(const KineticScroller&) = delete;
  KineticScroller& operator=(const KineticScroller&) = delete;

  void startDrag(const platform::TouchEvent& down);
  // Follows the finger no more; no throw, no hook.
  void stopDrag() { _capture.reset(); }
  void letGo();
  bool dragging() const { return _capture.active(); }

  // A throw from `velocity` to rest inside the last drag's range.
  void throwFrom(double velocity);
  // Stops a throw where it is, without its end.
  void stopThrow();
  bool throwing() const { return _throw && _throw->active(); }

  // The range taken at the last drag's start.
  const Range& range() const { return _range; }
  const Settings& settings() const { return _settings; }

 private:
  platform::Stage* stage() const { return _stage ? _stage : _owner.stage(); }
  double fingerY(const platform::TouchEvent& e) const;
  void onMove(const platform::TouchEvent& e);
  void onRelease();
  void onLost();

  platform::DisplayObjectPtr _content;
  platform::DisplayObject& _owner;
  std::function<Range()> _rangeOf;
  Settings _settings;
  Hooks _hooks;
  platform::Stage* _stage;

  platform::PointerCapture _capture;
  Range _range;
  double _grab = 0;
  double _y1 = 0, _y2 = 0, _t1 = 0, _t2 = 0;
  platform::TweenPtr _throw;
};

}  // namespace kelmora
