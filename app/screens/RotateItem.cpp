/*
 * Turns the active layer by the place of one handle, whose track's middle stands for no rotation.
 * Moves and undo share one path: the ratio is read from the handle, then applied to the layer.
 * Opening and follow() instead derive the ratio from the layer's rotation and only place the
 * handle.
 */
#include "app/screens/RotateItem.h"

#include <utility>

#include "app/apputils/Assets.h"
#include "app/mobile/ui/UIButton.h"
#include "app/objects/Layer.h"

namespace kelmora {

namespace {
constexpr double kFullTurn = 360;
}  // namespace

RotateItem::RotateItem(LayerSource activeLayer, double appWidth, double appHeight)
    : _activeLayer(std::move(activeLayer)) {
  setVisible(false);
  // The knob's track spans the view's width (the panel's) less the face, along the bottom
  // edge; its middle is the panel's middle.
  (void)appWidth;
  const double faceH = Assets::getTexture("DRAGERH_BUTTON_UP")->height();
  _knob = std::make_unique<Knob>("dragerRot", appHeight - faceH, false, *this);
  _knob->button()->access().description = "Turn";
  // The track's length must be known before placeHandle() is called, since the middle is computed
  // from it.
  horSlide = _knob->length();
  _knob->onPress = [this] {
    _undoValue = Record{ratioH};
    if (onRecord) onRecord();
  };
  _knob->onMove = [this] { onMove(); };
  placeHandle(0);
}

RotateItem::~RotateItem() = default;

void RotateItem::turnLayer(Layer& layer, double ratio) {
  if (layer.image()) layer.image()->setRotation(kFullTurn * ratio);
}

bool RotateItem::openOn(const std::shared_ptr<Layer>& layer) {
  const platform::Container* image = layer ? layer->image().get() : nullptr;
  // With no layer the ratio is 0, and a record of 0 is still taken below.
  ratioH = image ? image->rotation() / kFullTurn : 0;
  placeHandle(ratioH);
  _undoValue = Record{ratioH};
  setVisible(true);
  return true;
}

void RotateItem::follow(const Layer& layer) {
  const platform::Container* image = layer.image().get();
  ratioH = image ? image->rotation() / kFullTurn : 0;
  placeHandle(ratioH);
}

void RotateItem::close() {
  setVisible(false);
}

void RotateItem::forgetUndo() {
  _undoValue.reset();
}

void RotateItem::undo() {
  if (!_undoValue) return;
  placeHandle(_undoValue->ratioH);
  readHandle();
  apply();
}

void RotateItem::apply() {
  if (Layer* layer = _activeLayer ? _activeLayer() : nullptr) turnLayer(*layer, ratioH);
}

void RotateItem::reset() {
  if (!_undoValue) return;
  // The record is cleared to 0 as well, so a later undo can't bring the old angle back. Without a
  // record, reset() leaves the layer as it is.
  _undoValue->ratioH = 0;
  placeHandle(0);
  ratioH = 0;
  apply();
}

void RotateItem::placeHandle(double ratio) {
  // The ratio is measured from the middle, the knob from its left end: on a track of 400, ratio
  // 0.25 gives 100 + 200 = 300, which handleX() turns back into 100.
  _knob->setLeft(ratio * horSlide + horSlide / 2);
}

void RotateItem::readHandle() {
  // A track without length gives ratio 0 and avoids a division by zero.
  ratioH = horSlide > 0 ? handleX() / horSlide : 0;
}

void RotateItem::onMove() {
  readHandle();
  apply();
}

}  // namespace kelmora
