#include "app/screens/CanvasGestures.h"

#include <algorithm>
#include <cmath>

#include "app/objects/Layer.h"
#include "app/screens/ResizeItem.h"
#include "app/screens/RotateItem.h"
#include "app/screens/ToolTable.h"
#include "platform/time/FrameClock.h"

namespace kelmora {

namespace {

// An angle in degrees brought into (-180, 180].
double withinHalfTurn(double degrees) {
  double d = std::fmod(degrees, 360);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

}  // namespace

CanvasGestures::CanvasGestures(platform::Stage& stage, platform::DisplayObject& owner,
                               ToolTable& table, ResizeItem& resize, RotateItem& rotate,
                               Hooks hooks)
    : _stage(stage),
      _owner(owner),
      _table(table),
      _resize(resize),
      _rotate(rotate),
      _hooks(std::move(hooks)) {
  _recognizer.onGesture = [this](platform::GestureRecognizer::Phase phase,
                                 const platform::GestureTransform& t) { onGesture(phase, t); };
  _fingerDown = owner.addEventListener<platform::FingerEvent>(
      platform::FingerEvent::kDown, [this](platform::FingerEvent& e) { onFingerDown(e); });
  for (const char* type : {platform::FingerEvent::kMove, platform::FingerEvent::kUp})
    _primaryMoves.push_back(stage.addEventListener<platform::FingerEvent>(
        type, [this](platform::FingerEvent& e) { onPrimaryFinger(e); }));
  _wheel = owner.addEventListener<platform::WheelEvent>(
      platform::WheelEvent::kWheel, [this](platform::WheelEvent& e) { onWheel(e); });
  _pinch = owner.addEventListener<platform::PinchEvent>(
      platform::PinchEvent::kPinch, [this](platform::PinchEvent& e) { onPinch(e); });
}

// The captures and listeners go first, so that no handler of theirs runs while the rest goes.
CanvasGestures::~CanvasGestures() {
  _primaryMoves.clear();
  _fingers.clear();
  _recognizer.onGesture = nullptr;
}

CanvasGestures::Pose CanvasGestures::poseOf(const Layer& layer) {
  Pose p;
  p.x = layer.x();
  p.y = layer.y();
  if (const auto& bitmap = layer.bitmap()) {
    p.scaleX = bitmap->scaleX();
    p.scaleY = bitmap->scaleY();
  }
  p.rotation = layer.image() ? layer.image()->rotation() : 0;
  return p;
}

void CanvasGestures::setPose(Layer& layer, const Pose& pose) {
  ResizeItem::resizeLayer(layer, 1 - pose.scaleX, 1 - pose.scaleY);
  RotateItem::turnLayer(layer, pose.rotation / 360);
  layer.setPosition(pose.x, pose.y);
}

std::shared_ptr<Layer> CanvasGestures::target() const {
  if (_hooks.accepting && !_hooks.accepting()) return nullptr;
  // A tool that holds the layers (distort, eraser, wand) has them to itself.
  if (const TryonTool* open = _table.find(_table.openTool());
      open && open->hold() != TryonTool::Hold::None)
    return nullptr;
  std::shared_ptr<Layer> layer = _hooks.activeLayer ? _hooks.activeLayer() : nullptr;
  if (!layer || layer->loading() || !layer->bitmap() || layer->stage() != &_stage) return nullptr;
  return layer;
}

std::shared_ptr<Layer> CanvasGestures::targetAt(platform::Point p) const {
  std::shared_ptr<Layer> layer = target();
  if (!layer || !layer->hitTest(p)) return nullptr;
  return layer;
}

// --- fingers ------------------------------------------------------------------------------

void CanvasGestures::onFingerDown(platform::FingerEvent& e) {
  auto* hit = dynamic_cast<platform::DisplayObject*>(e.target());
  if (!hit || (_hooks.onCanvas && !_hooks.onCanvas(*hit))) return;
  const platform::FingerId id = e.id;
  // The primary finger is the pointer: its press is the canvas's own (a layer's drag, the
  // outline hidden while something holds the press), so it is followed, not captured.
  if (e.primary) {
    _fingers.emplace_back(id, platform::PointerCapture());
    _recognizer.down(id, e.stage);
    return;
  }
  platform::PointerCaptureHandlers handlers;
  handlers.move = [this, id](const platform::TouchEvent& m) { _recognizer.move(id, m.stage); };
  handlers.release = [this, id](const platform::TouchEvent&) { lift(id); };
  handlers.lost = [this, id] { lift(id); };
  platform::PointerCapture capture = _stage.captureFinger(_owner, id, std::move(handlers));
  if (!capture) return;
  _fingers.emplace_back(id, std::move(capture));
  _recognizer.down(id, e.stage);
}

bool CanvasGestures::followed(platform::FingerId id) const {
  return std::any_of(_fingers.begin(), _fingers.end(),
                     [id](const auto& f) { return f.first == id && !f.second; });
}

void CanvasGestures::onPrimaryFinger(platform::FingerEvent& e) {
  if (!followed(e.id)) return;
  if (e.type() == platform::FingerEvent::kMove) {
    _recognizer.move(e.id, e.stage);
  } else {
    lift(e.id);
  }
}

void CanvasGestures::lift(platform::FingerId id) {
  std::erase_if(_fingers, [id](const auto& f) { return f.first == id; });
  _recognizer.up(id);
}

void CanvasGestures::onGesture(platform::GestureRecognizer::Phase phase,
                               const platform::GestureTransform& t) {
  using Phase = platform::GestureRecognizer::Phase;
  if (phase == Phase::Began) {
    const std::shared_ptr<Layer> layer = target();
    _taken = layer != nullptr;
    _moved = false;
    _layer = layer;
    if (!layer) return;
    _start = poseOf(*layer);
    // While it moves, scales and turns at every frame the piece is sampled nearest: its
    // smoothed drawing costs several times more at a new scale and angle each frame. The
    // frame after the gesture draws it smooth again.
    _smoothing = layer->bitmap()->smoothing();
    layer->bitmap()->setSmoothing(false);
    if (_hooks.begin) _hooks.begin();
    if (_hooks.changed) _hooks.changed();
    return;
  }
  if (!_taken) return;
  const std::shared_ptr<Layer> layer = _layer.lock();
  if (phase == Phase::Ended) {
    _taken = false;
    _layer.reset();
    if (layer && layer->bitmap()) layer->bitmap()->setSmoothing(_smoothing);
    if (_hooks.changed) _hooks.changed();
    return;
  }
  // The layer went (removed, the canvas cleared) or a holding tool opened meanwhile.
  if (!layer || layer->stage() != &_stage || !target()) return;
  // The record is taken at the first change: two fingers that only rest change nothing.
  if (!_moved) {
    _moved = true;
    record(*layer);
  }
  apply(*layer, _start, t);
  if (_hooks.changed) _hooks.changed();
}

// --- wheel and trackpad -------------------------------------------------------------------

void CanvasGestures::burstOn(Layer& layer) {
  const double now = _stage.clock().now();
  const bool goesOn = _burstAt && now - *_burstAt < kBurstPauseMs &&
                      _burstLayer.lock().get() == &layer && _undoLayer.lock().get() == &layer &&
                      _undoPose;
  if (!goesOn) {
    _wheelTurn = 0;
    record(layer);
  }
  _burstLayer = std::static_pointer_cast<Layer>(layer.shared_from_this());
  _burstAt = now;
}

bool CanvasGestures::overCanvas(const platform::Event& e) const {
  const auto* hit = dynamic_cast<const platform::DisplayObject*>(e.target());
  return hit && (!_hooks.onCanvas || _hooks.onCanvas(*hit));
}

void CanvasGestures::onWheel(platform::WheelEvent& e) {
  // Over a bar or a panel's control the wheel is theirs.
  if (_taken || !overCanvas(e)) return;
  const std::shared_ptr<Layer> layer = targetAt(e.stage);
  if (!layer) return;
  // A wheel held with Shift may come as a sideways wheel.
  const double steps = e.deltaY != 0 ? e.deltaY : (e.mods.shift ? e.deltaX : 0);
  if (steps == 0) return;
  e.stopPropagation();
  burstOn(*layer);
  const Pose from = poseOf(*layer);
  platform::GestureTransform t;
  t.origin = layer->image()->localToGlobal({0, 0});
  if (e.mods.ctrl) {
    // Whole steps; a trackpad's fractions add up until they make one.
    _wheelTurn += steps;
    const double whole = std::trunc(_wheelTurn);
    _wheelTurn -= whole;
    if (whole == 0) return;
    t.rotation = whole * (e.mods.shift ? kFineWheelDegrees : kWheelDegrees);
  } else {
    t.scale = std::pow(kWheelScaleStep, steps);
  }
  apply(*layer, from, t);
  if (_hooks.changed) _hooks.changed();
}

bool CanvasGestures::key(Layer& layer, const platform::KeyboardEvent& e) {
  if (_taken || !layer.image() || e.mods.ctrl || e.mods.alt) return false;
  const double step = e.mods.shift ? kLongKeyStep : kKeyStep;
  Pose to = poseOf(layer);
  platform::GestureTransform t;
  switch (e.key) {
    case platform::Key::Left:
      to.x -= step;
      break;
    case platform::Key::Right:
      to.x += step;
      break;
    case platform::Key::Up:
      to.y -= step;
      break;
    case platform::Key::Down:
      to.y += step;
      break;
    case platform::Key::Plus:
      t.scale = kWheelScaleStep;
      break;
    case platform::Key::Minus:
      t.scale = 1 / kWheelScaleStep;
      break;
    case platform::Key::BracketLeft:
      t.rotation = -(e.mods.shift ? kFineWheelDegrees : kWheelDegrees);
      break;
    case platform::Key::BracketRight:
      t.rotation = e.mods.shift ? kFineWheelDegrees : kWheelDegrees;
      break;
    default:
      return false;
  }
  record(layer);
  // A wheel burst that follows starts a record of its own.
  _burstAt.reset();
  if (t.scale != 1 || t.rotation != 0) {
    t.origin = layer.image()->localToGlobal({0, 0});
    apply(layer, to, t);
  } else {
    setPose(layer, to);
    follow(layer);
  }
  if (_hooks.changed) _hooks.changed();
  return true;
}

void CanvasGestures::onPinch(platform::PinchEvent& e) {
  if (_taken || !(e.scale > 0) || !overCanvas(e)) return;
  const std::shared_ptr<Layer> layer = targetAt(e.stage);
  if (!layer) return;
  e.stopPropagation();
  burstOn(*layer);
  platform::GestureTransform t;
  t.origin = layer->image()->localToGlobal({0, 0});
  t.scale = e.scale;
  t.rotation = e.rotation;
  apply(*layer, poseOf(*layer), t);
  if (_hooks.changed) _hooks.changed();
}

// --- the change -----------------------------------------------------------------------------

void CanvasGestures::apply(Layer& layer, const Pose& from, const platform::GestureTransform& t) {
  const double minX = _resize.smallestScaleX(), minY = _resize.smallestScaleY();
  Pose to = from;
  if (_resize.locked) {
    to.scaleX = std::clamp(from.scaleX * t.scale, std::max(minX, minY), 1.0);
    to.scaleY = to.scaleX;
  } else {
    to.scaleX = std::clamp(from.scaleX * t.scale, minX, 1.0);
    to.scaleY = std::clamp(from.scaleY * t.scale, minY, 1.0);
  }
  to.rotation = withinHalfTurn(from.rotation + t.rotation);
  // The piece's centre goes where the gesture takes it, at the scale it was given.
  const double fx = from.scaleX > 0 ? to.scaleX / from.scaleX : 1;
  const double fy = from.scaleY > 0 ? to.scaleY / from.scaleY : 1;
  platform::GestureTransform placed = t;
  placed.scale = std::sqrt(fx * fy);
  // The piece's centre (its frame's origin) where it was at `from`, on the stage: the layer
  // itself only moves, so the frame sits at the layer's position plus its own.
  const platform::DisplayObject* parent = layer.parent();
  const platform::Point frame =
      layer.image() ? platform::Point{layer.image()->x(), layer.image()->y()} : platform::Point{};
  const platform::Point local{from.x + frame.x, from.y + frame.y};
  const platform::Point centre = parent ? parent->localToGlobal(local) : local;
  const platform::Point moved = placed.apply(centre);
  const platform::Point there = parent ? parent->globalToLocal(moved) : moved;
  to.x = there.x - frame.x;
  to.y = there.y - frame.y;
  setPose(layer, to);
  follow(layer);
}

void CanvasGestures::follow(const Layer& layer) {
  if (_resize.isOpen()) _resize.follow(layer);
  if (_rotate.isOpen()) _rotate.follow(layer);
}

void CanvasGestures::record(Layer& layer) {
  _undoLayer = std::static_pointer_cast<Layer>(layer.shared_from_this());
  _undoPose = poseOf(layer);
  _table.recordUndo(kUndoId);
}

void CanvasGestures::undo() {
  const std::shared_ptr<Layer> layer = _undoLayer.lock();
  if (!layer || !_undoPose || layer->stage() != &_stage) return;
  setPose(*layer, *_undoPose);
  follow(*layer);
  // A burst after an undo starts a record of its own.
  _burstAt.reset();
  if (_hooks.changed) _hooks.changed();
}

void CanvasGestures::forgetUndo() {
  _undoLayer.reset();
  _undoPose.reset();
  _burstAt.reset();
}

}  // namespace kelmora
