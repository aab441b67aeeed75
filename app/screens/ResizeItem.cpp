/*
 * Shrinks the active layer's picture through two handles, each of whose positions becomes a ratio
 * taken off full scale. A drag runs from the handle's callback to a new ratio and then through
 * apply() to the layer. Opening on a layer and follow() run the other way, from the layer's scale
 * to the ratios and the handles. A single undo record is held, so each new press replaces the
 * state that undo returns to.
 */
#include "app/screens/ResizeItem.h"

#include <utility>

#include "app/apputils/Assets.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "app/objects/Layer.h"

namespace kelmora {

namespace {
// Whole pixels between the lock and each track (not scaled).
constexpr double kLockGap = 5;
// Added to a track's length when a handle's place is read (not scaled): the far end of a
// track is a little short of ratio 1, so a piece never shrinks to nothing.
constexpr double kReadMargin = 20;
}  // namespace

ResizeItem::ResizeItem(LayerSource activeLayer, double appWidth, double appHeight)
    : _activeLayer(std::move(activeLayer)) {
  setVisible(false);
  _lockedButton = std::make_shared<UIButton>(Assets::getTexture("LOCKED_BUTTON_UP"),
                                             Assets::getTexture("LOCKED_BUTTON_DOWN"),
                                             Assets::getTexture("LOCKED_BUTTON_DOWN"));
  _lockedButton->setName("lockedButton");
  _lockedButton->access().description = "Keep proportions";
  _lockedButton->toggle = true;
  const double lockW = _lockedButton->width(), lockH = _lockedButton->height();
  _lockedButton->setPosition(0, appHeight - lockH);
  addChild(_lockedButton);
  // The locked flag starts as true, so the button has to start activated for the two to agree.
  _lockedButton->activate();

  auto hor = std::make_shared<UIButton>(Assets::getTexture("DRAGERH_BUTTON_UP"),
                                        Assets::getTexture("DRAGERH_BUTTON_DOWN"));
  hor->setName("dragerHor");
  hor->access().description = "Width";
  const double horW = hor->width(), horH = hor->height();
  // The track is what the width leaves after the lock, the gap and the handle's own face: with a
  // width of 640, a lock of 80 and a handle of 60 it is 640 - 145 = 495.
  horSlide = appWidth - (horW + lockW + kLockGap);
  _hor = std::make_unique<Knob>(hor, platform::Point{lockW + kLockGap, appHeight - horH}, horSlide,
                                false, *this);

  auto vert = std::make_shared<UIButton>(Assets::getTexture("DRAGERV_BUTTON_UP"),
                                         Assets::getTexture("DRAGERV_BUTTON_DOWN"));
  vert->setName("dragerVert");
  vert->access().description = "Height";
  const double vertH = vert->height();
  vertSlide = appHeight - (vertH + lockH + kLockGap);
  _vert = std::make_unique<Knob>(vert, platform::Point{0, appHeight - lockH - kLockGap - vertH},
                                 vertSlide, true, *this);

  _hor->onPress = [this] { pressRecord(); };
  _hor->onMove = [this] { onHorMove(); };
  _vert->onPress = [this] { pressRecord(); };
  _vert->onMove = [this] { onVertMove(); };
  _lockTap = _lockedButton->addEventListener<TapEvent>(TapEvent::TAP, [this](TapEvent&) {
    // The button has toggled itself by now.
    locked = _lockedButton->status == UIButton::ACTIV;
  });
}

ResizeItem::~ResizeItem() = default;

void ResizeItem::resizeLayer(Layer& layer, double x, double y) {
  if (!layer.bitmap()) return;
  layer.bitmap()->setScaleX(1 - x);
  layer.bitmap()->setScaleY(1 - y);
  layer.centreBitmap();
}

bool ResizeItem::openOn(const std::shared_ptr<Layer>& layer) {
  // With no layer the panel still opens, but the ratios, the handles and the undo record stay as
  // they were.
  if (layer) {
    const auto& bitmap = layer->bitmap();
    ratioH = bitmap ? 1 - bitmap->scaleX() : 0;
    ratioV = bitmap ? 1 - bitmap->scaleY() : 0;
    placeHandles();
    takeRecord();
  }
  setVisible(true);
  return true;
}

void ResizeItem::close() {
  setVisible(false);
}

void ResizeItem::forgetUndo() {
  _undoValue.reset();
}

void ResizeItem::undo() {
  if (!_undoValue) return;
  // The ratios come from the record and not from the handles: with a track of 480, ratio 0.5
  // places the handle at 240, which would read back as 240 / 500 = 0.48. The record is kept, so a
  // second undo gives the same result.
  ratioH = _undoValue->ratioH;
  ratioV = _undoValue->ratioV;
  placeHandles();
  apply();
}

void ResizeItem::placeHandles() {
  _hor->setLeft(ratioH * horSlide);
  _vert->setLeft(ratioV * vertSlide);
}

void ResizeItem::follow(const Layer& layer) {
  const auto& bitmap = layer.bitmap();
  ratioH = bitmap ? 1 - bitmap->scaleX() : 0;
  ratioV = bitmap ? 1 - bitmap->scaleY() : 0;
  placeHandles();
}

double ResizeItem::smallestScaleX() const {
  // This is the ratio onHorMove() reads at the track's far end, taken from 1: a track of 480 gives
  // 1 - 480 / 500 = 0.04.
  return 1 - horSlide / (horSlide + kReadMargin);
}

double ResizeItem::smallestScaleY() const {
  return 1 - vertSlide / (vertSlide + kReadMargin);
}

void ResizeItem::pressRecord() {
  takeRecord();
  if (onRecord) onRecord();
}

void ResizeItem::takeRecord() {
  _undoValue = Record{ratioH, ratioV};
}

void ResizeItem::onHorMove() {
  ratioH = horX() / (horSlide + kReadMargin);
  if (locked) {
    ratioV = ratioH;
    _vert->setLeft(ratioV * vertSlide);
  }
  apply();
}

void ResizeItem::onVertMove() {
  // vertY() is 0 or negative along the track, so the negative divisor makes the ratio positive.
  ratioV = vertY() / -(vertSlide + kReadMargin);
  if (locked) {
    ratioH = ratioV;
    _hor->setLeft(ratioH * horSlide);
  }
  apply();
}

void ResizeItem::apply() {
  // The layer is asked for at every call, so a drag follows a change of active layer; an empty
  // source or a null answer changes nothing.
  if (Layer* layer = _activeLayer ? _activeLayer() : nullptr) resizeLayer(*layer, ratioH, ratioV);
}

}  // namespace kelmora
