#include "app/apputils/BMPFunctions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/display/Resample.h"
#include "platform/display/Shape.h"
#include "platform/display/SpanFill.h"
#include "platform/io/ImageDecode.h"

namespace kelmora {

using platform::PixelBuffer;
using platform::PixelBufferPtr;

namespace {

constexpr uint32_t kMaxTolerance = 255;

// The sum of the squared differences of the four channels, 0..4 * 255².
inline uint32_t squaredDistance(uint32_t c1, uint32_t c2) {
  uint32_t sum = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int d = static_cast<int>((c1 >> shift) & 0xFF) - static_cast<int>((c2 >> shift) & 0xFF);
    sum += static_cast<uint32_t>(d * d);
  }
  return sum;
}

// A pixel matches when ⌊√S⌋ / 2 <= t, S being its squared distance. ⌊√S⌋ <= 2t + 1 holds
// exactly when S < (2t + 2)², so comparing S with that bound gives the same answer as the
// square root, for every S. At t = 255 the bound exceeds every S: everything matches.
constexpr uint32_t squaredBound(uint32_t tolerance) {
  const uint32_t r = 2 * tolerance + 2;
  return r * r - 1;
}

// The states of one pixel in the fill's mask.
enum : uint8_t { kOther = 0, kMatch = 1, kFilled = 2 };

// The state of one stored (premultiplied) pixel: distances are taken on the unpremultiplied
// value, the one getPixel32 reports.
inline uint8_t matchStored(uint32_t stored, uint32_t target, uint32_t bound) {
  return squaredDistance(platform::unpremultiply(stored), target) <= bound ? kMatch : kOther;
}

// Writes the match state of n stored pixels into `out`.
void matchPixels(const uint32_t* px, int n, uint32_t target, uint32_t bound, uint8_t* out) {
  int i = 0;
#if defined(__SSE2__)
  // Sixteen pixels a round. Red/blue and alpha/green are taken as pairs of 16-bit lanes, so
  // that one multiply-add gives the two squares of a pair summed in 32 bits. Pixels with
  // alpha 255 are their own unpremultiplied value and those with alpha 0 read as 0; a round
  // holding any other alpha (the soft edge of a drawn photo) goes through the scalar path.
  const __m128i lowBytes = _mm_set1_epi32(0x00FF00FF);
  const __m128i targets = _mm_set1_epi32(static_cast<int>(target));
  const __m128i targetRB = _mm_and_si128(targets, lowBytes);
  const __m128i targetAG = _mm_and_si128(_mm_srli_epi32(targets, 8), lowBytes);
  const __m128i limit = _mm_set1_epi32(static_cast<int>(bound + 1));  // at most 2^18
  const __m128i opaque = _mm_set1_epi32(255);
  const __m128i zero = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi8(kMatch);
  for (; i + 16 <= n; i += 16) {
    __m128i u[4];
    for (int k = 0; k < 4; ++k)
      u[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + i + 4 * k));
    const __m128i common = _mm_and_si128(_mm_and_si128(u[0], u[1]), _mm_and_si128(u[2], u[3]));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(common, 24), opaque)) != 0xFFFF) {
      __m128i plain = _mm_set1_epi32(-1);
      for (int k = 0; k < 4; ++k) {
        const __m128i alpha = _mm_srli_epi32(u[k], 24);
        const __m128i clear = _mm_cmpeq_epi32(alpha, zero);
        plain = _mm_and_si128(plain, _mm_or_si128(clear, _mm_cmpeq_epi32(alpha, opaque)));
        u[k] = _mm_andnot_si128(clear, u[k]);
      }
      if (_mm_movemask_epi8(plain) != 0xFFFF) {
        for (int k = 0; k < 16; ++k) out[i + k] = matchStored(px[i + k], target, bound);
        continue;
      }
    }
    auto hits = [&](__m128i p) {
      const __m128i rb = _mm_sub_epi16(_mm_and_si128(p, lowBytes), targetRB);
      const __m128i ag = _mm_sub_epi16(_mm_and_si128(_mm_srli_epi32(p, 8), lowBytes), targetAG);
      const __m128i sum = _mm_add_epi32(_mm_madd_epi16(rb, rb), _mm_madd_epi16(ag, ag));
      return _mm_cmplt_epi32(sum, limit);
    };
    const __m128i low = _mm_packs_epi32(hits(u[0]), hits(u[1]));
    const __m128i high = _mm_packs_epi32(hits(u[2]), hits(u[3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_and_si128(_mm_packs_epi16(low, high), ones));
  }
#endif
  // FIXME: ARM builds take this path for every pixel; a NEON round would match the above.
  for (; i < n; ++i) out[i] = matchStored(px[i], target, bound);
}

// The match state of every pixel of a buffer, computed a whole row at a time when the fill
// first reaches the row: a fill that stays within a few rows never pays for the whole
// picture, and each row is read in memory order (smaller pieces, read in the fill's order,
// were measured slower on photos). The fill turns states into kFilled.
//
// Rows are read from the buffer while the fill writes it. That is safe because the fill
// writes only pixels whose state it has read, so every row it writes into was computed
// from the values before the fill.
class MatchMask {
 public:
  MatchMask(const PixelBuffer& bitmap, uint32_t target, uint32_t bound)
      : _pixels(bitmap.data()),
        _stride(static_cast<size_t>(bitmap.rowPixels())),
        _width(bitmap.width()),
        _target(target),
        _bound(bound),
        _states(std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(bitmap.width()) *
                                                          bitmap.height())),
        _ready(static_cast<size_t>(bitmap.height()), 0) {}

  int width() const { return _width; }

  // The states of row y, computed on first use.
  uint8_t* row(int y) {
    uint8_t* states = _states.get() + static_cast<size_t>(y) * _width;
    if (!_ready[y]) {
      _ready[y] = 1;
      matchPixels(_pixels + static_cast<size_t>(y) * _stride, _width, _target, _bound, states);
    }
    return states;
  }

 private:
  const uint32_t* _pixels;
  size_t _stride;
  int _width;
  uint32_t _target;
  uint32_t _bound;
  std::unique_ptr<uint8_t[]> _states;
  std::vector<uint8_t> _ready;
};

constexpr uint64_t kMatchWord = 0x0101010101010101ull * kMatch;

inline uint64_t load8(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The position, 0..7, of the first (lowest-addressed) non-zero byte of a non-zero word.
inline int firstByte(uint64_t x) {
  if constexpr (std::endian::native == std::endian::little) return std::countr_zero(x) / 8;
  return std::countl_zero(x) / 8;
}
// The position, 0..7, of the last (highest-addressed) non-zero byte of a non-zero word.
inline int lastByte(uint64_t x) {
  if constexpr (std::endian::native == std::endian::little) return 7 - std::countl_zero(x) / 8;
  return 7 - std::countr_zero(x) / 8;
}

#if defined(__SSE2__)
// One bit per state of r[i .. i + 15], set where the state is kMatch.
inline unsigned matchBits16(const uint8_t* r) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(kMatch))));
}
#endif

// The first index in [i, end) whose state is kMatch, or end.
inline int findMatch(const uint8_t* r, int i, int end) {
#if defined(__SSE2__)
  for (; i + 16 <= end; i += 16)
    if (const unsigned bits = matchBits16(r + i)) return i + std::countr_zero(bits);
#endif
  while (i < end && r[i] != kMatch) ++i;
  return i;
}

// The first index in [i, end) whose state is not kMatch, or end.
inline int skipMatches(const uint8_t* r, int i, int end) {
#if defined(__SSE2__)
  for (; i + 16 <= end; i += 16)
    if (const unsigned bits = ~matchBits16(r + i) & 0xFFFFu) return i + std::countr_zero(bits);
#endif
  for (; i + 8 <= end; i += 8)
    if (const uint64_t x = load8(r + i) ^ kMatchWord) return i + firstByte(x);
  while (i < end && r[i] == kMatch) ++i;
  return i;
}

// The smallest index in [begin, i] from which every state up to i is kMatch (r[i] is).
inline int skipMatchesBackward(const uint8_t* r, int i, int begin) {
#if defined(__SSE2__)
  for (; i - 16 >= begin; i -= 16)
    if (const unsigned bits = ~matchBits16(r + i - 16) & 0xFFFFu)
      return i - 16 + (31 - std::countl_zero(bits)) + 1;
#endif
  for (; i - 8 >= begin; i -= 8)
    if (const uint64_t x = load8(r + i - 8) ^ kMatchWord) return i - 8 + lastByte(x) + 1;
  while (i > begin && r[i - 1] == kMatch) --i;
  return i;
}

// n copies of v, four at a time (GCC does not vectorise a plain fill loop at -O2).
inline void fillPixels(uint32_t* p, int n, uint32_t v) {
  using Pixels4 = uint32_t __attribute__((vector_size(16)));
  const Pixels4 four = {v, v, v, v};
  int i = 0;
  for (; i + 4 <= n; i += 4) std::memcpy(p + i, &four, sizeof four);
  for (; i < n; ++i) p[i] = v;
}

// Where the tolerance fill may go: the kMatch states of the mask. Filling a run marks it
// kFilled and writes `stored` into the bitmap's pixels of that run at once.
struct MaskRows {
  MatchMask& mask;
  uint32_t* pixels;
  size_t stride;
  uint32_t stored;

  bool fillable(int y, int x) const { return mask.row(y)[x] == kMatch; }
  int find(int y, int from, int end) const { return findMatch(mask.row(y), from, end); }
  int skip(int y, int from, int end) const { return skipMatches(mask.row(y), from, end); }
  int skipBackward(int y, int x) const { return skipMatchesBackward(mask.row(y), x, 0); }
  void fill(int y, int left, int count) const {
    std::memset(mask.row(y) + left, kFilled, static_cast<size_t>(count));
    fillPixels(pixels + static_cast<size_t>(y) * stride + left, count, stored);
  }
};

}  // namespace

uint32_t BMPFunctions::getColorDifference32(uint32_t c1, uint32_t c2) {
  const auto d = static_cast<uint32_t>(std::sqrt(static_cast<double>(squaredDistance(c1, c2))));
  return d * 255 / 510;
}

PixelBufferPtr BMPFunctions::floodFill(const PixelBufferPtr& bitmap, uint32_t x, uint32_t y,
                                       uint32_t color, uint32_t tolerance) {
  if (!bitmap || bitmap->width() <= 0 || bitmap->height() <= 0 || !bitmap->data()) return bitmap;
  PixelBuffer& b = *bitmap;
  const int seedX = static_cast<int>(std::min<uint32_t>(x, static_cast<uint32_t>(b.width() - 1)));
  const int seedY = static_cast<int>(std::min<uint32_t>(y, static_cast<uint32_t>(b.height() - 1)));
  const uint32_t bound = squaredBound(std::min(tolerance, kMaxTolerance));
  const uint32_t target = b.getPixel32(seedX, seedY);
  // What setPixel32(color) would store: premultiplied, or forced opaque in an opaque buffer.
  const uint32_t stored = b.transparent() ? platform::premultiply(color) : color | 0xFF000000u;

  cairo_surface_flush(b.surface());
  b.lock();
  {
    MatchMask mask(b, target, bound);
    MaskRows rows{mask, b.data(), static_cast<size_t>(b.rowPixels()), stored};
    platform::spanFill(rows, b.width(), b.height(), seedX, seedY);
  }
  b.markModified();
  b.unlock();
  return bitmap;
}

bool BMPFunctions::scalesToWidth(int width, int height, int viewWidth) {
  if (width <= 0 || height <= 0 || viewWidth <= 0) return false;
  const int64_t scaledHeight = int64_t{height} * viewWidth / width;
  return scaledHeight > 0 && scaledHeight <= platform::kMaxDecodedSide;
}

PixelBufferPtr BMPFunctions::scaleToWidth(const PixelBuffer& photo, int viewWidth) {
  const int w = photo.width(), h = photo.height();
  if (w <= 0 || h <= 0 || viewWidth <= 0 || !photo.data()) return PixelBuffer::create(0, 0);
  // The scaled height with its fraction dropped, in exact arithmetic.
  const int64_t scaledHeight = int64_t{h} * viewWidth / w;
  if (scaledHeight <= 0) return PixelBuffer::create(viewWidth, 0, true, 0x00FFFFFF);
  if (scaledHeight > platform::kMaxDecodedSide) return PixelBuffer::create(0, 0);
  const int height = static_cast<int>(scaledHeight);
  PixelBufferPtr canvas;
  if (viewWidth < w) {
    canvas = platform::resampleArea(photo, viewWidth, height);
  } else if (viewWidth == w) {
    canvas = PixelBuffer::create(viewWidth, height, true, 0x00FFFFFF);
    canvas->copyPixels(photo, photo.rect(), {0, 0});
  } else {
    const double scale = static_cast<double>(viewWidth) / w;
    canvas = PixelBuffer::create(viewWidth, height, true, 0x00FFFFFF);
    canvas->draw(photo, platform::Matrix{scale, 0, 0, scale, 0, 0}, nullptr, std::nullopt, true);
  }
  if (!canvas->data()) return PixelBuffer::create(0, 0);  // no memory for it
  return canvas;
}

PixelBufferPtr BMPFunctions::removeBackground(const PixelBuffer& uprightPhoto, int viewWidth,
                                              uint32_t threshold) {
  PixelBufferPtr canvas = scaleToWidth(uprightPhoto, viewWidth);
  if (canvas->height() <= 0) return canvas;
  const uint32_t color = canvas->getPixel32(1, canvas->height() / 2) & 0x00FFFFFFu;
  return floodFill(canvas, 1, 1, color, threshold);
}

// --- the eraser's brush -----------------------------------------------------------------------

platform::PixelBufferPtr BMPFunctions::brushMask(int diameter) {
  const int d = std::max(1, diameter);
  auto mask = platform::PixelBuffer::create(d, d, true, 0xFFFFFFFF);
  platform::Shape disc;
  disc.graphics().beginFill(0x000000);
  disc.graphics().drawCircle(d / 2.0, d / 2.0, d / 2.0);
  disc.graphics().endFill();
  mask->draw(disc, platform::Matrix{}, nullptr, std::nullopt, true);
  // White outside, black inside: red turned into alpha makes the disc the hole.
  mask->copyChannel(*mask, mask->rect(), {0, 0}, platform::Channel::Red, platform::Channel::Alpha);
  return mask;
}

void BMPFunctions::eraseDisc(platform::PixelBuffer& bitmap, const platform::PixelBuffer& mask,
                             platform::Point centre) {
  const int d = mask.width();
  const int left = static_cast<int>(std::lround(centre.x)) - d / 2;
  const int top = static_cast<int>(std::lround(centre.y)) - mask.height() / 2;
  bitmap.copyPixels(bitmap, platform::IntRect{left, top, d, mask.height()}, {left, top}, &mask,
                    {0, 0}, false);
}

namespace {

// One side of a scaled picture: cut toward zero, at least 1 and at most the pixel store's
// limit. A product meant to be whole often lands a hair below it (777 x (405 / 777) is
// 404.99999999999994), so values within a few units of the last place count as whole.
int scaledSide(int side, double scale) {
  const double v = side * scale;
  if (!(v < platform::kMaxDecodedSide)) return std::isnan(v) ? 1 : platform::kMaxDecodedSide;
  const int whole = static_cast<int>(std::floor(v + v * 1e-12));
  return std::max(1, whole);
}

}  // namespace

platform::PixelBufferPtr BMPFunctions::scaleBitmapData(const platform::PixelBufferPtr& bitmapData,
                                                       double scale) {
  if (!bitmapData) return nullptr;
  scale = std::abs(scale);
  auto out = platform::PixelBuffer::create(scaledSide(bitmapData->width(), scale),
                                           scaledSide(bitmapData->height(), scale),
                                           bitmapData->transparent(), 0x00000000);
  out->draw(*bitmapData, platform::Matrix{scale, 0, 0, scale, 0, 0}, nullptr, std::nullopt,
            /*smoothing=*/false);
  return out;
}

}  // namespace kelmora
