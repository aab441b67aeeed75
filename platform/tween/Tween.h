#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/display/DisplayObject.h"
#include "platform/tween/KineticThrow.h"
#include "platform/tween/TweenSpec.h"

namespace platform {

class TweenEngine;
class Timeline;

// One tween, made by a TweenEngine (or inside a Timeline) and driven by it on the frame
// clock. The handle lets its owner stop it and see how far it got.
//
// A tween waits out its delay, then starts: it records the start values of its properties,
// runs onStart, and from then on steps once per tick at progress
// ease((now - startTime) / duration); the last step applies the end values exactly and is
// followed by onComplete. While the tween waits or runs it keeps its target alive; when it
// finishes or is killed it drops the target and its callbacks.
class Tween {
  struct Key {
    explicit Key() = default;
  };
  enum class Kind { Props, Value, Color, Throw, Call };

 public:
  // Only the engine and timelines make tweens.
  Tween(Key, Kind kind, DisplayObjectPtr target, const void* key, double seconds, TweenSpec vars);
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  // Stops the tween where it is: no further step and no onComplete. Safe at any time, also
  // from the tween's own callbacks; killing a finished tween does nothing.
  void kill();

  // Waiting for its delay or running.
  bool active() const { return !_finished && !_killed; }
  // Its delay is over: it has taken (or, within the current tick, is about to take) its
  // first step.
  bool started() const { return _started; }
  // Ran its last step.
  bool finished() const { return _finished; }
  bool killed() const { return _killed; }

  // Seconds from start to the last step. A throw's duration is known from its first step on
  // (planThrow() tells it beforehand).
  double duration() const { return _seconds; }
  double delay() const { return _delay; }
  // The display object moved; null for generic tweens and delayed calls, and once the tween
  // has finished or been killed.
  DisplayObject* target() const { return _target.get(); }

 private:
  friend class TweenEngine;
  friend class Timeline;

  // What overwriting compares: two tweens of one key conflict on a shared channel. Width
  // shares the channel of ScaleX and Height that of ScaleY, as they set the same scale.
  enum class Channel { X, Y, ScaleX, ScaleY, Rotation, Alpha, Color, Value };
  struct Track {
    Channel channel;
    TweenProp prop;
    double from = 0;
    double to = 0;
  };
  // Two frame times summed from 1000/60 ms may miss a whole value by a rounding error; a
  // tween is due or at its end when within this margin of it.
  static constexpr double kTimeEpsilonSeconds = 1e-9;

  static std::shared_ptr<Tween> makeProps(const DisplayObjectPtr& target, double seconds,
                                          TweenSpec vars);
  static Channel channelOf(TweenProp prop);

  // Records the start values (a throw plans its motion here).
  void begin();
  // Applies the values `elapsedSeconds` after the start; at or past the end, the end values.
  void render(double elapsedSeconds);
  bool atEnd(double elapsedSeconds) const {
    return elapsedSeconds >= _seconds - kTimeEpsilonSeconds;
  }
  // Runs a callback slot; answers false when the callback killed the tween. The function is
  // moved out while it runs, so that killing the tween inside it does not destroy it
  // mid-call, and put back afterwards unless the tween was killed.
  bool run(std::function<void()>& slot);
  // Drops the tracks `newer` also moves. Answers whether that left this tween with nothing
  // to move (it had something before).
  bool dropChannelsOf(const Tween& newer);
  void release();

  Kind _kind;
  DisplayObjectPtr _target;
  const void* _key;
  double _seconds;
  double _delay;
  Ease _ease;
  bool _roundPixels;
  std::function<void()> _onStart, _onUpdate, _onComplete;
  std::vector<Track> _tracks;

  ColorTransform _colorFrom, _colorTo;  // Kind::Color
  std::function<double()> _get;         // Kind::Value
  std::function<void(double)> _set;     // Kind::Value
  ThrowSpec _throwSpec;                 // Kind::Throw
  ThrowPlan _throwPlan;                 // Kind::Throw, from begin() on

  double _startMs = 0;
  bool _started = false;  // its start time has come (it may still wait for its first step)
  bool _begun = false;    // start values recorded and onStart run
  bool _finished = false;
  bool _killed = false;
};

using TweenPtr = std::shared_ptr<Tween>;

}  // namespace platform
