#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/mobile/ui/Knob.h"
#include "app/screens/TryonTool.h"
#include "platform/display/Container.h"

namespace kelmora {

class Layer;
class UIButton;

// The rotate panel of the try-on workspace: one handle on a track along the bottom edge,
// centred on the panel. The handle's position is its centre, -horSlide / 2 at the left end
// to +horSlide / 2 at the right, 0 in the middle; ratioH = x / horSlide (-0.5..0.5) turns
// the active layer by 360 x ratioH degrees, clockwise for positive angles. No background.
//
// The panel opens on the layer it is handed, or on none; a move, an undo and a reset turn
// the layer `activeLayer` answers then (the workspace's active one).
//
// Undo record {ratioH}: taken when the panel opens and at each press of the handle; undo
// places the handle for it, reads the ratio back and applies it. reset() (the eraser's
// opening) sets the record, the handle and the active layer to 0.
class RotateItem : public platform::Container, public TryonTool {
 public:
  struct Record {
    double ratioH = 0;
  };
  using LayerSource = std::function<Layer*()>;

  RotateItem(LayerSource activeLayer, double appWidth, double appHeight);
  ~RotateItem() override;

  // The frame of `layer` turned by 360 x ratio degrees.
  static void turnLayer(Layer& layer, double ratio);

  bool openOn(const std::shared_ptr<Layer>& layer) override;
  void close() override;
  bool isOpen() const override { return visible(); }
  void undo() override;
  void forgetUndo() override;
  void reset();
  // Places the handle for `layer`'s rotation as it is now (it changed elsewhere, by a gesture
  // on the canvas); no record is taken.
  void follow(const Layer& layer);
  // Heard when a press of the handle takes a record: the bar's undo is this panel's again.
  std::function<void()> onRecord;

  const std::shared_ptr<UIButton>& dragerHor() const { return _knob->button(); }
  // The handle's centre relative to the track's middle.
  double handleX() const { return _knob->left() - horSlide / 2; }
  bool dragging() const { return _knob->dragging(); }
  const std::optional<Record>& undoValue() const { return _undoValue; }

  double ratioH = 0;
  double horSlide = 0;

 private:
  void placeHandle(double ratio);
  void readHandle();
  void onMove();
  void apply();

  LayerSource _activeLayer;
  std::unique_ptr<Knob> _knob;
  std::optional<Record> _undoValue;
};

}  // namespace kelmora
