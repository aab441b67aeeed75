#include "platform/time/Timer.h"

#include <algorithm>

namespace platform {

Timer::Timer(FrameClock& clock, double delayMs, int repeatCount)
    : _clock(clock), _delay(delayMs), _repeatCount(repeatCount) {}

Timer::~Timer() {
  stop();
}

void Timer::start() {
  if (running()) return;
  schedule(_clock.now() + _delay);
}

void Timer::stop() {
  if (_call) _clock.cancel(_call);
  _call = 0;
}

void Timer::reset() {
  stop();
  _count = 0;
}

void Timer::schedule(double dueMs) {
  _due = dueMs;
  _call = _clock.delayedCall(std::max(0.0, dueMs - _clock.now()), [this] { fire(); });
}

void Timer::fire() {
  _call = 0;
  ++_count;
  // Schedule the next tick before the listeners run, so that stop() or reset() inside a
  // listener cancels it.
  const bool last = _repeatCount > 0 && _count >= _repeatCount;
  if (!last) schedule(_due + _delay);
  const std::weak_ptr<bool> alive = _alive;
  TimerEvent tick(TimerEvent::kTimer);
  dispatchEvent(tick);
  // A listener may have destroyed the timer, or reset it (then it has not completed).
  if (alive.expired()) return;
  if (last && _count >= _repeatCount) {
    TimerEvent done(TimerEvent::kTimerComplete);
    dispatchEvent(done);
  }
}

}  // namespace platform
