/*
 * Advances time and runs the work that hangs on it. Delayed calls, animators and listeners draw
 * ids from one counter that starts at 1, which leaves 0 free to mean "no call", as Timer uses it.
 * tick() moves _now, drains the due calls, then runs animators and listeners from a list of ids,
 * looking each one up again just before its turn because earlier callbacks may have removed it.
 * busy() and nextDue() tell the caller whether and when to tick next.
 */
#include "platform/time/FrameClock.h"

#include <algorithm>
#include <chrono>

namespace platform {

CallId FrameClock::delayedCall(double delayMs, std::function<void()> fn) {
  const CallId id = ++_nextId;
  // A negative delay counts as 0: with _now at 100, a delay of -5 is due at 100.
  Call c{id, _now + std::max(0.0, delayMs), std::move(fn)};
  // The new call has the highest id, so it lands behind calls with the same due time, and the
  // front stays the earliest, which nextDue() relies on.
  auto pos = std::upper_bound(_calls.begin(), _calls.end(), c, [](const Call& a, const Call& b) {
    return a.due < b.due || (a.due == b.due && a.id < b.id);
  });
  _calls.insert(pos, std::move(c));
  return id;
}

bool FrameClock::cancel(CallId id) {
  auto it = std::find_if(_calls.begin(), _calls.end(), [id](const Call& c) { return c.id == id; });
  if (it == _calls.end()) return false;
  _calls.erase(it);
  return true;
}

bool FrameClock::pending(CallId id) const {
  return std::any_of(_calls.begin(), _calls.end(), [id](const Call& c) { return c.id == id; });
}

CallId FrameClock::addFrameListener(std::function<void()> fn) {
  const CallId id = ++_nextId;
  _frameListeners.push_back({id, std::move(fn)});
  return id;
}

bool FrameClock::removeFrameListener(CallId id) {
  return std::erase_if(_frameListeners, [id](const Hook& h) { return h.id == id; }) > 0;
}

CallId FrameClock::addAnimator(std::function<bool(double)> fn) {
  const CallId id = ++_nextId;
  _animators.push_back({id, std::move(fn)});
  _animatorsBusy = true;
  return id;
}

bool FrameClock::removeAnimator(CallId id) {
  return std::erase_if(_animators, [id](const Anim& a) { return a.id == id; }) > 0;
}

void FrameClock::tick(double nowMs) {
  _now = std::max(_now, nowMs);

  // A call scheduled by a running call with no delay waits for the next tick, so a chain
  // of zero-delay calls cannot hang a frame.
  const CallId lastBefore = _nextId;
  while (!_calls.empty()) {
    auto it = std::find_if(_calls.begin(), _calls.end(),
                           [&](const Call& c) { return c.due <= _now && c.id <= lastBefore; });
    if (it == _calls.end()) break;
    std::function<void()> fn = std::move(it->fn);
    // Erased before it runs, so cancel() and pending() on its own id answer false inside the call,
    // and the call may change _calls freely.
    _calls.erase(it);
    fn();
  }

  bool busy = false;
  // Copies of the id lists keep the iteration valid when hooks add or remove hooks.
  std::vector<CallId> ids;
  for (const Anim& a : _animators) ids.push_back(a.id);
  for (CallId id : ids) {
    auto it = std::find_if(_animators.begin(), _animators.end(),
                           [id](const Anim& a) { return a.id == id; });
    if (it == _animators.end()) continue;
    // A copy, since an animator that removes itself would otherwise destroy the function it is
    // running in.
    auto fn = it->fn;
    // The call stands first so that one busy animator does not short-circuit the ones after it.
    busy = fn(_now) || busy;
  }
  // An animator added during this phase has not run yet and counts as busy.
  for (const Anim& a : _animators) {
    if (std::find(ids.begin(), ids.end(), a.id) == ids.end()) busy = true;
  }
  _animatorsBusy = busy;

  ids.clear();
  for (const Hook& h : _frameListeners) ids.push_back(h.id);
  for (CallId id : ids) {
    auto it = std::find_if(_frameListeners.begin(), _frameListeners.end(),
                           [id](const Hook& h) { return h.id == id; });
    if (it == _frameListeners.end()) continue;
    auto fn = it->fn;
    fn();
  }
}

bool FrameClock::busy() const {
  return !_calls.empty() || _animatorsBusy || !_frameListeners.empty();
}

std::optional<double> FrameClock::nextDue() const {
  if (_calls.empty()) return std::nullopt;
  return _calls.front().due;
}

void FrameClock::setWorkClock(WorkClock clock) {
  _workClock = std::move(clock);
}

double FrameClock::workNow() const {
  if (_workClock) return _workClock();
  using Ms = std::chrono::duration<double, std::milli>;
  return Ms(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace platform
