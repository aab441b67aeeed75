#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

using CallId = uint64_t;

// The one clock of the app. Time is in milliseconds and moves only when the back end ticks
// it: the desktop from the real clock, the headless back end by hand. A tick runs, in this
// order: every delayed call that is due (in the order they became due, ties in the order
// they were scheduled), the animators (tweens), and the frame listeners.
class FrameClock {
 public:
  static constexpr double kFrameMs = 1000.0 / 60.0;

  double now() const { return _now; }

  // Runs `fn` on the first tick at or after now + delayMs. Returns a handle for cancel().
  CallId delayedCall(double delayMs, std::function<void()> fn);
  // Returns whether the call was still pending.
  bool cancel(CallId id);
  bool pending(CallId id) const;

  // Frame listeners run on every tick, in the order they were added.
  CallId addFrameListener(std::function<void()> fn);
  bool removeFrameListener(CallId id);

  // Animators run after the due calls; they answer whether they still have work.
  CallId addAnimator(std::function<bool(double nowMs)> fn);
  bool removeAnimator(CallId id);
  // An animator that takes on work between ticks (its last answer was "idle") calls this, so
  // that busy() asks for the next tick.
  void markAnimatorsBusy() { _animatorsBusy = true; }

  // Moves time to `nowMs` (never backwards) and runs the tick.
  void tick(double nowMs);

  // Whether a tick would do anything: calls pending, animators busy or frame listeners.
  bool busy() const;
  // When the earliest delayed call is due, if any.
  std::optional<double> nextDue() const;
  // Whether every tick has work (busy animators or frame listeners), as opposed to delayed
  // calls only, which a back end can sleep until nextDue().
  bool wantsEveryFrame() const { return _animatorsBusy || !_frameListeners.empty(); }

  // The work clock: elapsed milliseconds for work that budgets its time within one tick (the
  // encoders' slices). Only differences between two readings mean anything; it is unrelated
  // to now(). By default it reads the steady clock; the headless back end installs one that
  // moves a fixed step per reading, so that a slice covers the same work on every run.
  using WorkClock = std::function<double()>;
  void setWorkClock(WorkClock clock);
  double workNow() const;

  // Whether results of background work (picture decodes) are waited for at the tick that
  // would hand them over, instead of arriving at whichever tick follows their completion.
  // The headless back end turns it on, so that a run does not depend on thread timing.
  void setWaitsForBackgroundWork(bool wait) { _waitsForBackgroundWork = wait; }
  bool waitsForBackgroundWork() const { return _waitsForBackgroundWork; }

 private:
  struct Call {
    CallId id;
    double due;
    std::function<void()> fn;
  };
  struct Hook {
    CallId id;
    std::function<void()> fn;
  };
  struct Anim {
    CallId id;
    std::function<bool(double)> fn;
  };

  double _now = 0;
  CallId _nextId = 0;
  std::vector<Call> _calls;  // kept sorted by (due, id)
  std::vector<Hook> _frameListeners;
  std::vector<Anim> _animators;
  bool _animatorsBusy = false;
  bool _waitsForBackgroundWork = false;
  WorkClock _workClock;  // empty: the steady clock
};

}  // namespace platform
