#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/display/Geometry.h"

namespace platform {

class DisplayObject;
class PictureCache;

// Premultiplies an unpremultiplied 0xAARRGGBB value: each colour channel becomes
// round(c * a / 255), exactly. Alpha 255 leaves the value as it is; alpha 0 gives 0.
inline uint32_t premultiply(uint32_t argb) {
  const uint32_t a = argb >> 24;
  if (a == 255) return argb;
  if (a == 0) return 0;
  auto mul = [a](uint32_t c) {
    const uint32_t t = c * a + 128;
    return (t + (t >> 8)) >> 8;
  };
  return (a << 24) | (mul((argb >> 16) & 0xFF) << 16) | (mul((argb >> 8) & 0xFF) << 8) |
         mul(argb & 0xFF);
}

// The inverse: each colour channel becomes round(c * 255 / a), clamped to 255 (a stored
// channel above its alpha is not a valid premultiplied value but must not wrap). Alpha 0
// gives 0, alpha 255 leaves the value as it is, so both round trips are exact; in between
// the colour comes back as exactly as its alpha allows.
// unpremultiply() of one channel for hot loops: entry [a * 256 + c] is channel value c
// stored at alpha a, unpremultiplied (64 KiB, built once, the same results).
const uint8_t* unpremultiplyTable();

inline uint32_t unpremultiply(uint32_t p) {
  const uint32_t a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  auto div = [a](uint32_t c) {
    const uint32_t v = (c * 255 + a / 2) / a;
    return v > 255 ? 255u : v;
  };
  return (a << 24) | (div((p >> 16) & 0xFF) << 16) | (div((p >> 8) & 0xFF) << 8) | div(p & 0xFF);
}

// One or more channels of a pixel, as bits.
enum class Channel : uint32_t { Red = 1, Green = 2, Blue = 4, Alpha = 8 };
inline Channel operator|(Channel a, Channel b) {
  return static_cast<Channel>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

// The comparison threshold() makes: (pixel & mask) <op> (threshold & mask).
enum class ThresholdOp { Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };

// A rectangle of 32-bit pixels. Callers read and write unpremultiplied 0xAARRGGBB values;
// the pixels are stored premultiplied in a Cairo image surface (CAIRO_FORMAT_ARGB32, native
// byte order) so that the renderer draws them without conversion. Like any premultiplied
// store, a pixel with low alpha keeps its colour only as exactly as its alpha allows, and a
// fully transparent pixel reads back as 0x00000000.
//
// An opaque buffer (transparent() false) keeps alpha 255 in every pixel: writes force it.
// A translucent value written into it keeps its unpremultiplied colour at full alpha; a
// stored pixel copied into it from a transparent buffer does the same, so a fully
// transparent one arrives as opaque black.
//
// Operations taking rectangles clip them to every buffer involved; a call left with nothing
// to do changes nothing. Each operation that writes pixels calls markModified() once.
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

  // --- single pixels (positions outside the buffer read 0 and ignore writes) -------------
  uint32_t getPixel32(int x, int y) const;
  void setPixel32(int x, int y, uint32_t argb);
  // The colour without alpha, 0xRRGGBB.
  uint32_t getPixel(int x, int y) const { return getPixel32(x, y) & 0xFFFFFF; }
  // Sets the colour; the pixel becomes opaque.
  void setPixel(int x, int y, uint32_t rgb) { setPixel32(x, y, 0xFF000000u | (rgb & 0xFFFFFFu)); }

  // Row-major unpremultiplied values of `r`, r.width * r.height of them; places outside the
  // buffer read 0.
  std::vector<uint32_t> getPixels(const IntRect& r) const;
  // Writes row-major values into `r`; places outside the buffer are skipped, and when
  // `argb` holds fewer values than `r` the rest of `r` keeps its pixels.
  void setPixels(const IntRect& r, const std::vector<uint32_t>& argb);

  // --- whole-buffer operations ------------------------------------------------------------
  // An exact copy of the stored pixels (same size and transparency), sharing nothing.
  std::shared_ptr<PixelBuffer> clone() const;
  // Same size and the same stored pixels (transparency aside).
  bool equals(const PixelBuffer& o) const;

  void fillRect(const IntRect& r, uint32_t argb);

  // Copies `srcRect` of `src` to `dest`. Plain (no alpha bitmap, no merge) it copies the
  // stored pixels exactly, alpha included. With `mergeAlpha` the source is composited over
  // the destination (source-over). With `alphaBitmap`, each source pixel is first scaled by
  // the alpha of the alpha bitmap's pixel at the matching place, `alphaPoint` being the
  // alpha bitmap's pixel matching srcRect's top-left corner; places the alpha bitmap does
  // not cover are not copied. Without merge the result replaces the destination pixel.
  // `src` (and the alpha bitmap) may be this buffer, with overlapping rectangles.
  void copyPixels(const PixelBuffer& src, const IntRect& srcRect, IntPoint dest,
                  const PixelBuffer* alphaBitmap = nullptr, IntPoint alphaPoint = {},
                  bool mergeAlpha = false);

  // Copies the 8-bit values of channel `from` of `srcRect` into channel(s) `to` at `dest`,
  // on unpremultiplied values (red into alpha turns a white-on-black drawing into a mask).
  // `from` must name exactly one channel, or nothing happens. A destination pixel whose
  // alpha was 0 has no colour left to keep: given alpha, it shows black. An opaque buffer
  // ignores writes to its alpha.
  void copyChannel(const PixelBuffer& src, const IntRect& srcRect, IntPoint dest, Channel from,
                   Channel to);

  // Repaints with `argb` the 4-connected area around (x, y) of pixels whose stored value is
  // exactly that of the seed. A seed outside the buffer does nothing. Runs in time linear in
  // the pixels visited, with its own stack (no recursion), so any area size is safe.
  void floodFill(int x, int y, uint32_t argb);

  // For each pixel of `srcRect` of `src`, tests (pixel & mask) <op> (threshold & mask) on
  // unpremultiplied values as unsigned 32-bit numbers. Where the test holds, the matching
  // pixel at `dest` becomes `color`; where it fails and `copySource`, it takes the source
  // pixel; otherwise it stays. Answers how many pixels passed the test. `src` may be this
  // buffer.
  int threshold(const PixelBuffer& src, const IntRect& srcRect, IntPoint dest, ThresholdOp op,
                uint32_t threshold, uint32_t color, uint32_t mask = 0xFFFFFFFF,
                bool copySource = false);

  // The smallest rectangle holding every pixel whose unpremultiplied value satisfies
  // (pixel & mask) == color (findColor) or != color (not findColor); {0, 0, 0, 0} when
  // no pixel does.
  IntRect getColorBoundsRect(uint32_t mask, uint32_t color, bool findColor = true) const;

  // Applies `ct` to the unpremultiplied pixels of `r` (rounded to nearest, clamped).
  void colorTransform(const IntRect& r, const ColorTransform& ct);

  // Draws `source` (a display object, its own transform ignored, or a buffer) into this
  // buffer through `matrix`, with an optional colour transform and clip rectangle (in this
  // buffer's pixels), smoothing pictures when `smoothing`. Implemented by the renderer.
  //
  // `copies` (a stage's pictureCopies()) lends the copies a renderer keeps of scaled and
  // turned pictures: a picture that lands on this buffer exactly as it lands on the stage,
  // but for a shift by whole pixels, is drawn from its copy, as the stage's frame draws it,
  // instead of being scaled or turned again; a missing one is made there and then, for the
  // stage's next frames too.
  void draw(const DisplayObject& source, const Matrix& matrix = {},
            const ColorTransform* colorTransform = nullptr,
            const std::optional<Rect>& clip = std::nullopt, bool smoothing = false,
            PictureCache* copies = nullptr);
  void draw(const PixelBuffer& source, const Matrix& matrix = {},
            const ColorTransform* colorTransform = nullptr,
            const std::optional<Rect>& clip = std::nullopt, bool smoothing = false);

 private:
  // The stored value a write of `argb` leaves: premultiplied, opaque when the buffer is.
  uint32_t storedValue(uint32_t argb) const;
  uint32_t* row(int y) { return data() + static_cast<size_t>(y) * _rowPixels; }
  const uint32_t* row(int y) const { return data() + static_cast<size_t>(y) * _rowPixels; }
  // Finishes Cairo's pending work on the surface before its pixels are touched directly.
  void flush() const;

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
