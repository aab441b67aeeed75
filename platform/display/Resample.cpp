#include "platform/display/Resample.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace platform {

namespace {

// How the pixels of one axis of `from` source pixels fall into `to` target pixels. Both axes
// are measured in units of 1/(from * to) of the whole: source pixel i spans [i * to,
// (i + 1) * to), target pixel j spans [j * from, (j + 1) * from). A target pixel's weights
// (integer overlaps) therefore add up to `from`, exactly.
struct AxisWeights {
  // For target pixel j: its source pixels first[j] .. first[j] + count[j] - 1, with their
  // weights from offset[j] in `weight`.
  std::vector<int> first, count, offset;
  std::vector<uint32_t> weight;
};

AxisWeights axisWeights(int from, int to) {
  AxisWeights a;
  a.first.resize(to);
  a.count.resize(to);
  a.offset.resize(to);
  const int64_t f = from, t = to;
  for (int64_t j = 0; j < t; ++j) {
    const int64_t lo = j * f, hi = (j + 1) * f;
    const int64_t i0 = lo / t, i1 = (hi - 1) / t;
    a.first[j] = static_cast<int>(i0);
    a.count[j] = static_cast<int>(i1 - i0 + 1);
    a.offset[j] = static_cast<int>(a.weight.size());
    for (int64_t i = i0; i <= i1; ++i) {
      const int64_t s = std::max(lo, i * t), e = std::min(hi, (i + 1) * t);
      a.weight.push_back(static_cast<uint32_t>(e - s));
    }
  }
  return a;
}

// n / d rounded half up, exactly, for n <= 255 d: floor((2n + d) / 2d). With m = 2^64 / 2d
// rounded up, the high half of (2n + d) * m is that quotient whenever (2n + d) * 2d < 2^64,
// which holds for every picture below 2^27 pixels; larger ones divide.
class RoundedDivider {
 public:
  explicit RoundedDivider(uint64_t d)
      : _d(d),
        _m(static_cast<uint64_t>((static_cast<unsigned __int128>(1) << 64) / (2 * d)) + 1),
        _byReciprocal(d < (uint64_t{1} << 27)) {}
  uint32_t operator()(uint64_t n) const {
    if (_byReciprocal)
      return static_cast<uint32_t>((static_cast<unsigned __int128>(2 * n + _d) * _m) >> 64);
    return static_cast<uint32_t>((2 * n + _d) / (2 * _d));
  }

 private:
  uint64_t _d, _m;
  bool _byReciprocal;
};

// acc[4x + c] += channel c of src[x] * wy for the leading pixels, four at a time: bytes
// widened to 16 bits, each product's low and high halves (pmullw, pmulhuw) interleaved into
// 32 bits. Needs wy < 2^16. Answers how many pixels it did; the caller does the rest.
inline int accumulateRow(const uint32_t* src, int count, uint32_t wy, uint32_t* acc) {
  if (wy >= 0x10000) return 0;
  const __m128i zero = _mm_setzero_si128();
  const __m128i w = _mm_set1_epi16(static_cast<short>(wy));
  int x = 0;
  for (; x + 4 <= count; x += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    const __m128i lo16 = _mm_unpacklo_epi8(p, zero);  // pixels 0, 1 as 8 x 16 bits
    const __m128i hi16 = _mm_unpackhi_epi8(p, zero);  // pixels 2, 3
    const __m128i loL = _mm_mullo_epi16(lo16, w), loH = _mm_mulhi_epu16(lo16, w);
    const __m128i hiL = _mm_mullo_epi16(hi16, w), hiH = _mm_mulhi_epu16(hi16, w);
    __m128i* a = reinterpret_cast<__m128i*>(acc + 4 * x);
    _mm_storeu_si128(a + 0, _mm_add_epi32(_mm_loadu_si128(a + 0), _mm_unpacklo_epi16(loL, loH)));
    _mm_storeu_si128(a + 1, _mm_add_epi32(_mm_loadu_si128(a + 1), _mm_unpackhi_epi16(loL, loH)));
    _mm_storeu_si128(a + 2, _mm_add_epi32(_mm_loadu_si128(a + 2), _mm_unpacklo_epi16(hiL, hiH)));
    _mm_storeu_si128(a + 3, _mm_add_epi32(_mm_loadu_si128(a + 3), _mm_unpackhi_epi16(hiL, hiH)));
  }
  return x;
}

// Sums in Acc per channel; 32 bits serve while 255 * source height does.
template <typename Acc>
void resampleRows(const PixelBuffer& source, PixelBuffer& out, const AxisWeights& ax,
                  const AxisWeights& ay) {
  const int sw = source.width(), width = out.width(), height = out.height();
  const RoundedDivider divide(static_cast<uint64_t>(sw) * static_cast<uint64_t>(source.height()));
  // One target row at a time: the covered source rows are summed per channel with their y
  // weights (the hot loop, over every source pixel once), then each target pixel sums its
  // columns with their x weights.
  std::vector<Acc> column(static_cast<size_t>(sw) * 4);
  for (int y = 0; y < height; ++y) {
    std::fill(column.begin(), column.end(), Acc{0});
    for (int k = 0; k < ay.count[y]; ++k) {
      const Acc wy = ay.weight[ay.offset[y] + k];
      const uint32_t* src =
          source.data() + static_cast<size_t>(ay.first[y] + k) * source.rowPixels();
      Acc* acc = column.data();
      int x = 0;
      if constexpr (std::is_same_v<Acc, uint32_t>) x = accumulateRow(src, sw, wy, acc);
      for (; x < sw; ++x) {
        const uint32_t p = src[x];
        acc[4 * x + 0] += (p & 0xFF) * wy;
        acc[4 * x + 1] += ((p >> 8) & 0xFF) * wy;
        acc[4 * x + 2] += ((p >> 16) & 0xFF) * wy;
        acc[4 * x + 3] += (p >> 24) * wy;
      }
    }
    uint32_t* dst = out.data() + static_cast<size_t>(y) * out.rowPixels();
    for (int x = 0; x < width; ++x) {
      uint64_t sum[4] = {0, 0, 0, 0};
      const Acc* acc = column.data() + 4 * static_cast<size_t>(ax.first[x]);
      const uint32_t* wx = ax.weight.data() + ax.offset[x];
      for (int k = 0; k < ax.count[x]; ++k)
        for (int c = 0; c < 4; ++c) sum[c] += uint64_t{acc[4 * k + c]} * wx[k];
      uint32_t px = 0;
      for (int c = 0; c < 4; ++c) px |= divide(sum[c]) << (8 * c);
      dst[x] = px;
    }
  }
}

}  // namespace

PixelBufferPtr resampleArea(const PixelBuffer& source, int width, int height, ResampleKind kind) {
  const int sw = source.width(), sh = source.height();
  if (width < 1 || height < 1 || sw < 1 || sh < 1) return PixelBuffer::create(0, 0);
  // Pending drawing must land in the pixels before they are read directly.
  cairo_surface_flush(source.surface());
  if (!source.data()) return PixelBuffer::create(0, 0);
  const bool transparent = kind == ResampleKind::Transparent || source.transparent();
  auto out = PixelBuffer::create(width, height, transparent, 0);
  if (!out->data()) return PixelBuffer::create(0, 0);  // a size the pixel store cannot take
  // A target pixel's weights add up to sw along x and sh along y, so every sum is exact:
  // at most 255 * sh per column, 255 * sw * sh per pixel (in 64 bits and in a double).
  const AxisWeights ax = axisWeights(sw, width);
  const AxisWeights ay = axisWeights(sh, height);
  if (uint64_t{255} * static_cast<uint64_t>(sh) <= UINT32_MAX)
    resampleRows<uint32_t>(source, *out, ax, ay);
  else
    resampleRows<uint64_t>(source, *out, ax, ay);
  out->markModified();
  return out;
}

}  // namespace platform
