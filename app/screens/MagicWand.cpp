/*
 * Lets the user remove a colour from a layer's picture by pressing on it, with a slider that sets
 * how far the colour may differ. openOn() must accept a layer first: it keeps the bitmap and
 * listens for touches on an invisible full-view plane. A touch records the pixels for undo, and
 * its release shows a busy overlay and schedules the flood fill, which runs on a timer. The fill
 * edits the layer's own pixel buffer, then puts the plane back.
 */
#include "app/screens/MagicWand.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/apputils/Assets.h"
#include "app/apputils/BMPFunctions.h"
#include "app/apputils/Device.h"
#include "app/apputils/Layout.h"
#include "app/apputils/ToolHelp.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "app/objects/Layer.h"

namespace kelmora {

namespace {
constexpr const char* kHelp = "Press with finger on the color you want to remove.";
constexpr const char* kBusyText = "Removing Selected Color";
constexpr const char* kThresholdCaption = "Color Threshold: ";
constexpr double kFirstHandleRatio = 0.1;
constexpr double kHelpDelaySeconds = 1;
constexpr double kBoxAlpha = 0.8;
// Reference pixels.
constexpr double kBoxTextSize = 30;
constexpr double kBoxPadX = 24;
constexpr double kBoxPadY = 10;
constexpr double kBoxGap = 12;
constexpr double kBusyTextSize = 41;
}  // namespace

MagicWand::MagicWand(platform::Stage& stage, double appWidth, double appHeight) : _stage(stage) {
  setVisible(false);
  _plane = platform::Shape::create();
  _plane->setName("wandPlane");
  _plane->graphics().beginFill(0, 0);
  _plane->graphics().drawRect(0, 0, Device::viewWidth(), Device::viewHeight());
  _plane->graphics().endFill();
  addChild(_plane);
  _help = makeToolHelp("wandHelp", kHelp, appWidth);
  addChild(_help);

  const double faceH = Assets::getTexture("DRAGERH_BUTTON_UP")->height();
  const double trackY = appHeight - faceH;
  _knob = std::make_unique<Knob>("wandThreshold", trackY, false, *this);
  _knob->button()->access().description = "Magic eraser threshold";
  // The ratio is read back from the knob after placing it, so ratioH matches where the handle
  // really is.
  _knob->setLeft(_knob->length() * kFirstHandleRatio);
  ratioH = _knob->ratio();
  _knob->onPress = [this] {
    showThreshold();
    _box->setVisible(true);
  };
  _knob->onMove = [this] {
    ratioH = _knob->ratio();
    // The product is cut to a whole number, not rounded: 12.9 gives 12. The clamp keeps the result
    // in range even for a ratio outside 0 to 1.
    threshold = std::clamp(static_cast<int>(ratioH * kMaxThreshold), 0, kMaxThreshold);
    showThreshold();
  };
  _knob->onRelease = [this] { _box->setVisible(false); };
  buildThresholdBox(appWidth, trackY);
  buildBusyOverlay();
}

MagicWand::~MagicWand() {
  // The waiting fill's callback holds this object's pointer, so it must not outlive it.
  cancelFill();
  if (_helpFade) _helpFade->kill();
}

void MagicWand::buildThresholdBox(double appWidth, double trackY) {
  _box = std::make_shared<platform::Container>();
  _box->setName("wandThresholdBox");
  _box->setTakesTouches(false);
  const platform::TextFormat f =
      textFormat(scaled(kBoxTextSize), art::colour::kText, platform::TextAlign::Center);
  _boxText = makeLabel("wandThreshold_tf", f);
  const double textH = std::ceil(lineBoxHeight(f));
  // Wide enough for the widest reading.
  _boxText->setSize(appWidth, textH);
  // The largest value is set only to be measured; showThreshold() at the end puts the current one
  // in. The box therefore keeps one width while the slider moves.
  _boxText->setText(std::string(kThresholdCaption) + std::to_string(kMaxThreshold));
  const double boxW = std::min(appWidth, _boxText->textWidth() + 2 * scaled(kBoxPadX));
  const double boxH = textH + 2 * scaled(kBoxPadY);
  const double boxX = std::round((appWidth - boxW) / 2);
  auto back = platform::Shape::create();
  back->graphics().beginFill(art::colour::kWhite, kBoxAlpha);
  back->graphics().drawRoundRect(0, 0, boxW, boxH, boxH / 2);
  back->graphics().endFill();
  _box->addChild(back);
  _boxText->setSize(boxW, textH);
  _boxText->setPosition(0, scaled(kBoxPadY));
  _box->addChild(_boxText);
  // The box sits above the slider track: at a scale of 1, a track at 800 and a box 50 high give
  // 800 - 12 - 50 = 738.
  _box->setPosition(boxX, trackY - scaled(kBoxGap) - boxH);
  _box->setVisible(false);
  addChild(_box);
  showThreshold();
}

void MagicWand::buildBusyOverlay() {
  _busy = std::make_shared<platform::Container>();
  _busy->setName("wandBusy");
  _busy->addChild(fullViewPicture("BACK_TRANS", "wandBusyBack"));
  const platform::TextFormat f =
      textFormat(scaled(kBusyTextSize), art::colour::kWhite, platform::TextAlign::Center);
  auto text = makeLabel("wandBusy_tf", f);
  const double h = std::ceil(lineBoxHeight(f));
  text->setSize(Device::viewWidth(), h);
  text->setText(kBusyText);
  text->setY(std::round((Device::viewHeight() - h) / 2));
  _busy->addChild(text);
  _busy->setVisible(false);
  addChild(_busy);
}

void MagicWand::showThreshold() {
  _boxText->setText(std::string(kThresholdCaption) + std::to_string(threshold));
}

// Answers false and changes nothing when the layer has no pixels to work on.
bool MagicWand::openOn(const std::shared_ptr<Layer>& layer) {
  if (!layer || !layer->bitmap() || !layer->bitmap()->buffer()) return false;
  setVisible(true);
  sourceBitmap = layer->bitmap();
  _frame = layer->image();
  _undoValue.take(sourceBitmap);
  _planeDown = _plane->addEventListener<platform::TouchEvent>(
      platform::TouchEvent::kBegin, [this](platform::TouchEvent&) { onPlaneDown(); });
  return true;
}

void MagicWand::close() {
  setVisible(false);
  _planeDown.reset();
  _press.reset();
  _knob->stopDrag();
  _box->setVisible(false);
  // A removal already under way still finishes on its picture; the plane comes back with it.
}

void MagicWand::forgetUndo() {
  _undoValue = PixelRecord();
}

// There is one record rather than a history: it is taken on opening and again at each accepted
// press, so this goes back to the state before the latest press.
void MagicWand::undo() {
  _undoValue.restore();
}

// Picture coordinates are cut to whole pixels and negatives raised to 0, so (-3.5, 12.7) gives (0,
// 12). There is no upper limit here.
platform::IntPoint MagicWand::seedFor(platform::Point stagePoint) const {
  if (!sourceBitmap) return {};
  const platform::Point p = sourceBitmap->globalToLocal(stagePoint);
  return {std::max(0, static_cast<int>(p.x)), std::max(0, static_cast<int>(p.y))};
}

// A press is ignored while a fill is waiting, so the undo record is not replaced before that fill
// has run.
void MagicWand::onPlaneDown() {
  if (!visible() || !sourceBitmap || _pendingFill) return;
  _undoValue.take(sourceBitmap);
  _press = _stage.capturePointer(
      *_plane, {.release = [this](const platform::TouchEvent& e) { onRelease(e.stage); }});
}

void MagicWand::onRelease(platform::Point stagePoint) {
  _press.reset();
  if (!sourceBitmap) return;
  // Cancels this container's own vertical offset, so that the overlay starts at the top of the
  // parent.
  _busy->setY(-y());
  _busy->setVisible(true);
  _plane->setVisible(false);
  cancelFill();
  // The overlay is drawn before the fill blocks the thread.
  _pendingFill = _stage.clock().delayedCall(kFillDelayMs, [this, stagePoint] {
    // Cleared first, because onPlaneDown() refuses presses for as long as this is set.
    _pendingFill = 0;
    removeColor(stagePoint);
  });
}

void MagicWand::removeColor(platform::Point stagePoint) {
  if (sourceBitmap && sourceBitmap->buffer()) {
    const platform::Point p = sourceBitmap->globalToLocal(stagePoint);
    const platform::PixelBufferPtr& pixels = sourceBitmap->buffer();
    // Read where the finger was: nothing (0) outside the picture.
    const uint32_t rgb =
        pixels->getPixel(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
    const platform::IntPoint seed = seedFor(stagePoint);
    BMPFunctions::floodFill(pixels, static_cast<uint32_t>(seed.x), static_cast<uint32_t>(seed.y),
                            rgb, static_cast<uint32_t>(threshold));
  }
  // Done even when there was nothing to fill, or the overlay would stay up and the plane hidden.
  _plane->setVisible(true);
  _busy->setVisible(false);
  _helpFade = fadeToolHelpOnce(_stage, _help, kHelpDelaySeconds, _helpFade);
}

void MagicWand::cancelFill() {
  if (_pendingFill) _stage.clock().cancel(_pendingFill);
  _pendingFill = 0;
}

}  // namespace kelmora
