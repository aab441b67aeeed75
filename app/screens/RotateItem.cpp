/*
 * Links a knob on a centred track to the rotation of the active item. Opening reads the image's
 * angle into ratioH and places the knob; a drag reads the knob into ratioH and applies it through
 * Tryon.
 */
#include "app/screens/RotateItem.h"

#include "app/Main.h"
#include "app/apputils/Assets.h"
#include "app/mobile/ui/UIButton.h"
#include "app/screens/Tryon.h"

namespace kelmora {

namespace {
constexpr double kFullTurn = 360;
}  // namespace

RotateItem::RotateItem(Main& main, double appWidth, double appHeight) : _main(main) {
  setVisible(false);
  // The knob's track spans the view's width (the panel's) less the face, along the bottom
  // edge; its middle is the panel's middle.
  (void)appWidth;
  const double faceH = Assets::getTexture("DRAGERH_BUTTON_UP")->height();
  _knob = std::make_unique<Knob>("dragerRot", appHeight - faceH, false, *this);
  // Must be set before placeHandle(0), which uses it to find the middle of the track.
  horSlide = _knob->length();
  _knob->onPress = [this] { _undoValue = Record{ratioH}; };
  _knob->onMove = [this] { onMove(); };
  placeHandle(0);
}

RotateItem::~RotateItem() = default;

void RotateItem::showRotate() {
  const platform::Container* image = _main.tryon->getActivImage();
  ratioH = image ? image->rotation() / kFullTurn : 0;
  placeHandle(ratioH);
  _undoValue = Record{ratioH};
  setVisible(true);
}

void RotateItem::hideRotate() {
  setVisible(false);
}

void RotateItem::undoAction() {
  if (!_undoValue) return;
  placeHandle(_undoValue->ratioH);
  readHandle();
  _main.tryon->rotateActivItem(ratioH);
}

void RotateItem::reset() {
  // Before the panel has first been opened there is no record, and the active item is left as it
  // is.
  if (!_undoValue) return;
  _undoValue->ratioH = 0;
  placeHandle(0);
  ratioH = 0;
  _main.tryon->rotateActivItem(0);
}

void RotateItem::placeHandle(double ratio) {
  // With horSlide 200, ratio 0.25 gives 150 from the left end; handleX() is then 50, which reads
  // back as 0.25.
  _knob->setLeft(ratio * horSlide + horSlide / 2);
}

void RotateItem::readHandle() {
  // A track without length would divide by zero, so it counts as no rotation.
  ratioH = horSlide > 0 ? handleX() / horSlide : 0;
}

void RotateItem::onMove() {
  readHandle();
  _main.tryon->rotateActivItem(ratioH);
}

}  // namespace kelmora
