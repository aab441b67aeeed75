/*
 * Shows a shared pixel buffer at its natural size: the setters ask for a redraw only on a real
 * change, and bounds, hit test and painting all read the buffer held at that moment.
 */
#include "platform/display/Picture.h"

#include <utility>

#include "platform/render/RenderContext.h"

namespace platform {

Picture::Picture(PixelBufferPtr buffer, bool smoothing)
    : _buffer(std::move(buffer)), _smoothing(smoothing) {}

void Picture::setBuffer(PixelBufferPtr buffer) {
  // Compares pointers, so edits inside the buffer do not count here.
  if (buffer == _buffer) return;
  _buffer = std::move(buffer);
  changed();
}

void Picture::setSmoothing(bool smoothing) {
  if (smoothing == _smoothing) return;
  _smoothing = smoothing;
  changed();
}

Rect Picture::localBounds() const {
  if (!_buffer) return {};
  return {0, 0, static_cast<double>(_buffer->width()), static_cast<double>(_buffer->height())};
}

bool Picture::coversPoint(Point local) const {
  return localBounds().contains(local);
}

void Picture::paint(RenderContext& rc) const {
  if (_buffer) rc.drawBuffer(*_buffer, _smoothing);
}

}  // namespace platform
