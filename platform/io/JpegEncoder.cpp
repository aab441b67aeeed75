#include <algorithm>
#include <new>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KELMORA_ENCODER_AVX2 1
#endif

#include "platform/io/JpegError.h"
#include "platform/io/SlicedEncoder.h"

namespace platform::codec {

namespace {

// --- JPEG colour conversion -------------------------------------------------------------------
//
// The JPEG encoder hands libjpeg its input already in the file's colour space: one luma plane
// at full size and the two chroma planes halved both ways (4:2:0), through libjpeg's raw-data
// path. Converting at start() is the copy of the source that start() has to take anyway, and
// the planes hold 1.5 bytes a pixel instead of 4, so that no full copy of the stored pixels is
// made and libjpeg neither converts nor downsamples.
//
// The arithmetic is libjpeg's own, to the bit, so that the file is the one libjpeg would write
// from the stored pixels: the JFIF conversion in fixed point with 16 fraction bits, luma
// rounded to nearest, chroma rounded with a bias just under one half; then each chroma sample
// is the mean of a 2x2 block, rounded up and down in turn along the row (bias 1, 2, 1, 2, ...).
// Past the right and bottom edges the last column and the last row repeat, as libjpeg pads.

constexpr int kFractionBits = 16;
constexpr int32_t kHalf = int32_t{1} << (kFractionBits - 1);
// round(c * 2^16) of the JFIF factors.
constexpr int32_t kLumaRed = 19595, kLumaGreen = 38470, kLumaBlue = 7471;
constexpr int32_t kBlueDiffRed = 11059, kBlueDiffGreen = 21709;  // subtracted
constexpr int32_t kRedDiffGreen = 27439, kRedDiffBlue = 5329;    // subtracted
constexpr int32_t kHalfFactor = 32768;                           // 0.5, for blue and red
// The centre of the chroma range (128) plus the rounding bias of a chroma sample.
constexpr int32_t kChromaOffset = (int32_t{128} << kFractionBits) + kHalf - 1;

inline int lumaOf(uint32_t p) {
  const int32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return (kLumaRed * r + kLumaGreen * g + kLumaBlue * b + kHalf) >> kFractionBits;
}
inline int blueDiffOf(uint32_t p) {
  const int32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return (kHalfFactor * b - kBlueDiffRed * r - kBlueDiffGreen * g + kChromaOffset) >> kFractionBits;
}
inline int redDiffOf(uint32_t p) {
  const int32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return (kHalfFactor * r - kRedDiffGreen * g - kRedDiffBlue * b + kChromaOffset) >> kFractionBits;
}
// The rounding bias of the chroma sample in column `c`.
inline int downsampleBias(int c) {
  return (c & 1) ? 2 : 1;
}

// Where one pair of source rows lands: two luma rows of `lumaWidth` samples and one row of
// each chroma plane, `chromaWidth` samples. lumaWidth >= width and 2 * chromaWidth >= width;
// the columns past the width are padding.
struct PlaneRows {
  uint8_t* luma0;
  uint8_t* luma1;
  uint8_t* blueDiff;
  uint8_t* redDiff;
  int lumaWidth;
  int chromaWidth;
};

// Converts the columns from `x` (even) to the end of the padding, one pixel at a time, and
// folds every pixel read into `allBits` (an AND), from which the caller tells whether all of
// them were opaque.
void convertColumns(const uint32_t* row0, const uint32_t* row1, int width, int x,
                    const PlaneRows& out, uint32_t& allBits) {
  const int last = width - 1;
  for (int c = x / 2; c < out.chromaWidth; ++c) {
    const uint32_t p00 = row0[std::min(2 * c, last)], p01 = row0[std::min(2 * c + 1, last)];
    const uint32_t p10 = row1[std::min(2 * c, last)], p11 = row1[std::min(2 * c + 1, last)];
    allBits &= p00 & p01 & p10 & p11;
    const int bias = downsampleBias(c);
    out.blueDiff[c] = static_cast<uint8_t>(
        (blueDiffOf(p00) + blueDiffOf(p01) + blueDiffOf(p10) + blueDiffOf(p11) + bias) >> 2);
    out.redDiff[c] = static_cast<uint8_t>(
        (redDiffOf(p00) + redDiffOf(p01) + redDiffOf(p10) + redDiffOf(p11) + bias) >> 2);
  }
  for (int i = x; i < out.lumaWidth; ++i) {
    out.luma0[i] = static_cast<uint8_t>(lumaOf(row0[std::min(i, last)]));
    out.luma1[i] = static_cast<uint8_t>(lumaOf(row1[std::min(i, last)]));
  }
}

#ifdef KELMORA_ENCODER_AVX2

// The same conversion eight pixels at a time. Each step multiplies pairs of 16-bit channels
// (vpmaddwd), which takes factors below 2^15 and a constant term that must come from a
// channel, so the formulas are rearranged, exactly:
//   - alpha is set to 255 first and carries the constants (255 * 32768 is the chroma offset
//     less 65535; 255 * 64 * 2 + 128 is the luma's one half);
//   - luma's green factor is too large and is applied as twice its half (38470 = 2 * 19235);
//   - chroma is computed negated, as floor(-x / 2^16) = -floor((x + 65535) / 2^16), which
//     turns the factor +32768 into -32768; the sign comes back in the downsampling, where
//     the sum of four negated samples is subtracted from the bias.
struct NegatedYcc {
  __m256i luma;      // 0..255 in 32-bit lanes
  __m256i blueDiff;  // minus the sample, -255..0
  __m256i redDiff;
};

constexpr int32_t pairOf(int lowFactor, int highFactor) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(highFactor)) << 16) |
                              static_cast<uint16_t>(lowFactor));
}

__attribute__((target("avx2"), always_inline)) inline NegatedYcc yccOf(__m256i p) {
  const __m256i lowBytes = _mm256_set1_epi32(0x00FF00FF);
  p = _mm256_or_si256(p, _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u)));
  // Stored 0xAARRGGBB: (blue, red) and (green, alpha) as pairs of 16-bit values.
  const __m256i br = _mm256_and_si256(p, lowBytes);
  const __m256i ga = _mm256_and_si256(_mm256_srli_epi32(p, 8), lowBytes);

  const __m256i halfGreen = _mm256_madd_epi16(ga, _mm256_set1_epi32(pairOf(kLumaGreen / 2, 64)));
  const __m256i luma = _mm256_add_epi32(
      _mm256_add_epi32(_mm256_madd_epi16(br, _mm256_set1_epi32(pairOf(kLumaBlue, kLumaRed))),
                       _mm256_add_epi32(halfGreen, halfGreen)),
      _mm256_set1_epi32(128));
  const __m256i blueDiff = _mm256_add_epi32(
      _mm256_madd_epi16(br, _mm256_set1_epi32(pairOf(-kHalfFactor, kBlueDiffRed))),
      _mm256_madd_epi16(ga, _mm256_set1_epi32(pairOf(kBlueDiffGreen, -kHalfFactor))));
  const __m256i redDiff = _mm256_add_epi32(
      _mm256_madd_epi16(br, _mm256_set1_epi32(pairOf(kRedDiffBlue, -kHalfFactor))),
      _mm256_madd_epi16(ga, _mm256_set1_epi32(pairOf(kRedDiffGreen, -kHalfFactor))));
  return {_mm256_srli_epi32(luma, kFractionBits), _mm256_srai_epi32(blueDiff, kFractionBits),
          _mm256_srai_epi32(redDiff, kFractionBits)};
}

// Sixteen luma samples (two vectors of eight, in order) to bytes.
__attribute__((target("avx2"), always_inline)) inline void storeLuma(uint8_t* out, __m256i a,
                                                                     __m256i b) {
  // Packing works within 128-bit halves; the permutation puts the four groups in order.
  const __m256i words = _mm256_packs_epi32(a, b);
  const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words),
                                                    _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
}

// Eight chroma samples from sixteen negated ones of each of two rows (`a`, `b` the upper row,
// `c`, `d` the lower). The lanes come out as columns 0, 1, 4, 5, 2, 3, 6, 7; column parity
// alternates along them, as the bias does.
__attribute__((target("avx2"), always_inline)) inline __m256i downsample(__m256i a, __m256i b,
                                                                         __m256i c, __m256i d) {
  const __m256i columns = _mm256_packs_epi32(_mm256_add_epi32(a, c), _mm256_add_epi32(b, d));
  const __m256i negatedSums = _mm256_madd_epi16(columns, _mm256_set1_epi16(1));
  const __m256i bias = _mm256_set1_epi64x(0x0000000200000001LL);
  return _mm256_srli_epi32(_mm256_sub_epi32(bias, negatedSums), 2);
}

// Converts whole groups of sixteen columns from the left; returns how many columns it did
// and folds the pixels into `allBits` as convertColumns does.
__attribute__((target("avx2"))) int convertColumnsAvx2(const uint32_t* row0, const uint32_t* row1,
                                                       int width, const PlaneRows& out,
                                                       uint32_t& allBits) {
  __m256i all = _mm256_set1_epi32(-1);
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row0 + x));
    const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row0 + x + 8));
    const __m256i p2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row1 + x));
    const __m256i p3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row1 + x + 8));
    all =
        _mm256_and_si256(all, _mm256_and_si256(_mm256_and_si256(p0, p1), _mm256_and_si256(p2, p3)));
    const NegatedYcc a = yccOf(p0), b = yccOf(p1), c = yccOf(p2), d = yccOf(p3);
    storeLuma(out.luma0 + x, a.luma, b.luma);
    storeLuma(out.luma1 + x, c.luma, d.luma);
    const __m256i words =
        _mm256_packs_epi32(downsample(a.blueDiff, b.blueDiff, c.blueDiff, d.blueDiff),
                           downsample(a.redDiff, b.redDiff, c.redDiff, d.redDiff));
    // Bytes in each half: blue difference columns 0, 1, 4, 5, then red; 2, 3, 6, 7 in the
    // other half. Gather the halves, then put the columns in order.
    const __m256i bytes =
        _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words),
                                                        _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)),
                            _mm256_setr_epi8(0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15,
                                             0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15));
    const __m128i both = _mm256_castsi256_si128(bytes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out.blueDiff + x / 2), both);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out.redDiff + x / 2),
                     _mm_unpackhi_epi64(both, both));
  }
  alignas(32) uint32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), all);
  for (uint32_t lane : lanes) allBits &= lane;
  return x;
}

bool gVectorAllowed = true;

bool hasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has && gVectorAllowed;
}

// The columns from `x` to the end of the padding in one more step of sixteen, made from the
// columns that are left with the last one repeated, as convertColumns reads them. False, with
// nothing done, when the padding reaches past that step (it does not: the padding ends within
// the 16-column block the last column is in).
__attribute__((target("avx2"))) bool convertLastColumnsAvx2(const uint32_t* row0,
                                                            const uint32_t* row1, int width, int x,
                                                            const PlaneRows& out,
                                                            uint32_t& allBits) {
  constexpr int kStep = 16;
  const int lumaLeft = out.lumaWidth - x, chromaLeft = out.chromaWidth - x / 2;
  if (lumaLeft <= 0 && chromaLeft <= 0) return true;
  if (lumaLeft > kStep || chromaLeft > kStep / 2) return false;
  uint32_t in0[kStep], in1[kStep];
  for (int i = 0; i < kStep; ++i) {
    const int column = std::min(x + i, width - 1);
    in0[i] = row0[column];
    in1[i] = row1[column];
  }
  uint8_t luma0[kStep], luma1[kStep], blueDiff[kStep / 2], redDiff[kStep / 2];
  convertColumnsAvx2(in0, in1, kStep, {luma0, luma1, blueDiff, redDiff, kStep, kStep / 2}, allBits);
  if (lumaLeft > 0) {
    std::copy(luma0, luma0 + lumaLeft, out.luma0 + x);
    std::copy(luma1, luma1 + lumaLeft, out.luma1 + x);
  }
  if (chromaLeft > 0) {
    std::copy(blueDiff, blueDiff + chromaLeft, out.blueDiff + x / 2);
    std::copy(redDiff, redDiff + chromaLeft, out.redDiff + x / 2);
  }
  return true;
}

#endif  // KELMORA_ENCODER_AVX2

// Converts a pair of source rows (the same row twice for the last of an odd height);
// returns whether every pixel read was opaque.
bool convertRowPair(const uint32_t* row0, const uint32_t* row1, int width, const PlaneRows& out) {
  uint32_t allBits = ~0u;
  int x = 0;
#ifdef KELMORA_ENCODER_AVX2
  if (hasAvx2()) {
    x = convertColumnsAvx2(row0, row1, width, out, allBits);
    if (convertLastColumnsAvx2(row0, row1, width, x, out, allBits)) return (allBits >> 24) == 0xFF;
  }
#endif
  convertColumns(row0, row1, width, x, out, allBits);
  return (allBits >> 24) == 0xFF;
}

// Stored pixels to unpremultiplied colour (the JPEG shows translucent pixels in their colour,
// without the alpha).
void unpremultiplyRow(const uint32_t* in, int width, uint32_t* out) {
  const uint8_t* table = unpremultiplyTable();
  for (int i = 0; i < width; ++i) {
    const uint32_t p = in[i];
    const uint32_t a = p >> 24;
    if (a == 255) {
      out[i] = p;
      continue;
    }
    const uint8_t* channel = table + (a << 8);
    out[i] = (a << 24) | (uint32_t{channel[(p >> 16) & 0xFF]} << 16) |
             (uint32_t{channel[(p >> 8) & 0xFF]} << 8) | channel[p & 0xFF];
  }
}

// --- JPEG encoder ------------------------------------------------------------------------------

constexpr size_t kMinFirstOutputBytes = size_t{16} << 10;

// A libjpeg destination that writes into a growing vector.
struct VectorDestination {
  jpeg_destination_mgr manager{};  // first member: the manager's address is the struct's
  std::vector<uint8_t>* out = nullptr;
  size_t firstSize = kMinFirstOutputBytes;

  static VectorDestination& of(j_compress_ptr cinfo) {
    return *reinterpret_cast<VectorDestination*>(cinfo->dest);
  }
  // Resizes the output, or ends the compression with libjpeg's out-of-memory error (a jump
  // back to the caller's guard) rather than letting an exception cross the library.
  static void resize(j_compress_ptr cinfo, size_t size) {
    bool grown = true;
    try {
      of(cinfo).out->resize(size);
    } catch (const std::bad_alloc&) {
      grown = false;
    }
    if (!grown) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  }
  static void init(j_compress_ptr cinfo) {
    VectorDestination& d = of(cinfo);
    resize(cinfo, d.firstSize);
    d.manager.next_output_byte = d.out->data();
    d.manager.free_in_buffer = d.out->size();
  }
  // Called when the room is used up: all of it holds output.
  static boolean grow(j_compress_ptr cinfo) {
    VectorDestination& d = of(cinfo);
    const size_t used = d.out->size();
    resize(cinfo, used * 2);
    d.manager.next_output_byte = d.out->data() + used;
    d.manager.free_in_buffer = d.out->size() - used;
    return TRUE;
  }
  static void term(j_compress_ptr cinfo) {
    VectorDestination& d = of(cinfo);
    d.out->resize(d.out->size() - d.manager.free_in_buffer);
  }
};

// Baseline JPEG, 4:2:0, with the standard Huffman tables at `quality`. start() converts the
// whole source into the planes (see above); each unit then compresses one band of 16 rows
// (a row of 16x16 blocks), the raw-data path's unit.
class JpegEncoder final : public SlicedEncoder {
 public:
  JpegEncoder(const PixelBuffer& source, int quality)
      : _width(source.width()), _height(source.height()) {
    _total = int64_t{_width} * _height;
    if (!guarded([this, quality] { startCompress(quality); })) return;
    convertSource(source);
  }

  ~JpegEncoder() override {
    if (_created) jpeg_destroy_compress(&_cinfo);
  }

  bool encodeUnit() override {
    if (!_error.empty() || allEncoded()) return false;
    JSAMPROW luma[kMaxBandRows], blueDiff[kMaxBandRows], redDiff[kMaxBandRows];
    const int lumaRows = _bandRows, chromaRows = _bandRows / 2;
    for (int i = 0; i < lumaRows; ++i)
      luma[i] = lumaRow(std::min(_band * lumaRows + i, _height - 1));
    for (int i = 0; i < chromaRows; ++i) {
      const int row = std::min(_band * chromaRows + i, chromaHeight() - 1);
      blueDiff[i] = _blueDiff + static_cast<size_t>(row) * _chromaWidth;
      redDiff[i] = _redDiff + static_cast<size_t>(row) * _chromaWidth;
    }
    warm(luma, lumaRows, _lumaWidth);
    warm(blueDiff, chromaRows, _chromaWidth);
    warm(redDiff, chromaRows, _chromaWidth);
    JSAMPARRAY planes[3] = {luma, blueDiff, redDiff};
    if (!guarded([&] { jpeg_write_raw_data(&_cinfo, planes, static_cast<JDIMENSION>(lumaRows)); }))
      return false;
    ++_band;
    _done = std::min(_total, int64_t{_band} * lumaRows * _width);
    return true;
  }

  bool finish() override {
    if (!_error.empty() || !allEncoded()) return false;
    if (!guarded([this] { jpeg_finish_compress(&_cinfo); })) return false;
    jpeg_destroy_compress(&_cinfo);
    _created = false;
    _planes.reset();
    return true;
  }

 private:
  static constexpr int kMaxBandRows = 16;

  // Runs libjpeg calls with its errors turned into a false return and error().
  template <class F>
  bool guarded(F&& work) {
    if (setjmp(_jpegError.jump)) {
      _error = _jpegError.message;
      return false;
    }
    work();
    return true;
  }

  // Reads the rows of a band, one byte of every cache line, before libjpeg compresses it.
  // The planes were written at start() and are larger than the core's cache: by the first
  // slice (a frame drawn in between, other programs) they are in memory or the shared cache.
  // libjpeg goes through a band block by block, 16 bytes of each of its 16 luma rows and 8
  // of each of its 2 x 8 chroma rows at a time: more streams than the prefetcher follows, so
  // that each new line it reaches waits for memory. Read row after row, the lines stream in,
  // and the band (about 26 KB at 1080 wide) stays in the core's cache while libjpeg works on
  // it. (Prefetch instructions for the next band, issued while this one is compressed, were
  // slower.) The reads are volatile so that they are made although nothing uses their values.
  static void warm(const JSAMPROW* rows, int count, int width) {
    constexpr int kLine = 64;
    for (int i = 0; i < count; ++i) {
      const volatile uint8_t* row = rows[i];
      for (int x = 0; x < width; x += kLine) (void)row[x];
    }
  }

  // Makes the compressor for raw 4:2:0 input and writes the file head.
  void startCompress(int quality) {
    _cinfo.err = _jpegError.install();
    jpeg_create_compress(&_cinfo);
    _created = true;
    _destination.out = &_bytes;
    // About one bit a pixel: a photo at quality 80 fits without the vector growing.
    _destination.firstSize = std::max(kMinFirstOutputBytes, static_cast<size_t>(_total / 8));
    _destination.manager.init_destination = VectorDestination::init;
    _destination.manager.empty_output_buffer = VectorDestination::grow;
    _destination.manager.term_destination = VectorDestination::term;
    _cinfo.dest = &_destination.manager;
    _cinfo.image_width = static_cast<JDIMENSION>(_width);
    _cinfo.image_height = static_cast<JDIMENSION>(_height);
    _cinfo.input_components = 3;
    _cinfo.in_color_space = JCS_YCbCr;
    jpeg_set_defaults(&_cinfo);
    jpeg_set_quality(&_cinfo, quality, TRUE);
    // Baseline, sequential, with the standard tables that jpeg_set_defaults installs, and the
    // accurate integer DCT.
    _cinfo.optimize_coding = FALSE;
    _cinfo.arith_code = FALSE;
    _cinfo.dct_method = JDCT_ISLOW;
    _cinfo.raw_data_in = TRUE;
    const int sampling[3] = {2, 1, 1};
    for (int c = 0; c < 3; ++c) {
      _cinfo.comp_info[c].h_samp_factor = sampling[c];
      _cinfo.comp_info[c].v_samp_factor = sampling[c];
    }
    jpeg_start_compress(&_cinfo, TRUE);
    _bandRows = _cinfo.max_v_samp_factor * DCTSIZE;
    _lumaWidth = static_cast<int>(_cinfo.comp_info[0].width_in_blocks) * DCTSIZE;
    _chromaWidth = static_cast<int>(_cinfo.comp_info[1].width_in_blocks) * DCTSIZE;
  }

  int chromaHeight() const { return (_height + 1) / 2; }
  // Luma rows are allocated in pairs: the one past an odd height is written, never read.
  int lumaHeight() const { return chromaHeight() * 2; }
  uint8_t* lumaRow(int y) const { return _luma + static_cast<size_t>(y) * _lumaWidth; }

  void convertSource(const PixelBuffer& source) {
    const size_t lumaBytes = static_cast<size_t>(_lumaWidth) * lumaHeight();
    const size_t chromaBytes = static_cast<size_t>(_chromaWidth) * chromaHeight();
    _planes.reset(new (std::nothrow) uint8_t[lumaBytes + 2 * chromaBytes]);
    if (!_planes) {
      _error = "not enough memory for the picture";
      return;
    }
    _luma = _planes.get();
    _blueDiff = _luma + lumaBytes;
    _redDiff = _blueDiff + chromaBytes;

    // Pending drawing must land in the pixels before they are read directly.
    cairo_surface_flush(source.surface());
    const uint32_t* pixels = source.data();
    if (!pixels) {
      _error = "the source's pixels cannot be read";
      return;
    }
    const size_t stride = static_cast<size_t>(source.rowPixels());
    std::vector<uint32_t> colour;  // two unpremultiplied rows, made when first needed
    for (int pair = 0; pair < chromaHeight(); ++pair) {
      const int y0 = 2 * pair, y1 = std::min(y0 + 1, _height - 1);
      const PlaneRows out{lumaRow(y0),
                          lumaRow(y0 + 1),
                          _blueDiff + static_cast<size_t>(pair) * _chromaWidth,
                          _redDiff + static_cast<size_t>(pair) * _chromaWidth,
                          _lumaWidth,
                          _chromaWidth};
      const uint32_t* row0 = pixels + y0 * stride;
      const uint32_t* row1 = pixels + y1 * stride;
      // Opaque pixels convert as stored; a pair with translucent ones is done again from its
      // unpremultiplied colour.
      if (convertRowPair(row0, row1, _width, out) || !source.transparent()) continue;
      colour.resize(2 * static_cast<size_t>(_width));
      unpremultiplyRow(row0, _width, colour.data());
      unpremultiplyRow(row1, _width, colour.data() + _width);
      convertRowPair(colour.data(), colour.data() + _width, _width, out);
    }
  }

  int _width;
  int _height;
  JpegError _jpegError;
  jpeg_compress_struct _cinfo{};
  VectorDestination _destination;
  bool _created = false;
  int _bandRows = kMaxBandRows;
  int _lumaWidth = 0;
  int _chromaWidth = 0;
  std::unique_ptr<uint8_t[]> _planes;  // luma, then blue difference, then red difference
  uint8_t* _luma = nullptr;
  uint8_t* _blueDiff = nullptr;
  uint8_t* _redDiff = nullptr;
  int _band = 0;  // the next band to compress
};

}  // namespace

void allowJpegVectorConversion(bool allow) {
#ifdef KELMORA_ENCODER_AVX2
  gVectorAllowed = allow;
#else
  (void)allow;
#endif
}

std::unique_ptr<SlicedEncoder> makeJpegEncoder(const PixelBuffer& source, int quality) {
  return std::make_unique<JpegEncoder>(source, quality);
}

}  // namespace platform::codec
