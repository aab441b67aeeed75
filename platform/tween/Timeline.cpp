/*
 * Plays tweens against a playhead measured from a clock anchor, which play() and restart() set
 * anew. insert() keeps the entries sorted by start; advance() works out the new playhead, splits
 * the way there at the starts and ends it passes, and has renderAt() step the entries at each
 * stop. Callbacks may pause, restart, clear or destroy the timeline in the middle of this, so the
 * walk checks _playing, _generation and _alive after calling out and stops once it is no longer
 * valid.
 */
#include "platform/tween/Timeline.h"

#include <algorithm>
#include <cmath>

#include "platform/tween/TweenEngine.h"

namespace platform {

Timeline::Timeline(TweenEngine& engine, TimelineSpec vars)
    : _engine(&engine), _onComplete(std::move(vars.onComplete)), _playing(!vars.paused) {
  _engine->addTimeline(this);
  anchor();
  if (_playing) _engine->clock().markAnimatorsBusy();
}

Timeline::~Timeline() {
  if (_engine) _engine->removeTimeline(this);
}

double Timeline::clockNow() const {
  return _engine ? _engine->clock().now() : _anchorMs;
}

void Timeline::anchor() {
  _anchorMs = clockNow();
  _anchorTime = _time;
}

void Timeline::insert(const DisplayObjectPtr& target, double seconds, TweenSpec vars,
                      double atSeconds) {
  if (!_engine) return;
  auto entry = std::make_shared<Entry>();
  entry->tween = Tween::makeProps(target, seconds, std::move(vars));
  // The tween's own delay becomes part of its start: atSeconds 2 with a delay of 0.5 starts at
  // 2.5.
  entry->at = (std::isfinite(atSeconds) ? std::max(0.0, atSeconds) : 0) + entry->tween->delay();
  auto pos =
      std::upper_bound(_entries.begin(), _entries.end(), entry->at,
                       [](double at, const std::shared_ptr<Entry>& e) { return at < e->at; });
  _entries.insert(pos, entry);
  _duration = std::max(_duration, entry->at + entry->tween->duration());
}

void Timeline::play() {
  if (_playing || !_engine) return;
  if (_duration > 0 && _time >= _duration) {
    restart();
    return;
  }
  _playing = true;
  anchor();
  _engine->clock().markAnimatorsBusy();
}

void Timeline::pause() {
  _playing = false;
}

void Timeline::restart() {
  if (!_engine) return;
  ++_generation;
  std::vector<std::shared_ptr<Entry>> started;
  for (const auto& e : _entries) {
    if (e->started) started.push_back(e);
  }
  // _entries is in start order, so walking it backwards renders the latest start first and
  // leaves each property at the value its earliest tween recorded.
  for (auto it = started.rbegin(); it != started.rend(); ++it) (*it)->tween->render(0);
  for (const auto& e : _entries) e->started = e->done = false;
  _time = 0;
  _playing = true;
  anchor();
  _engine->clock().markAnimatorsBusy();
}

void Timeline::clear() {
  ++_generation;
  _entries.clear();
  _duration = 0;
  _time = 0;
  _playing = false;
}

// With _engine null, insert(), play() and restart() do nothing, and the destructor does not reach
// for an engine that is gone.
void Timeline::detach() {
  clear();
  _engine = nullptr;
}

void Timeline::advance(double nowMs) {
  if (!_playing) return;
  double target = _anchorTime + std::max(0.0, nowMs - _anchorMs) / 1000;
  // Also caps an overshoot: with a duration of 2, a target of 2.3 becomes 2.
  if (target >= _duration - Tween::kTimeEpsilonSeconds) target = _duration;

  // Every start and end passed on the way to `target`, so that callbacks run in time order.
  std::vector<double> stops;
  for (const auto& e : _entries) {
    for (double b : {e->at, e->at + e->tween->duration()}) {
      if (b > _time && b < target) stops.push_back(b);
    }
  }
  std::sort(stops.begin(), stops.end());
  // With tweens over 0 to 1 and 1 to 2, a step from 0.9 to 1.2 finds 1 twice; a single stop there
  // serves both, and 1.2 follows.
  stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
  stops.push_back(target);

  for (double t : stops) {
    _time = t;
    // The timeline may already be destroyed here, so no member may be touched.
    if (!renderAt(t)) return;
    if (!_playing) return;  // paused by a callback
  }
  if (_time < _duration) return;

  _playing = false;
  if (!_onComplete) return;
  const std::weak_ptr<bool> alive = _alive;
  // Held in a local so that the function outlives a callback that destroys the timeline; it is put
  // back afterwards for the next run.
  std::function<void()> done = std::move(_onComplete);
  _onComplete = nullptr;
  done();
  if (alive.expired()) return;
  if (!_onComplete) _onComplete = std::move(done);
}

bool Timeline::renderAt(double t) {
  const std::weak_ptr<bool> alive = _alive;
  const uint64_t generation = _generation;
  // _alive is tested first, since _generation cannot be read once the timeline is gone.
  auto intact = [&] { return !alive.expired() && generation == _generation; };

  // A copy: callbacks may insert, clear or destroy the timeline.
  const std::vector<std::shared_ptr<Entry>> entries = _entries;
  for (const auto& e : entries) {
    if (t < e->at - Tween::kTimeEpsilonSeconds) break;
    Tween& tw = *e->tween;
    if (!e->started) {
      e->started = true;
      // restart() leaves this flag set, so a later run starts from the values first recorded, not
      // from wherever the target stands now.
      if (!e->recorded) {
        tw.begin();
        e->recorded = true;
      }
      tw.run(tw._onStart);
      if (!intact()) return false;
    }
    if (e->done) continue;
    const double local = t - e->at;
    tw.render(local);
    tw.run(tw._onUpdate);
    if (!intact()) return false;
    if (tw.atEnd(local)) {
      e->done = true;
      tw.run(tw._onComplete);
      if (!intact()) return false;
    }
  }
  return true;
}

}  // namespace platform
