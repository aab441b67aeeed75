/*
 * Erases round spots along a captured drag. begin() stores the owner's handlers and captures the
 * pointer, each move asks them for the pixels and the centre, and release or loss runs end().
 */
#include "app/apputils/BrushStroke.h"

#include <utility>

#include "app/apputils/BMPFunctions.h"

namespace kelmora {

void BrushStroke::setDiameter(int diameter) {
  _diameter = diameter;
  if (diameter >= 1) _mask = BMPFunctions::brushMask(diameter);
}

void BrushStroke::eraseAt(platform::PixelBuffer& pixels, platform::Point centre) const {
  if (_diameter < 1 || !_mask || _mask->width() != _diameter) return;
  BMPFunctions::eraseDisc(pixels, *_mask, centre);
}

void BrushStroke::begin(platform::Stage& stage, platform::DisplayObject& surface,
                        Handlers handlers) {
  // Closes a stroke under way while its own handlers are still stored, so its `ended` runs before
  // they are replaced.
  end();
  _handlers = std::move(handlers);
  _stroking = true;
  _capture =
      stage.capturePointer(surface, {.move = [this](const platform::TouchEvent& e) { move(e); },
                                     .release = [this](const platform::TouchEvent&) { end(); },
                                     .lost = [this] { end(); }});
}

void BrushStroke::move(const platform::TouchEvent& e) {
  if (!_stroking) return;
  platform::PixelBuffer* pixels = _handlers.pixels ? _handlers.pixels() : nullptr;
  if (!pixels) return;
  if (_handlers.centre) eraseAt(*pixels, _handlers.centre(e.stage));
  if (_handlers.moved) _handlers.moved(e.stage);
}

void BrushStroke::end() {
  _capture.reset();
  if (!_stroking) return;
  // Cleared before the call, so an `ended` that calls end() again returns above instead of
  // recursing.
  _stroking = false;
  if (_handlers.ended) _handlers.ended();
}

}  // namespace kelmora
