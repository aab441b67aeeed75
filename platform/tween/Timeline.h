#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/display/DisplayObject.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenSpec.h"

namespace platform {

class TweenEngine;

struct TimelineSpec {
  bool paused = false;
  // Runs when the playhead reaches duration(); it may call restart() to loop.
  std::function<void()> onComplete;
};

// Tweens placed at fixed times on a playhead of its own, driven by the engine's ticks. The
// playhead moves only while the timeline plays; pause() freezes it and play() goes on from
// there. Within one tick the playhead stops at every start and end it passes, so callbacks
// run in timeline order (at equal times: earlier start first, then insertion order).
//
// Each tween records its start values the first time the playhead reaches its start and
// keeps them; its onStart and onComplete run every time the playhead passes its start and
// end, onUpdate after each of its steps. restart() puts every (target, property) a started
// tween touched back to the start value recorded by the earliest such tween (it renders the
// started tweens at progress 0, latest start first) and plays again from time 0.
//
// A timeline's tweens are sequenced by time, not by the engine's overwrite rule: they
// neither cut each other nor engine tweens, and engine tweens do not cut them. They are
// not counted by TweenEngine::isTweening and not killed by killTweensOf.
//
// The timeline must be destroyed on the UI thread; destroying it (or clearing or
// restarting it) from one of its own callbacks is safe. It may outlive its engine, which
// then clears it.
class Timeline {
 public:
  explicit Timeline(TweenEngine& engine, TimelineSpec vars = {});
  ~Timeline();
  Timeline(const Timeline&) = delete;
  Timeline& operator=(const Timeline&) = delete;

  // A tween of `target` over `seconds`, starting `atSeconds` (plus vars.delay) after the
  // timeline's start. The target is kept alive until clear().
  void insert(const DisplayObjectPtr& target, double seconds, TweenSpec vars, double atSeconds);

  // Resumes where the playhead stands; at the end, plays again from the start (restart()).
  void play();
  void pause();
  // Back to time 0 (restoring start values, see above) and plays.
  void restart();
  // Removes every tween (no values restored) and stops at time 0.
  void clear();

  // The end of the last tween, seconds.
  double duration() const { return _duration; }
  // The playhead, seconds.
  double time() const { return _time; }
  bool playing() const { return _playing; }

 private:
  friend class TweenEngine;
  struct Entry {
    TweenPtr tween;
    double at = 0;
    bool recorded = false;  // start values taken
    bool started = false;   // start passed in this run from time 0
    bool done = false;      // end passed in this run
  };

  void advance(double nowMs);
  // Steps every tween to playhead time `t`; false when a callback destroyed, cleared or
  // restarted the timeline, after which the caller must stop at once.
  bool renderAt(double t);
  void detach();
  double clockNow() const;
  void anchor();

  TweenEngine* _engine;
  std::function<void()> _onComplete;
  std::vector<std::shared_ptr<Entry>> _entries;  // by start time, then insertion
  double _duration = 0;
  double _time = 0;
  // While playing, the playhead is _anchorTime plus the clock time since _anchorMs, rather
  // than a sum of frame steps, so it does not drift.
  double _anchorMs = 0;
  double _anchorTime = 0;
  bool _playing = false;
  // Bumped by restart() and clear() so that a walk interrupted by one of them stops.
  uint64_t _generation = 0;
  // Expires with the timeline, so that a walk can tell when a callback destroyed it.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace platform
