#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/io/CodecDetail.h"
#include "platform/media/Exif.h"

namespace platform::codec {

namespace {

// Four pixels at once in the compiler's portable vector type (SSE on x86, NEON on ARM). Its
// lanes are moved with __builtin_shufflevector, which GCC and clang both know.
using Pixels4 = uint32_t __attribute__((vector_size(16)));

inline Pixels4 load4(const uint32_t* p) {
  Pixels4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store4(uint32_t* p, Pixels4 v) {
  std::memcpy(p, &v, sizeof v);
}
inline Pixels4 reversed(Pixels4 v) {
  return __builtin_shufflevector(v, v, 3, 2, 1, 0);
}

// Columns this wide are done together, so that the destination rows written stay in the
// cache while the source rows are read.
constexpr int kTileWidth = 64;

// Quarter turns. Clockwise, the source pixel (x, y) lands at (h - 1 - y, x); counter-
// clockwise at (y, w - 1 - x). Blocks of 4 x 4 are transposed in registers; the edges left
// over go pixel by pixel.
void turnQuarter(const uint32_t* rows, size_t inStride, int w, int h, int y0, int y1, uint32_t* out,
                 size_t outStride, bool clockwise) {
  auto at = [&](int x, int y) -> uint32_t& {
    return clockwise ? out[static_cast<size_t>(x) * outStride + (h - 1 - y)]
                     : out[static_cast<size_t>(w - 1 - x) * outStride + y];
  };
  auto row = [&](int y) { return rows + static_cast<size_t>(y - y0) * inStride; };
  const int w4 = w & ~3;
  const int y4 = y0 + ((y1 - y0) & ~3);
  for (int tx = 0; tx < w4; tx += kTileWidth) {
    const int xEnd = std::min(w4, tx + kTileWidth);
    for (int y = y0; y < y4; y += 4) {
      const uint32_t* r = row(y);
      for (int x = tx; x < xEnd; x += 4) {
        // Rows a..d of the block; clockwise they are taken bottom first.
        Pixels4 a = load4(r + x), b = load4(r + inStride + x), c = load4(r + 2 * inStride + x),
                d = load4(r + 3 * inStride + x);
        if (clockwise) std::swap(a, d), std::swap(b, c);
        const Pixels4 t0 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
        const Pixels4 t1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
        const Pixels4 t2 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
        const Pixels4 t3 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
        const Pixels4 columns[4] = {__builtin_shufflevector(t0, t2, 0, 1, 4, 5),
                                    __builtin_shufflevector(t0, t2, 2, 3, 6, 7),
                                    __builtin_shufflevector(t1, t3, 0, 1, 4, 5),
                                    __builtin_shufflevector(t1, t3, 2, 3, 6, 7)};
        // Column i of the block becomes a run of four in one destination row.
        for (int i = 0; i < 4; ++i)
          store4(clockwise ? &at(x + i, y + 3) : &at(x + i, y), columns[i]);
      }
    }
  }
  for (int y = y0; y < y1; ++y) {
    const uint32_t* r = row(y);
    for (int x = (y < y4 ? w4 : 0); x < w; ++x) at(x, y) = r[x];
  }
}

void turnHalf(const uint32_t* rows, size_t inStride, int w, int h, int y0, int y1, uint32_t* out,
              size_t outStride) {
  for (int y = y0; y < y1; ++y) {
    const uint32_t* r = rows + static_cast<size_t>(y - y0) * inStride;
    uint32_t* o = out + static_cast<size_t>(h - 1 - y) * outStride;
    int x = 0;
    for (; x + 4 <= w; x += 4) store4(o + (w - 4 - x), reversed(load4(r + x)));
    for (; x < w; ++x) o[w - 1 - x] = r[x];
  }
}

}  // namespace

bool turnsPicture(int orientation) {
  return orientation == exif::kRotated180 || orientation == exif::kRotated90Clockwise ||
         orientation == exif::kRotated90CounterClockwise;
}

void turnRows(const uint32_t* rows, size_t rowStride, int width, int height, int y0, int y1,
              uint32_t* out, size_t outStride, int orientation) {
  if (orientation == exif::kRotated180)
    turnHalf(rows, rowStride, width, height, y0, y1, out, outStride);
  else if (orientation == exif::kRotated90Clockwise)
    turnQuarter(rows, rowStride, width, height, y0, y1, out, outStride, true);
  else if (orientation == exif::kRotated90CounterClockwise)
    turnQuarter(rows, rowStride, width, height, y0, y1, out, outStride, false);
}

}  // namespace platform::codec
