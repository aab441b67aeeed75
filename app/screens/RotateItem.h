#pragma once

#include <memory>
#include <optional>

#include "app/mobile/ui/Knob.h"
#include "platform/display/Container.h"

namespace kelmora {

class Main;
class UIButton;

// The rotate panel of the try-on workspace: one handle on a track along the bottom edge,
// centred on the panel. The handle's position is its centre, -horSlide / 2 at the left end
// to +horSlide / 2 at the right, 0 in the middle; ratioH = x / horSlide (-0.5..0.5) turns
// the active layer by 360 x ratioH degrees, clockwise for positive angles. No background.
//
// Undo record {ratioH}: taken when the panel opens and at each press of the handle; undo
// places the handle for it, reads the ratio back and applies it. reset() (the eraser's
// opening) sets the record, the handle and the active layer to 0.
class RotateItem : public platform::Container {
 public:
  struct Record {
    double ratioH = 0;
  };

  RotateItem(Main& main, double appWidth, double appHeight);
  ~RotateItem() override;

  void showRotate();
  void hideRotate();
  void undoAction();
  void reset();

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

  Main& _main;
  std::unique_ptr<Knob> _knob;
  std::optional<Record> _undoValue;
};

}  // namespace kelmora
