#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/display/DisplayObject.h"
#include "platform/time/FrameClock.h"
#include "platform/tween/KineticThrow.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenSpec.h"

namespace platform {

class Timeline;

// Runs every tween, delayed call, throw and timeline of one stage, as an animator on the
// frame clock (after the due calls, before the frame listeners). Tweens read the clock's
// time only. The engine tells the clock it is busy while anything waits or moves, so a back
// end can sleep when nothing does.
//
// Within a tick tweens step in creation order; a tween made during a tick (by a callback)
// takes its first step on the next one. Its time counts from the clock's time at creation,
// so a tween made between ticks takes its first step one frame in.
//
// Overwrite rule: when a tween starts, every other tween of the same target (or key) that
// has started — in an earlier tick or earlier in this one — loses the properties the two
// share. One left with nothing to move is killed where it is, and its onComplete never
// runs. So of two tweens of one property starting in the same tick the newer wins, and
// tweens of other properties of the object go on untouched. Tweens that have not started
// yet are not affected. Width shares its property with ScaleX and Height with ScaleY, as
// they set the same scale. Overwriting happens at the beginning of the tick, before any
// tween steps: a starting tween records the values the last frame showed, and an older one
// it takes everything from does not step (nor start) in that tick. Timelines stand outside
// this rule (see Timeline).
class TweenEngine {
 public:
  explicit TweenEngine(FrameClock& clock);
  // Kills every tween (dropping their targets) and detaches the timelines.
  ~TweenEngine();
  TweenEngine(const TweenEngine&) = delete;
  TweenEngine& operator=(const TweenEngine&) = delete;

  // Moves the properties in vars.to to their end values over `seconds`.
  TweenPtr to(const DisplayObjectPtr& target, double seconds, TweenSpec vars);

  // A generic numeric property read by `get` (at the start) and written by `set` (every
  // step). `key` identifies the (object, property) pair for the overwrite rule: tweens with
  // equal keys conflict. vars.to is unused; roundPixels rounds the value.
  TweenPtr toValue(const void* key, std::function<double()> get, std::function<void(double)> set,
                   double endValue, double seconds, TweenSpec vars);

  // Moves the target's colour transform to ColorTransform::tint(rgb, amount) over `seconds`
  // (amount 0: back to the identity). Colourising conflicts only with colourising.
  TweenPtr colorize(const DisplayObjectPtr& target, double seconds, uint32_t rgb, double amount,
                    TweenSpec vars = {});

  // Runs `fn` on the first tick at least `seconds` from now: a tween of nothing, so it is
  // never overwritten. Killing the handle cancels the call.
  TweenPtr delayedCall(double seconds, std::function<void()> fn);

  // A kinetic throw of vars.prop from its current value (see ThrowPlan for the curve). It
  // takes part in the overwrite rule like a tween of that property.
  TweenPtr throwProp(const DisplayObjectPtr& target, ThrowSpec vars);

  // Kills every tween, throw and generic tween of `target` (generic ones when keyed by the
  // object's address), waiting or running; no onComplete runs. Timelines are not touched.
  void killTweensOf(const DisplayObject* target);
  // Kills everything but the timelines.
  void killAll();
  // Whether a tween or throw of `target` (as in killTweensOf) waits or runs.
  bool isTweening(const DisplayObject* target) const;

  // Tweens, throws and delayed calls that wait or run.
  size_t tweenCount() const;
  // Whether anything waits or moves: a tween, delayed call or throw, or a playing timeline.
  bool busy() const;

  FrameClock& clock() { return _clock; }

 private:
  friend class Timeline;

  TweenPtr add(TweenPtr tw);
  bool update(double nowMs);
  void step(Tween& tw, double nowMs);
  void overwrite(const Tween& starting);
  void prune();
  void addTimeline(Timeline* t);
  void removeTimeline(Timeline* t);

  FrameClock& _clock;
  CallId _animator = 0;
  std::vector<TweenPtr> _tweens;  // creation order
  std::vector<Timeline*> _timelines;
  bool _updating = false;
};

}  // namespace platform
