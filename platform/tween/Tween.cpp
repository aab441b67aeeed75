/*
 * Moves properties, a value, a color or a throw from a start to an end. Construction stores only
 * the end values; begin() must run before the first render(), because it samples the start from
 * the target or getter, or plans the throw. render() then turns elapsed seconds into a value and
 * writes it, and keeps no progress of its own, so it can also be called with an earlier time.
 * Callbacks go through run(), and kill() may arrive from inside one of them, which is why
 * functions are moved out of their members while they execute.
 */
#include "platform/tween/Tween.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

double readProp(const DisplayObject& obj, TweenProp prop) {
  switch (prop) {
    case TweenProp::X:
      return obj.x();
    case TweenProp::Y:
      return obj.y();
    case TweenProp::ScaleX:
      return obj.scaleX();
    case TweenProp::ScaleY:
      return obj.scaleY();
    case TweenProp::Rotation:
      return obj.rotation();
    case TweenProp::Alpha:
      return obj.alpha();
    case TweenProp::Width:
      return obj.width();
    case TweenProp::Height:
      return obj.height();
  }
  return 0;
}

void writeProp(DisplayObject& obj, TweenProp prop, double v) {
  switch (prop) {
    case TweenProp::X:
      obj.setX(v);
      break;
    case TweenProp::Y:
      obj.setY(v);
      break;
    case TweenProp::ScaleX:
      obj.setScaleX(v);
      break;
    case TweenProp::ScaleY:
      obj.setScaleY(v);
      break;
    case TweenProp::Rotation:
      obj.setRotation(v);
      break;
    case TweenProp::Alpha:
      obj.setAlpha(v);
      break;
    case TweenProp::Width:
      obj.setWidth(v);
      break;
    case TweenProp::Height:
      obj.setHeight(v);
      break;
  }
}

// Rounding is limited to these because the others live on fractions: an alpha of 0.5 would round
// to 1.
bool isPixelProp(TweenProp prop) {
  return prop == TweenProp::X || prop == TweenProp::Y || prop == TweenProp::Width ||
         prop == TweenProp::Height;
}

double lerp(double from, double to, double e) {
  return from + (to - from) * e;
}

}  // namespace

Tween::Tween(Key, Kind kind, DisplayObjectPtr target, const void* key, double seconds,
             TweenSpec vars)
    : _kind(kind),
      _target(std::move(target)),
      _key(key),
      _seconds(std::isfinite(seconds) ? std::max(0.0, seconds) : 0),
      _delay(std::isfinite(vars.delay) ? std::max(0.0, vars.delay) : 0),
      _ease(vars.ease),
      _roundPixels(vars.roundPixels),
      _onStart(std::move(vars.onStart)),
      _onUpdate(std::move(vars.onUpdate)),
      _onComplete(std::move(vars.onComplete)) {}

std::shared_ptr<Tween> Tween::makeProps(const DisplayObjectPtr& target, double seconds,
                                        TweenSpec vars) {
  // Taken out first, because vars is moved into the constructor next.
  std::vector<std::pair<TweenProp, double>> to = std::move(vars.to);
  auto tw =
      std::make_shared<Tween>(Key{}, Kind::Props, target, target.get(), seconds, std::move(vars));
  // Without a target the tween has no tracks, so begin() and render() return at once.
  if (!target) return tw;
  for (const auto& [prop, end] : to) {
    auto same = std::find_if(tw->_tracks.begin(), tw->_tracks.end(),
                             [prop](const Track& t) { return t.prop == prop; });
    if (same != tw->_tracks.end()) {
      // A property listed twice keeps one track and the later end: X to 10, then X to 50, moves to
      // 50.
      same->to = end;
    } else {
      // The 0 is a placeholder until begin() reads the real start.
      tw->_tracks.push_back({channelOf(prop), prop, 0, end});
    }
  }
  return tw;
}

// Width shares a channel with ScaleX, and Height with ScaleY, so dropChannelsOf() treats a width
// tween and a horizontal scale tween as rivals.
Tween::Channel Tween::channelOf(TweenProp prop) {
  switch (prop) {
    case TweenProp::X:
      return Channel::X;
    case TweenProp::Y:
      return Channel::Y;
    case TweenProp::ScaleX:
    case TweenProp::Width:
      return Channel::ScaleX;
    case TweenProp::ScaleY:
    case TweenProp::Height:
      return Channel::ScaleY;
    case TweenProp::Rotation:
      return Channel::Rotation;
    case TweenProp::Alpha:
      return Channel::Alpha;
  }
  return Channel::Value;
}

void Tween::kill() {
  if (!active()) return;
  // Set so that a run() or render() further up the stack sees it and does not put its function
  // back after release().
  _killed = true;
  release();
}

void Tween::release() {
  _target.reset();
  _onStart = nullptr;
  _onUpdate = nullptr;
  _onComplete = nullptr;
  _get = nullptr;
  _set = nullptr;
  _throwSpec.onUpdate = nullptr;
  _throwSpec.onComplete = nullptr;
}

void Tween::begin() {
  if (_tracks.empty()) return;
  switch (_kind) {
    case Kind::Props:
      if (!_target) return;
      for (Track& t : _tracks) t.from = readProp(*_target, t.prop);
      break;
    case Kind::Value:
      // Without a getter the start already stored in the track stands.
      if (_get) _tracks.front().from = _get();
      break;
    case Kind::Color:
      if (_target) _colorFrom = _target->colorTransform();
      break;
    case Kind::Throw:
      if (!_target) return;
      _throwPlan = planThrow(readProp(*_target, _tracks.front().prop), _throwSpec);
      // A throw's length follows from its plan, so it is known only now and replaces the
      // constructor's value.
      _seconds = _throwPlan.duration();
      break;
    case Kind::Call:
      break;
  }
}

void Tween::render(double elapsedSeconds) {
  if (_tracks.empty()) return;
  const bool end = atEnd(elapsedSeconds);
  // A tween of zero length counts as complete, which avoids dividing by zero.
  const double e = end ? 1 : applyEase(_ease, _seconds > 0 ? elapsedSeconds / _seconds : 1);
  switch (_kind) {
    case Kind::Props:
      if (!_target) return;
      for (const Track& t : _tracks) {
        // Halfway through a QuadOut from 10 to 30, e is 0.75 and v is 25. The end value is used
        // directly, as the interpolation could miss it by a rounding error.
        double v = end ? t.to : lerp(t.from, t.to, e);
        if (_roundPixels && isPixelProp(t.prop)) v = std::round(v);
        writeProp(*_target, t.prop, v);
      }
      break;
    case Kind::Value: {
      if (!_set) return;
      const Track& t = _tracks.front();
      double v = end ? t.to : lerp(t.from, t.to, e);
      if (_roundPixels) v = std::round(v);
      // Moved out while it runs for the same reason as the callbacks (see run()).
      auto set = std::move(_set);
      _set = nullptr;
      set(v);
      // Not restored after a kill, which would keep the setter's captures alive, nor over a setter
      // installed meanwhile.
      if (!_killed && !_set) _set = std::move(set);
      break;
    }
    case Kind::Color: {
      if (!_target) return;
      if (end) {
        _target->setColorTransform(_colorTo);
        break;
      }
      const ColorTransform& a = _colorFrom;
      const ColorTransform& b = _colorTo;
      _target->setColorTransform(
          {lerp(a.redMultiplier, b.redMultiplier, e), lerp(a.greenMultiplier, b.greenMultiplier, e),
           lerp(a.blueMultiplier, b.blueMultiplier, e),
           lerp(a.alphaMultiplier, b.alphaMultiplier, e), lerp(a.redOffset, b.redOffset, e),
           lerp(a.greenOffset, b.greenOffset, e), lerp(a.blueOffset, b.blueOffset, e),
           lerp(a.alphaOffset, b.alphaOffset, e)});
      break;
    }
    case Kind::Throw:
      if (!_target) return;
      // The plan applies its own ease and rounding, so e and _roundPixels play no part here.
      writeProp(*_target, _tracks.front().prop,
                end ? _throwPlan.end : _throwPlan.valueAt(elapsedSeconds));
      break;
    case Kind::Call:
      break;
  }
}

// Runs a callback from a local, so that a kill() inside it clears an empty slot instead of
// destroying the running function. Returns false once the tween is killed, even when the slot was
// empty.
bool Tween::run(std::function<void()>& slot) {
  if (!slot) return !_killed;
  std::function<void()> fn = std::move(slot);
  slot = nullptr;
  fn();
  if (_killed) return false;
  if (!slot) slot = std::move(fn);
  return true;
}

// Gives up the channels that `newer` also drives, and returns true only when that leaves nothing.
// A tween of X and Alpha meeting a newer one of X keeps Alpha and answers false; a tween that had
// no tracks to begin with answers false too.
bool Tween::dropChannelsOf(const Tween& newer) {
  if (_tracks.empty()) return false;
  std::erase_if(_tracks, [&newer](const Track& mine) {
    return std::any_of(newer._tracks.begin(), newer._tracks.end(),
                       [&mine](const Track& theirs) { return theirs.channel == mine.channel; });
  });
  return _tracks.empty();
}

}  // namespace platform
