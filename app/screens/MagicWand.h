#pragma once

#include <memory>

#include "app/mobile/ui/Knob.h"
#include "app/objects/PixelRecord.h"
#include "app/screens/TryonTool.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/events/EventDispatcher.h"
#include "platform/text/TextField.h"
#include "platform/time/FrameClock.h"
#include "platform/tween/Tween.h"

namespace kelmora {

// The magic wand of the try-on workspace: a touch on the piece takes out the region of
// similar colour connected to it, through the flood fill that background removal uses, in
// the piece's own pixels whatever the scale it is shown at.
//
//   touch-down on the plane   undo record taken; waits for the release, wherever it is
//   release                   busy overlay shown, plane hidden, fill due in 100 ms
//   the fill                  seed = the release point in the picture's pixel grid,
//                             truncated; fill value = the seed pixel's colour, alpha 0
//   after it                  plane shown, overlay hidden, help fades (1 s, after 1 s)
//
// A point right of or below the piece is clamped onto its last column or row by the fill; a
// point left of or above it is clamped to 0 here, so that the first column or row is the
// seed (as an unsigned number it would land on the last one instead). The colour read
// outside the picture is 0, so such a fill makes transparent black.
//
// The threshold (10 at first, "wandThreshold" from 0 to kMaxThreshold, its handle starting at
// a tenth of the track) stays for the app's lifetime. Undo record {bitmap}: an exact copy of
// the pixels, taken when the wand opens and at each touch-down; it outlives the panel, but
// the bar's undo no longer reaches it once the wand's own button has closed it.
//
// It opens on the layer it is handed, once its picture has loaded, and holds that layer
// still while open (Hold::Layer).
class MagicWand : public platform::Container, public TryonTool {
 public:
  static constexpr int kMaxThreshold = 120;
  static constexpr double kFillDelayMs = 100;

  MagicWand(platform::Stage& stage, double appWidth, double appHeight);
  ~MagicWand() override;

  bool openOn(const std::shared_ptr<Layer>& layer) override;
  void close() override;
  bool isOpen() const override { return visible(); }
  void undo() override;
  void forgetUndo() override;
  Hold hold() const override { return Hold::Layer; }
  bool undoesAfterOwnClose() const override { return false; }
  const std::shared_ptr<platform::TextField>& help() const override { return _help; }

  // The picture-grid seed for a stage point: truncated, negatives clamped to 0.
  platform::IntPoint seedFor(platform::Point stagePoint) const;

  const std::shared_ptr<platform::Shape>& plane() const { return _plane; }
  const std::shared_ptr<platform::Container>& busy() const { return _busy; }
  const std::shared_ptr<platform::Container>& thresholdBox() const { return _box; }
  const std::shared_ptr<platform::TextField>& thresholdText() const { return _boxText; }
  const Knob& thresholdKnob() const { return *_knob; }
  const PixelRecord& undoValue() const { return _undoValue; }
  bool fillPending() const { return _pendingFill != 0; }

  int threshold = 10;
  const int _maxThreshold = kMaxThreshold;
  double ratioH = 0;

 private:
  void buildBusyOverlay();
  void buildThresholdBox(double appWidth, double trackY);
  void showThreshold();
  void onPlaneDown();
  void onRelease(platform::Point stagePoint);
  void removeColor(platform::Point stagePoint);
  void cancelFill();

  platform::Stage& _stage;
  std::shared_ptr<platform::Shape> _plane;
  std::shared_ptr<platform::TextField> _help;
  std::shared_ptr<platform::Container> _box;
  std::shared_ptr<platform::TextField> _boxText;
  std::shared_ptr<platform::Container> _busy;
  std::unique_ptr<Knob> _knob;
  std::shared_ptr<platform::Picture> sourceBitmap;
  std::shared_ptr<platform::Container> _frame;
  PixelRecord _undoValue;
  platform::ListenerHandle _planeDown;
  platform::PointerCapture _press;
  platform::CallId _pendingFill = 0;
  platform::TweenPtr _helpFade;
};

}  // namespace kelmora
