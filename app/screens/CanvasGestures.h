#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/screens/TryonTool.h"
#include "platform/display/Stage.h"
#include "platform/events/EventDispatcher.h"
#include "platform/events/GestureRecognizer.h"
#include "platform/events/InputEvents.h"

namespace kelmora {

class Layer;
class ResizeItem;
class RotateItem;
class ToolTable;

// The try-on canvas's own gestures on the active layer, beside the tool panels: two fingers
// move, scale and turn it about their centre; the wheel over it (on the canvas, not over a
// bar or a control) scales it, Ctrl+wheel turns it by kWheelDegrees a step (Shift:
// kFineWheelDegrees); a trackpad's pinch scales and turns it.
//
// Fingers. A finger that lands on the canvas (the workspace's test, `onCanvas`) is fed to a
// GestureRecognizer, captured (the primary one, which is the pointer, is followed through the
// stage's finger events instead, so that its press stays as a single finger's); a finger that lands
// anywhere else (a button, a list, a tool panel's handle) is never seen here, so it keeps its own
// press and two fingers never start a gesture across it. A gesture is taken when its second finger
// comes down while the workspace is in front (`accepting`), the active layer has its picture and no
// open tool holds the layers (distort, eraser, wand); it keeps working on that layer until its last
// finger lifts or is cancelled. `begin` runs when one is taken (the one-finger drag of the
// layer ends), `changed` after every change and at the end.
//
// Scale stays within the resize panel's bounds (smallestScaleX/Y to 1). With the panel's lock
// on both axes take the horizontal scale times the gesture's (as a locked handle sets both);
// with it off each axis is scaled by the gesture on its own. Rotation is free and kept within
// -180..180 degrees. The resize and rotate panels' handles follow when they are open. While a
// gesture lasts its piece is drawn with nearest sampling (a new scale and angle each frame),
// and with its own sampling again when the gesture ends.
//
// Undo. One record per gesture (the layer's position, scale and rotation before it), taken
// when it first changes the layer, and one per burst of wheel or pinch events on one layer (a
// burst ends after kBurstPauseMs without one, on the stage's clock). The record sits in the
// tool table under kUndoId, so the bar's undo and Ctrl+Z take it back while it is the last
// record taken; undo puts its layer back as it was.
class CanvasGestures : public TryonTool {
 public:
  static constexpr const char* kUndoId = "CANVAS_GESTURES";
  static constexpr double kWheelScaleStep = 1.1;
  static constexpr double kWheelDegrees = 5;
  static constexpr double kFineWheelDegrees = 1;
  static constexpr double kBurstPauseMs = 500;

  struct Hooks {
    std::function<std::shared_ptr<Layer>()> activeLayer;
    // Whether a finger that lands on `target` is on or around the canvas.
    std::function<bool(const platform::DisplayObject& target)> onCanvas;
    // Whether the canvas takes gestures now (its screen in front, no popup open).
    std::function<bool()> accepting;
    std::function<void()> begin;
    std::function<void()> changed;
  };

  // Listens on `owner` (the workspace: fingers, wheel and pinch bubble to it) and captures the
  // fingers for it. The table, the panels and the owner must outlive this object.
  CanvasGestures(platform::Stage& stage, platform::DisplayObject& owner, ToolTable& table,
                 ResizeItem& resize, RotateItem& rotate, Hooks hooks);
  ~CanvasGestures() override;
  CanvasGestures(const CanvasGestures&) = delete;
  CanvasGestures& operator=(const CanvasGestures&) = delete;

  // Whether a taken gesture is going on.
  bool active() const { return _taken; }

  // A key on `layer` while it has the keyboard focus: the arrows move it by kKeyStep canvas
  // pixels (Shift: kLongKeyStep), Plus and Minus scale it by kWheelScaleStep, BracketLeft and
  // BracketRight turn it by kWheelDegrees anticlockwise and clockwise (Shift: kFineWheelDegrees).
  // Each key that changes the layer is one undo record. Answers whether the key was one of
  // these and the layer could take it.
  bool key(Layer& layer, const platform::KeyboardEvent& e);
  static constexpr double kKeyStep = 1;
  static constexpr double kLongKeyStep = 10;

  // TryonTool: no panel of its own, only the undo record.
  bool openOn(const std::shared_ptr<Layer>&) override { return false; }
  void close() override {}
  bool isOpen() const override { return false; }
  void undo() override;
  void forgetUndo() override;

  // What a record keeps of a layer.
  struct Pose {
    double x = 0, y = 0;
    double scaleX = 1, scaleY = 1;
    double rotation = 0;
  };
  static Pose poseOf(const Layer& layer);
  static void setPose(Layer& layer, const Pose& pose);

 private:
  void onFingerDown(platform::FingerEvent& e);
  void onPrimaryFinger(platform::FingerEvent& e);
  // Whether `id` is the primary finger, followed through the stage's finger events.
  bool followed(platform::FingerId id) const;
  void lift(platform::FingerId id);
  void onGesture(platform::GestureRecognizer::Phase phase, const platform::GestureTransform& t);
  // Whether `e` came to an object on or around the canvas.
  bool overCanvas(const platform::Event& e) const;
  void onWheel(platform::WheelEvent& e);
  void onPinch(platform::PinchEvent& e);
  // The active layer when the canvas may change it now (nullptr otherwise).
  std::shared_ptr<Layer> target() const;
  // The active layer under a stage point, when it may change.
  std::shared_ptr<Layer> targetAt(platform::Point p) const;
  // `layer` from `from` through `t` (about t.origin, in stage pixels), within the bounds.
  void apply(Layer& layer, const Pose& from, const platform::GestureTransform& t);
  // A record of `layer` before a change; kept, and the table's undo comes here.
  void record(Layer& layer);
  // A wheel or pinch event on `layer`: a new record unless it continues the burst.
  void burstOn(Layer& layer);
  void follow(const Layer& layer);

  platform::Stage& _stage;
  platform::DisplayObject& _owner;
  ToolTable& _table;
  ResizeItem& _resize;
  RotateItem& _rotate;
  Hooks _hooks;
  platform::GestureRecognizer _recognizer;
  std::vector<std::pair<platform::FingerId, platform::PointerCapture>> _fingers;
  // The gesture taken: its layer, the pose it began from, whether it changed anything yet.
  bool _taken = false;
  bool _moved = false;
  std::weak_ptr<Layer> _layer;
  Pose _start;
  // The piece's own sampling, given back when the gesture ends.
  bool _smoothing = true;
  // The last burst of wheel or pinch events: its layer and when its last event came.
  std::weak_ptr<Layer> _burstLayer;
  std::optional<double> _burstAt;
  double _wheelTurn = 0;
  // The undo record.
  std::weak_ptr<Layer> _undoLayer;
  std::optional<Pose> _undoPose;
  platform::ListenerHandle _fingerDown;
  std::vector<platform::ListenerHandle> _primaryMoves;
  platform::ListenerHandle _wheel;
  platform::ListenerHandle _pinch;
};

}  // namespace kelmora
