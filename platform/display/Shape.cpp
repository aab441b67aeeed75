/*
 * Answers bounds, hit tests and painting from one vector drawing, in the object's local
 * coordinates.
 */
#include "platform/display/Shape.h"

namespace platform {

Rect Shape::localBounds() const {
  return _graphics.bounds();
}

bool Shape::coversPoint(Point local) const {
  return _graphics.hitFill(local);
}

void Shape::paint(RenderContext& rc) const {
  _graphics.paint(rc);
}

}  // namespace platform
