#include "platform/display/PixelBuffer.h"

#include <algorithm>

#include "platform/display/Changes.h"

namespace platform {

PixelBuffer::PixelBuffer(int width, int height, bool transparent, uint32_t fillArgb)
    : _width(std::max(0, width)), _height(std::max(0, height)), _transparent(transparent) {
  _surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, _width, _height);
  _rowPixels = cairo_image_surface_get_stride(_surface) / 4;
  if (!transparent) fillArgb |= 0xFF000000u;
  const uint32_t a = fillArgb >> 24;
  auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
  const uint32_t premul = (a << 24) | (pm((fillArgb >> 16) & 0xFF) << 16) |
                          (pm((fillArgb >> 8) & 0xFF) << 8) | pm(fillArgb & 0xFF);
  cairo_surface_flush(_surface);
  uint32_t* px = data();
  if (px)
    for (int y = 0; y < _height; ++y) std::fill_n(px + static_cast<size_t>(y) * _rowPixels, _width, premul);
  cairo_surface_mark_dirty(_surface);
}

PixelBuffer::~PixelBuffer() { cairo_surface_destroy(_surface); }

uint32_t* PixelBuffer::data() {
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(_surface));
}

const uint32_t* PixelBuffer::data() const {
  return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(_surface));
}

void PixelBuffer::markModified() {
  ++_version;
  cairo_surface_mark_dirty(_surface);
  if (_locks > 0)
    _changedWhileLocked = true;
  else
    markDisplayChanged();
}

void PixelBuffer::lock() { ++_locks; }

void PixelBuffer::unlock() {
  if (_locks == 0) return;
  if (--_locks == 0 && _changedWhileLocked) {
    _changedWhileLocked = false;
    markDisplayChanged();
  }
}

}  // namespace platform
