/*
 * Erases parts of the active piece with a round brush and shows a guide circle where the brush
 * works. A touch on the plane records the pixels for undo and starts a BrushStroke, which asks
 * back through callbacks for the pixels, the disc's centre and the guide's movement. The size
 * handle only resizes the guide while it is dragged; the brush takes its diameter from the guide's
 * width on release. The guide is therefore the source of the brush size, and must exist before
 * setEraseToolShape can work.
 */
#include "app/screens/EraseItem.h"

#include <cmath>

#include "app/apputils/Assets.h"
#include "app/apputils/Device.h"
#include "app/apputils/ToolHelp.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "app/objects/Layer.h"

namespace kelmora {

namespace {
constexpr const char* kHelp =
    "Select eraser size with slider and use finger to erase part of the image.";
// Reference pixels, multiplied by the screen factor and rounded.
constexpr double kToolSize = 50;
constexpr double kLiftAboveFinger = 150;
constexpr double kRestAboveBottom = 100;
constexpr double kSizingAboveBottom = 400;
constexpr double kGuideLine = 2;
constexpr double kGuideFillAlpha = 0.2;
}  // namespace

EraseItem::EraseItem(double appWidth, double appHeight)
    : toolsize(static_cast<unsigned>(std::lround(kToolSize * Device::screenFactor()))),
      _lift(std::round(kLiftAboveFinger * Device::screenFactor())) {
  setVisible(false);
  // Invisible but filled: it takes the touches on the canvas below while the panel is open.
  _plane = platform::Shape::create();
  _plane->setName("erasePlane");
  _plane->graphics().beginFill(0, 0);
  _plane->graphics().drawRect(0, 0, Device::viewWidth(), Device::viewHeight());
  _plane->graphics().endFill();
  addChild(_plane);
  _help = makeToolHelp("eraseHelp", kHelp, appWidth);
  addChild(_help);

  const double faceH = Assets::getTexture("DRAGERH_BUTTON_UP")->height();
  _knob = std::make_unique<Knob>("eraseSize", appHeight - faceH, false, *this);
  _knob->button()->access().description = "Eraser size";
  // Half the track matches the initial ratioH of 0.5, at which onSizeMove gives a side equal to
  // toolsize.
  _knob->setLeft(_knob->length() / 2);
  _knob->onPress = [this] {
    // A stroke still under way ends before the size changes.
    endStroke();
    if (_guide) _guide->setVisible(true);
  };
  _knob->onMove = [this] { onSizeMove(); };
  _knob->onRelease = [this] { onSizeRelease(); };
}

EraseItem::~EraseItem() {
  if (_helpFade) _helpFade->kill();
}

bool EraseItem::openOn(const std::shared_ptr<Layer>& layer) {
  if (!layer || !layer->bitmap() || !layer->bitmap()->buffer()) return false;
  endStroke();
  setVisible(true);
  pngBitmap = layer->bitmap();
  pngBitmap->setSmoothing(true);
  _frame = layer->image();
  _active = true;
  _undoValue.take(pngBitmap);
  // The order matters: setEraseToolShape reads the width of the guide built here.
  buildGuide();
  setEraseToolShape();
  if (onOpen) onOpen();
  _planeDown = _plane->addEventListener<platform::TouchEvent>(
      platform::TouchEvent::kBegin, [this](platform::TouchEvent&) { onPlaneDown(); });
  return true;
}

void EraseItem::close() {
  if (!_active && !visible()) return;
  // The stroke has to end before pngBitmap is released, because strokeCentre and moveGuide use it
  // without a null test.
  endStroke();
  _knob->stopDrag();
  setVisible(false);
  _active = false;
  _planeDown.reset();
  if (_guide) removeChild(_guide.get());
  _guide.reset();
  pngBitmap.reset();
  _frame.reset();
}

void EraseItem::forgetUndo() {
  _undoValue = PixelRecord();
}

void EraseItem::undo() {
  // Does not look at _active, so the record can also be restored after the panel has closed.
  _undoValue.restore();
}

void EraseItem::buildGuide() {
  if (_guide) removeChild(_guide.get());
  _guide = platform::Shape::create();
  _guide->setName("eraseGuide");
  _guide->setTakesTouches(false);
  // With toolsize 50 the radius is 25 and the centre lies at 26, so the outline spans 0 to 52 and
  // the first brush diameter is 52.
  const double r = toolsize / 2.0;
  platform::Graphics& g = _guide->graphics();
  g.lineStyle(kGuideLine, art::colour::kAccent);
  g.beginFill(art::colour::kAccent, kGuideFillAlpha);
  // The outline's outer half reaches the origin: the guide's position is its top-left corner.
  g.drawCircle(r + kGuideLine / 2, r + kGuideLine / 2, r);
  g.endFill();
  _guide->setVisible(false);
  // Above the plane, below the help and the handle.
  addChildAt(_guide, 1);
  parkGuide();
}

void EraseItem::parkGuide() {
  if (!_guide) return;
  _guide->setPosition(std::round(Device::viewWidth() / 2.0),
                      Device::viewHeight() - std::round(kRestAboveBottom * Device::screenFactor()));
}

void EraseItem::setEraseToolShape() {
  if (!_guide) return;
  _diameter = _guide->width();
  // Truncated to whole pixels: a width of 52.7 gives a diameter of 52 and an offset of 26. Below 1
  // the old tooloffset stays.
  const int d = static_cast<int>(_diameter);
  _brush.setDiameter(d);
  if (d < 1) return;
  tooloffset = static_cast<unsigned>(d / 2);
}

void EraseItem::onPlaneDown() {
  if (!visible() || !pngBitmap) return;
  _knob->stopDrag();
  // Taken before the stroke begins, so one undo takes back the whole stroke.
  _undoValue.take(pngBitmap);
  if (_guide) _guide->setVisible(true);
  platform::Stage* s = stage();
  if (!s) return;
  _brush.begin(
      *s, *_plane,
      {.pixels = [this] { return _active && pngBitmap ? pngBitmap->buffer().get() : nullptr; },
       .centre = [this](platform::Point p) { return strokeCentre(p); },
       .moved = [this](platform::Point p) { moveGuide(p); },
       .ended = [this] { strokeEnded(); }});
}

platform::Point EraseItem::strokeCentre(platform::Point stagePoint) const {
  const int side = _brush.diameter();
  const platform::Point p = pngBitmap->globalToLocal(stagePoint);
  // The square's corner in whole picture pixels; the brush's own centre lies d / 2 (the
  // mask's half, truncated) inside it.
  const int left = static_cast<int>(std::floor(p.x)) - static_cast<int>(tooloffset);
  // The lift is counted in picture pixels. With a lift of 150, an offset of 26 and a diameter of
  // 52, a finger at (100.6, 300.2) gives left 74 and top 150, so the centre is (100, 176).
  const int top = static_cast<int>(std::floor(p.y - _lift));
  return {static_cast<double>(left + side / 2), static_cast<double>(top + side / 2)};
}

void EraseItem::moveGuide(platform::Point stagePoint) {
  if (!_guide) return;
  const platform::Point f = globalToLocal(stagePoint);
  // The guide moves in view units, so the lift is multiplied by the picture's scale: 150 becomes
  // 75 for a piece shown at 0.5.
  _guide->setPosition(f.x - _diameter / 2, f.y - _lift * pngBitmap->scaleY());
}

void EraseItem::endStroke() {
  _brush.end();
}

void EraseItem::strokeEnded() {
  if (_guide) _guide->setVisible(false);
  parkGuide();
  // No delay here: the help starts to fade when a stroke ends.
  if (platform::Stage* s = stage()) _helpFade = fadeToolHelpOnce(*s, _help, 0, _helpFade);
}

void EraseItem::onSizeMove() {
  ratioH = _knob->ratio();
  if (!_guide) return;
  // The side runs from 0 to twice toolsize: with toolsize 50, a ratio of 0.75 gives 75.
  const double side = 2.0 * toolsize * ratioH;
  _guide->setWidth(side);
  _guide->setHeight(side);
  _guide->setPosition(
      std::round((Device::viewWidth() - side) / 2),
      Device::viewHeight() - std::round(kSizingAboveBottom * Device::screenFactor()));
  _guide->setVisible(true);
}

void EraseItem::onSizeRelease() {
  if (!_guide) return;
  _guide->setVisible(false);
  // Reads the width the drag left on the guide; parking afterwards changes only its position.
  setEraseToolShape();
  parkGuide();
}

}  // namespace kelmora
