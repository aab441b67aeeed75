/*
 * Keeps a list of tweens and a list of timelines and advances both from one animator callback on
 * the frame clock. The public calls build a tween and hand it to add(), which sets its start time;
 * it first moves when update() reaches it. A tick makes three passes: due tweens start and take
 * over shared channels, started tweens step, then timelines advance. Killed and finished tweens
 * stay listed until prune() removes them, which it does only outside those passes.
 */
#include "platform/tween/TweenEngine.h"

#include <algorithm>

#include "platform/tween/Timeline.h"

namespace platform {

TweenEngine::TweenEngine(FrameClock& clock) : _clock(clock) {
  _animator = _clock.addAnimator([this](double nowMs) { return update(nowMs); });
}

// The animator callback holds a plain `this`, so it is unregistered first. Tweens are shared with
// their handles and may outlive the engine, hence the explicit kill.
TweenEngine::~TweenEngine() {
  _clock.removeAnimator(_animator);
  for (const TweenPtr& tw : _tweens) tw->kill();
  for (Timeline* t : _timelines) t->detach();
}

TweenPtr TweenEngine::to(const DisplayObjectPtr& target, double seconds, TweenSpec vars) {
  return add(Tween::makeProps(target, seconds, std::move(vars)));
}

TweenPtr TweenEngine::toValue(const void* key, std::function<double()> get,
                              std::function<void(double)> set, double endValue, double seconds,
                              TweenSpec vars) {
  auto tw = std::make_shared<Tween>(Tween::Key{}, Tween::Kind::Value, nullptr, key, seconds,
                                    std::move(vars));
  // Without both functions the tween gets no track, so it overwrites nothing, yet it is still
  // queued.
  if (get && set) {
    tw->_get = std::move(get);
    tw->_set = std::move(set);
    tw->_tracks.push_back({Tween::Channel::Value, TweenProp::X, 0, endValue});
  }
  return add(std::move(tw));
}

TweenPtr TweenEngine::colorize(const DisplayObjectPtr& target, double seconds, uint32_t rgb,
                               double amount, TweenSpec vars) {
  // The key is the object's address, so killTweensOf() finds this tween too.
  auto tw = std::make_shared<Tween>(Tween::Key{}, Tween::Kind::Color, target, target.get(), seconds,
                                    std::move(vars));
  if (target) {
    tw->_colorTo = ColorTransform::tint(rgb, amount);
    tw->_tracks.push_back({Tween::Channel::Color, TweenProp::X, 0, 0});
  }
  return add(std::move(tw));
}

// The wait is all delay and the duration is 0, so the first step is also the last: 0.5 s asked for
// at 1000 ms runs `fn` on the first tick at about 1500 ms or later.
TweenPtr TweenEngine::delayedCall(double seconds, std::function<void()> fn) {
  TweenSpec vars;
  vars.delay = seconds;
  vars.onComplete = std::move(fn);
  return add(std::make_shared<Tween>(Tween::Key{}, Tween::Kind::Call, nullptr, nullptr, 0,
                                     std::move(vars)));
}

TweenPtr TweenEngine::throwProp(const DisplayObjectPtr& target, ThrowSpec vars) {
  TweenSpec common;
  common.ease = vars.ease;
  common.roundPixels = vars.roundPixels;
  common.onUpdate = std::move(vars.onUpdate);
  common.onComplete = std::move(vars.onComplete);
  auto tw = std::make_shared<Tween>(Tween::Key{}, Tween::Kind::Throw, target, target.get(), 0,
                                    std::move(common));
  if (target) tw->_tracks.push_back({Tween::channelOf(vars.prop), vars.prop, 0, 0});
  // A moved-from std::function has an unspecified value; clearing both leaves the callbacks in the
  // tween's own slots only.
  vars.onUpdate = nullptr;
  vars.onComplete = nullptr;
  tw->_throwSpec = std::move(vars);
  return add(std::move(tw));
}

TweenPtr TweenEngine::add(TweenPtr tw) {
  tw->_startMs = _clock.now() + tw->_delay * 1000;
  _tweens.push_back(tw);
  _clock.markAnimatorsBusy();
  return tw;
}

void TweenEngine::killTweensOf(const DisplayObject* target) {
  // Delayed calls have a null key, so a null target would otherwise match and cancel them.
  if (!target) return;
  const void* key = target;
  for (const TweenPtr& tw : _tweens) {
    if (tw->_key == key) tw->kill();
  }
  prune();
}

void TweenEngine::killAll() {
  for (const TweenPtr& tw : _tweens) tw->kill();
  prune();
}

bool TweenEngine::isTweening(const DisplayObject* target) const {
  if (!target) return false;
  const void* key = target;
  return std::any_of(_tweens.begin(), _tweens.end(),
                     [key](const TweenPtr& tw) { return tw->active() && tw->_key == key; });
}

size_t TweenEngine::tweenCount() const {
  return static_cast<size_t>(std::count_if(_tweens.begin(), _tweens.end(),
                                           [](const TweenPtr& tw) { return tw->active(); }));
}

bool TweenEngine::busy() const {
  return tweenCount() > 0 || std::any_of(_timelines.begin(), _timelines.end(),
                                         [](const Timeline* t) { return t->playing(); });
}

void TweenEngine::prune() {
  // While a tick walks the list by index, removal waits for the end of the tick.
  if (_updating) return;
  std::erase_if(_tweens, [](const TweenPtr& tw) { return !tw->active(); });
}

bool TweenEngine::update(double nowMs) {
  // A nested call from a callback must not start a second walk; the outer one finishes the tick.
  if (_updating) return true;
  _updating = true;
  // Tweens added by callbacks during this walk land behind `count` and wait for the next tick.
  const size_t count = _tweens.size();
  // Starts come first: a tween starting in this tick takes its properties from the older
  // ones before they step, so it records the values the last frame showed, and an older one
  // it leaves with nothing does not move at all.
  for (size_t i = 0; i < count; ++i) {
    Tween& tw = *_tweens[i];
    if (!tw.active() || tw._started) continue;
    // With a start at 1500 ms, a tick at 1499.9999999 ms is 1e-10 s early and counts as due; one
    // at 1499.999 ms is 1e-6 s early and waits.
    if ((nowMs - tw._startMs) / 1000 < -Tween::kTimeEpsilonSeconds) continue;
    tw._started = true;
    overwrite(tw);
  }
  for (size_t i = 0; i < count; ++i) {
    // A callback may add tweens and so reallocate the list; this copy keeps the stepped tween
    // alive and in reach.
    TweenPtr tw = _tweens[i];
    if (tw->active() && tw->_started) step(*tw, nowMs);
  }
  // A timeline destroyed by a callback leaves the list; the copy keeps the walk valid.
  const std::vector<Timeline*> timelines = _timelines;
  for (Timeline* t : timelines) {
    if (std::find(_timelines.begin(), _timelines.end(), t) != _timelines.end()) t->advance(nowMs);
  }
  // Must be cleared before prune(), which returns at once while it is set.
  _updating = false;
  prune();
  return busy();
}

void TweenEngine::step(Tween& tw, double nowMs) {
  // Measured from the planned start, not from the first tick seen: a start at 1500 ms first
  // stepped at 1510 ms already renders 0.01 s in.
  const double elapsed = (nowMs - tw._startMs) / 1000;
  if (!tw._begun) {
    tw._begun = true;
    tw.begin();
    if (!tw.run(tw._onStart)) return;
  }
  // The target stays alive through this step even if a callback kills the tween.
  const DisplayObjectPtr target = tw._target;
  tw.render(elapsed);
  if (!tw.run(tw._onUpdate)) return;
  if (!tw.atEnd(elapsed)) return;
  // Marked finished and released before onComplete runs, so the callback sees an inactive tween
  // with no target. The function is moved out first because release() drops the callbacks.
  tw._finished = true;
  std::function<void()> done = std::move(tw._onComplete);
  tw.release();
  if (done) done();
}

void TweenEngine::overwrite(const Tween& starting) {
  if (starting._tracks.empty() || !starting._key) return;
  for (const TweenPtr& other : _tweens) {
    // Starts are handled in list order, so a newer tween due in the same tick is not yet started
    // here and escapes; when its own turn comes, it takes the channels from this one.
    if (other.get() == &starting || !other->active() || !other->_started ||
        other->_key != starting._key) {
      continue;
    }
    if (other->dropChannelsOf(starting)) other->kill();
  }
}

void TweenEngine::addTimeline(Timeline* t) {
  _timelines.push_back(t);
}

// The list holds plain pointers the engine does not own, so a timeline must be taken off before it
// is destroyed.
void TweenEngine::removeTimeline(Timeline* t) {
  std::erase(_timelines, t);
}

}  // namespace platform
