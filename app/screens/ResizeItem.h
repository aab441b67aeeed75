#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/mobile/ui/Knob.h"
#include "app/screens/TryonTool.h"
#include "platform/display/Container.h"
#include "platform/events/EventDispatcher.h"

namespace kelmora {

class Layer;
class UIButton;

// The resize panel of the try-on workspace: a horizontal and a vertical handle that shrink
// the active layer, bound together by a lock. No background: touches beside the controls
// reach the canvas.
//
// Layout: the lock in the bottom-left corner; the horizontal track along the bottom edge from
// 5 pixels right of the lock (handle x 0..horSlide, 0 being full size); the vertical track up
// the left edge from 5 pixels above the lock to the top (handle y 0..-vertSlide).
//
// Mappings: a handle reads ratioH = x / (horSlide + 20) and ratioV = y / -(vertSlide + 20);
// a ratio places its handle at x = ratioH x horSlide (y = -ratioV x vertSlide). The layer's
// scale is 1 - ratio, so the smallest scale is 20 / (track + 20), never 0. With the lock on,
// a move of either handle sets both ratios to that handle's ratio.
//
// The panel opens on the layer it is handed, or on none; a move and an undo apply to the
// layer `activeLayer` answers then (the workspace's active one, which a touch on another
// layer changes while the panel is open).
//
// Undo record {ratioH, ratioV}: taken when the panel opens on a layer and at each press of a
// handle; undo places the handles for it and gives the active layer exactly that scale.
class ResizeItem : public platform::Container, public TryonTool {
 public:
  struct Record {
    double ratioH = 0;
    double ratioV = 0;
  };
  using LayerSource = std::function<Layer*()>;

  ResizeItem(LayerSource activeLayer, double appWidth, double appHeight);
  ~ResizeItem() override;

  // The picture of `layer` at scale (1 - x, 1 - y), centred on its frame.
  static void resizeLayer(Layer& layer, double x, double y);

  bool openOn(const std::shared_ptr<Layer>& layer) override;
  void close() override;
  bool isOpen() const override { return visible(); }
  void undo() override;
  void forgetUndo() override;
  // Places the handles for `layer`'s scale as it is now (it changed elsewhere, by a gesture
  // on the canvas); no record is taken.
  void follow(const Layer& layer);
  // The smallest scale each handle gives (its track's far end); the largest is 1.
  double smallestScaleX() const;
  double smallestScaleY() const;
  // Heard when a press of a handle takes a record: the bar's undo is this panel's again.
  std::function<void()> onRecord;

  const std::shared_ptr<UIButton>& dragerHor() const { return _hor->button(); }
  const std::shared_ptr<UIButton>& dragerVert() const { return _vert->button(); }
  const std::shared_ptr<UIButton>& lockedButton() const { return _lockedButton; }
  // The handles' positions on their tracks, as the mappings read them.
  double horX() const { return _hor->left(); }
  double vertY() const { return -_vert->left(); }
  bool dragging() const { return _hor->dragging() || _vert->dragging(); }
  const std::optional<Record>& undoValue() const { return _undoValue; }

  bool locked = true;
  double ratioH = 0;
  double ratioV = 0;
  double horSlide = 0;
  double vertSlide = 0;

 private:
  void placeHandles();
  void takeRecord();
  void pressRecord();
  void onHorMove();
  void onVertMove();
  void apply();

  LayerSource _activeLayer;
  std::shared_ptr<UIButton> _lockedButton;
  std::unique_ptr<Knob> _hor;
  std::unique_ptr<Knob> _vert;
  std::optional<Record> _undoValue;
  platform::ListenerHandle _lockTap;
};

}  // namespace kelmora
