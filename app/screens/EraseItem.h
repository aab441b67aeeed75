#pragma once

#include <functional>
#include <memory>

#include "app/apputils/BrushStroke.h"
#include "app/mobile/ui/Knob.h"
#include "app/objects/PixelRecord.h"
#include "app/screens/TryonTool.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/events/EventDispatcher.h"
#include "platform/text/TextField.h"
#include "platform/tween/Tween.h"

namespace kelmora {

// The eraser of the try-on workspace: a round brush that makes what it passes over
// transparent in the active piece's own pixels, whatever the scale the piece is shown at.
//
// An invisible plane of the view's size takes every canvas touch while the panel is open. A
// stroke erases, on each move, the square of side d whose top-left corner is (px - d / 2,
// py - round(150 x screen factor)) in the picture's pixel grid ((px, py) the finger there):
// each alpha is multiplied by the brush mask's (opaque outside a disc of diameter d, clear
// inside), so the disc is erased above the finger, where the finger does not hide it. The
// stroke and the mask are a BrushStroke, as in the new-piece editor; the placement is this
// tool's.
//
// d is the guide's width: toolsize + 2 (the guide's outline) when the eraser opens, then
// 2 x toolsize x ratioH once the size handle ("eraseSize", starting in the middle of its
// track) has moved. Under one pixel nothing is erased.
//
// It opens on the layer it is handed, once its picture has loaded, and holds that layer
// still while open (Hold::Layer).
//
// Undo record {bitmap}: an exact copy of the pixels, taken when the eraser opens and at each
// touch-down before the stroke; it outlives the panel.
class EraseItem : public platform::Container, public TryonTool {
 public:
  EraseItem(double appWidth, double appHeight);
  ~EraseItem() override;

  // Opens on the layer's picture and frame, then calls onOpen (the workspace resets the
  // rotate tool there); refuses a layer without pixels.
  bool openOn(const std::shared_ptr<Layer>& layer) override;
  void close() override;
  bool isOpen() const override { return _active; }
  void undo() override;
  void forgetUndo() override;
  Hold hold() const override { return Hold::Layer; }
  const std::shared_ptr<platform::TextField>& help() const override { return _help; }

  std::function<void()> onOpen;

  // The brush diameter d, in the picture's pixels.
  double diameter() const { return _diameter; }
  const platform::PixelBufferPtr& erasebmp() const { return _brush.mask(); }
  const std::shared_ptr<platform::Shape>& guide() const { return _guide; }
  const std::shared_ptr<platform::Shape>& plane() const { return _plane; }
  const Knob& sizeKnob() const { return *_knob; }
  const PixelRecord& undoValue() const { return _undoValue; }
  bool stroking() const { return _brush.stroking(); }

  const unsigned toolsize;
  double ratioH = 0.5;
  unsigned tooloffset = 0;

 private:
  void buildGuide();
  // The brush mask from the guide's width; under one pixel the previous mask stays.
  void setEraseToolShape();
  void parkGuide();
  void onPlaneDown();
  // Where a finger at `stagePoint` erases: the disc's centre in the picture's pixel grid.
  platform::Point strokeCentre(platform::Point stagePoint) const;
  void moveGuide(platform::Point stagePoint);
  void endStroke();
  void strokeEnded();
  void onSizeMove();
  void onSizeRelease();

  const double _lift;
  std::shared_ptr<platform::Shape> _plane;
  std::shared_ptr<platform::Shape> _guide;
  std::shared_ptr<platform::TextField> _help;
  std::unique_ptr<Knob> _knob;
  std::shared_ptr<platform::Picture> pngBitmap;
  std::shared_ptr<platform::Container> _frame;
  double _diameter = 0;
  bool _active = false;
  PixelRecord _undoValue;
  platform::ListenerHandle _planeDown;
  BrushStroke _brush;
  platform::TweenPtr _helpFade;
};

}  // namespace kelmora
