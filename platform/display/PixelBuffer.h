#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>

#include "platform/display/Geometry.h"

namespace platform {

// A rectangle of 32-bit pixels. Callers read and write unpremultiplied 0xAARRGGBB values;
// the pixels are stored premultiplied in a Cairo image surface (CAIRO_FORMAT_ARGB32, native
// byte order) so that the renderer draws them without conversion. Like any premultiplied
// store, a pixel with low alpha keeps its colour only as exactly as its alpha allows, and a
// fully transparent pixel reads back as 0x00000000.
//
// An opaque buffer (transparent() false) keeps alpha 255 in every pixel: writes force it.
//
// Buffers are shared: pictures hold them by std::shared_ptr and show the same pixels.
class PixelBuffer {
 public:
  PixelBuffer(int width, int height, bool transparent = true, uint32_t fillArgb = 0xFFFFFFFF);
  ~PixelBuffer();
  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;

  static std::shared_ptr<PixelBuffer> create(int width, int height, bool transparent = true,
                                             uint32_t fillArgb = 0xFFFFFFFF) {
    return std::make_shared<PixelBuffer>(width, height, transparent, fillArgb);
  }

  int width() const { return _width; }
  int height() const { return _height; }
  bool transparent() const { return _transparent; }
  IntRect rect() const { return {0, 0, _width, _height}; }

  // The storage, for the renderer and for pixel loops that work on premultiplied data.
  // After writing through it, call markModified().
  cairo_surface_t* surface() const { return _surface; }
  uint32_t* data();
  const uint32_t* data() const;
  // Pixels per row (the stride in 32-bit units).
  int rowPixels() const { return _rowPixels; }

  // Bumps the version (caches of the renderer key on it) and, unless locked, tells the
  // stages that something visible may have changed.
  void markModified();
  uint64_t version() const { return _version; }

  // While locked, changes bump the version but do not ask for a redraw; unlock() asks once
  // when anything changed. Locks nest.
  void lock();
  void unlock();

 private:
  int _width;
  int _height;
  bool _transparent;
  int _rowPixels = 0;
  cairo_surface_t* _surface = nullptr;
  uint64_t _version = 1;
  int _locks = 0;
  bool _changedWhileLocked = false;
};

using PixelBufferPtr = std::shared_ptr<PixelBuffer>;

}  // namespace platform
