/*
 * Keeps pixels as premultiplied ARGB in a cairo image surface and edits them directly in memory.
 * Callers pass and receive plain ARGB, converted on the way in and turned back through a lookup
 * table on the way out. The operations that combine two buffers clip one Block against every
 * buffer involved, flush cairo, work row by row so that overlapping blocks within one buffer stay
 * correct, and finish with markModified(). That call bumps the version and announces the change,
 * or leaves the announcement to the last unlock().
 */
#include "platform/display/PixelBuffer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/display/Changes.h"
#include "platform/display/SpanFill.h"

namespace platform {

namespace {

// round(c * a / 255) for c, a in 0..255, exactly.
inline uint32_t mul255(uint32_t c, uint32_t a) {
  // The added 128 rounds to nearest, and t + (t >> 8) turns the division by 256 into one by 255.
  // For c = a = 128, t is 16512, the sum 16576 and the result 64, as 16384 / 255 = 64.25 rounds
  // to.
  const uint32_t t = c * a + 128;
  return (t + (t >> 8)) >> 8;
}

// `table` comes from unpremultiplyTable(), which has 256 entries per alpha, so a << 8 is the start
// of the row for this alpha. Alpha 255 and 0 need no lookup: the first leaves colours as they are,
// the second has no colour left to recover.
inline uint32_t unpremultiplyWith(const uint8_t* table, uint32_t p) {
  const uint32_t a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  const uint8_t* r = table + (a << 8);
  return (a << 24) | (uint32_t{r[(p >> 16) & 0xFF]} << 16) | (uint32_t{r[(p >> 8) & 0xFF]} << 8) |
         r[p & 0xFF];
}

// A stored (premultiplied) pixel as an opaque buffer keeps it: its colour at full alpha.
inline uint32_t opaqueFromStored(const uint8_t* table, uint32_t p) {
  return 0xFF000000u | unpremultiplyWith(table, p);
}

// All four premultiplied channels scaled by a / 255.
inline uint32_t scaleStored(uint32_t p, uint32_t a) {
  return (mul255(p >> 24, a) << 24) | (mul255((p >> 16) & 0xFF, a) << 16) |
         (mul255((p >> 8) & 0xFF, a) << 8) | mul255(p & 0xFF, a);
}

// Premultiplied source-over. Channels are clamped so that invalid stored values (colour
// above alpha) cannot carry into the next channel.
inline uint32_t over(uint32_t s, uint32_t d) {
  const uint32_t sa = s >> 24;
  if (sa == 255) return s;
  if (sa == 0) return d;
  // Half-transparent red 0x80800000 over white 0xFFFFFFFF gives k = 127, so alpha and red become
  // 128 + 127 = 255, green and blue 0 + 127, and the result is 0xFFFF7F7F.
  const uint32_t k = 255 - sa;
  auto ch = [&](int shift) {
    return std::min(255u, ((s >> shift) & 0xFF) + mul255((d >> shift) & 0xFF, k)) << shift;
  };
  return ch(24) | ch(16) | ch(8) | ch(0);
}

// The offsets [u0, u1) x [v0, v1) of a block that every buffer it touches holds: a block
// starts at a given origin in each of them and must lie inside each one.
struct Block {
  // Half-open ranges, relative to the unclipped block's corner. The same offset names the matching
  // pixel in each buffer once that buffer's own origin is added.
  int u0 = 0, v0 = 0, u1 = 0, v1 = 0;

  Block(int width, int height) : u1(width), v1(height) {}
  // Computed in 64 bits so that origins near the ends of int cannot overflow; the results
  // stay between the old bounds and so fit an int.
  void clipTo(int originX, int originY, int bufferWidth, int bufferHeight) {
    // Called once per buffer, each call narrowing the block further; an empty block stays empty. A
    // block 10 wide at x = -3 of a buffer 5 wide keeps offsets 3 to 8; a second clip at x = 2 of a
    // buffer 6 wide leaves 3 to 4, one column.
    u0 = static_cast<int>(std::min<int64_t>(std::max<int64_t>(u0, -int64_t{originX}), u1));
    v0 = static_cast<int>(std::min<int64_t>(std::max<int64_t>(v0, -int64_t{originY}), v1));
    u1 = static_cast<int>(std::min<int64_t>(u1, int64_t{bufferWidth} - originX));
    v1 = static_cast<int>(std::min<int64_t>(v1, int64_t{bufferHeight} - originY));
  }
  // Clipping can push an end below its start, so width() and height() mean something only after
  // this has answered false.
  bool isEmpty() const { return u1 <= u0 || v1 <= v0; }
  int width() const { return u1 - u0; }
  int height() const { return v1 - v0; }
};

// Rows of a w x h block read from `buffer` at (x, y) while the same-sized block at
// (targetX, targetY) of `target` is written. When both are the same buffer and the blocks
// overlap elsewhere than in place, the source rows are set aside first, so that no write
// is read back as source.
class BlockReader {
 public:
  BlockReader(const PixelBuffer& buffer, int x, int y, int w, int h, const PixelBuffer& target,
              int targetX, int targetY) {
    // Blocks in exactly the same place need no copy, because the row functions read a pixel before
    // they write that same pixel.
    const bool aliased = &buffer == &target && (x != targetX || y != targetY) &&
                         !IntRect{x, y, w, h}.intersected({targetX, targetY, w, h}).isEmpty();
    // The block must already be clipped to the buffer, since nothing here checks the pointer
    // arithmetic.
    const uint32_t* first = buffer.data() + static_cast<size_t>(y) * buffer.rowPixels() + x;
    if (!aliased) {
      _base = first;
      _stride = static_cast<size_t>(buffer.rowPixels());
      return;
    }
    _copy.resize(static_cast<size_t>(w) * h);
    for (int v = 0; v < h; ++v)
      std::memcpy(_copy.data() + static_cast<size_t>(v) * w,
                  first + static_cast<size_t>(v) * buffer.rowPixels(), sizeof(uint32_t) * w);
    _base = _copy.data();
    // The copy is packed without row padding, so its stride is the block width and not the
    // buffer's.
    _stride = static_cast<size_t>(w);
  }
  // A copied reader would keep _base pointing into the other reader's _copy, so copying is ruled
  // out.
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  const uint32_t* row(int v) const { return _base + static_cast<size_t>(v) * _stride; }

 private:
  // Empty unless the blocks overlap; otherwise it must live as long as the rows handed out, as
  // _base points into it.
  std::vector<uint32_t> _copy;
  const uint32_t* _base = nullptr;
  size_t _stride = 0;
};

// Composites one row of stored pixels in a fixed order: scale by the mask's alpha, blend over the
// target, then make opaque. Without Merge the source replaces the target, transparent pixels
// included. The flags are template parameters so that the loop carries no tests for steps it does
// not use; `m` is read only when Masked, `ut` only when OpaqueTarget.
template <bool Masked, bool Merge, bool OpaqueTarget>
void compositeRow(const uint32_t* s, const uint32_t* m, uint32_t* d, int n, const uint8_t* ut) {
  for (int i = 0; i < n; ++i) {
    uint32_t p = s[i];
    if constexpr (Masked) {
      const uint32_t ma = m[i] >> 24;
      if (ma != 255) p = scaleStored(p, ma);
    }
    if constexpr (Merge) p = over(p, d[i]);
    if constexpr (OpaqueTarget) p = opaqueFromStored(ut, p);
    d[i] = p;
  }
}

using CompositeRowFn = void (*)(const uint32_t*, const uint32_t*, uint32_t*, int, const uint8_t*);

// The table's order must match the index bits: mask 4, merge 2, opaque target 1. Merging without a
// mask onto an opaque buffer gives 3, which is compositeRow<false, true, true>.
CompositeRowFn pickCompositeRow(bool masked, bool merge, bool opaqueTarget) {
  static constexpr CompositeRowFn kRows[8] = {
      compositeRow<false, false, false>, compositeRow<false, false, true>,
      compositeRow<false, true, false>,  compositeRow<false, true, true>,
      compositeRow<true, false, false>,  compositeRow<true, false, true>,
      compositeRow<true, true, false>,   compositeRow<true, true, true>};
  return kRows[(masked ? 4 : 0) | (merge ? 2 : 0) | (opaqueTarget ? 1 : 0)];
}

// Four pixels at once, in the compiler's portable vector type (SSE on x86, NEON on ARM),
// for the scans of the flood fill: the early exits keep the compiler from vectorising
// those loops by itself.
using Pixels4 = uint32_t __attribute__((vector_size(16)));

// The memcpy allows a load from any pixel address; a row pointer plus an offset is seldom a
// multiple of 16 bytes.
inline Pixels4 load4(const uint32_t* p) {
  Pixels4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Whether any lane of a comparison result (or of a difference) is not zero.
template <typename V>
inline bool anyLane(V v) {
  uint64_t half[2];
  std::memcpy(half, &v, sizeof half);
  return (half[0] | half[1]) != 0;
}

// Writes four pixels at a time and the last n % 4 singly, so nothing past p + n is touched.
inline void fillPixels(uint32_t* p, int n, uint32_t v) {
  const Pixels4 vv = {v, v, v, v};
  int i = 0;
  for (; i + 4 <= n; i += 4) std::memcpy(p + i, &vv, sizeof vv);
  for (; i < n; ++i) p[i] = v;
}

// The first index in [i, end) whose pixel is `v`, or `end`.
inline int findPixel(const uint32_t* row, int i, int end, uint32_t v) {
  const Pixels4 vv = {v, v, v, v};
  // Equal lanes compare to all ones. The loop stops in front of the group of eight holding a
  // match, and the scalar loop then finds the exact index or handles the fewer than eight pixels
  // left.
  for (; i + 8 <= end; i += 8)
    if (anyLane((load4(row + i) == vv) | (load4(row + i + 4) == vv))) break;
  while (i < end && row[i] != v) ++i;
  return i;
}

// The first index in [i, end) whose pixel is not `v`, or `end`.
inline int skipPixels(const uint32_t* row, int i, int end, uint32_t v) {
  const Pixels4 vv = {v, v, v, v};
  // XOR leaves a lane at zero only where the pixel equals `v`, so any non-zero lane means the run
  // ends within these eight pixels.
  for (; i + 8 <= end; i += 8)
    if (anyLane((load4(row + i) ^ vv) | (load4(row + i + 4) ^ vv))) break;
  while (i < end && row[i] == v) ++i;
  return i;
}

// The smallest index in [0, i] from which every pixel up to i is `v` (row[i] must be `v`).
inline int skipPixelsBackward(const uint32_t* row, int i, uint32_t v) {
  const Pixels4 vv = {v, v, v, v};
  // Tests the eight pixels before i, never row[i] itself, and needs i >= 8 so that no load starts
  // before the row.
  for (; i >= 8; i -= 8)
    if (anyLane((load4(row + i - 8) ^ vv) | (load4(row + i - 4) ^ vv))) break;
  while (i > 0 && row[i - 1] == v) --i;
  return i;
}

// The comparison is unsigned over the whole masked value, so with several channels in the mask the
// highest one weighs most: alpha, then red, green and blue.
template <ThresholdOp Op>
inline bool passes(uint32_t v, uint32_t t) {
  if constexpr (Op == ThresholdOp::Less) return v < t;
  if constexpr (Op == ThresholdOp::LessEqual) return v <= t;
  if constexpr (Op == ThresholdOp::Greater) return v > t;
  if constexpr (Op == ThresholdOp::GreaterEqual) return v >= t;
  if constexpr (Op == ThresholdOp::Equal) return v == t;
  if constexpr (Op == ThresholdOp::NotEqual) return v != t;
  return false;
}

// The values threshold() prepares once for all rows: `threshold` is already masked and
// `colorStored` is already in the target's stored form.
struct ThresholdArgs {
  uint32_t mask = 0, threshold = 0, colorStored = 0;
  const uint8_t* table = nullptr;
};

// One row of threshold(); answers how many pixels passed. Neighbouring pixels are often
// equal (masks, flat backgrounds), so the last test result is reused while the stored value
// repeats. Arguments are copied into locals: the row's stores could otherwise alias them
// and force a reload per pixel.
template <ThresholdOp Op, bool CopySource, bool OpaqueTarget>
int thresholdRow(const uint32_t* s, uint32_t* d, int n, const ThresholdArgs& args) {
  const uint32_t mask = args.mask, threshold = args.threshold, color = args.colorStored;
  const uint8_t* const table = args.table;
  int count = 0;
  // Reads s[0] before the loop, so n must be at least 1; threshold() returns early on an empty
  // block.
  uint32_t last = s[0];
  bool lastPasses = passes<Op>(unpremultiplyWith(table, last) & mask, threshold);
  for (int i = 0; i < n; ++i) {
    const uint32_t p = s[i];
    if (p != last) {
      last = p;
      lastPasses = passes<Op>(unpremultiplyWith(table, p) & mask, threshold);
    }
    count += lastPasses;
    // Failing pixels keep the target's value here. In the branches below they take the source's,
    // made opaque first when the target cannot hold its alpha.
    if constexpr (!CopySource) {
      d[i] = lastPasses ? color : d[i];
    } else if constexpr (OpaqueTarget) {
      d[i] = lastPasses ? color : opaqueFromStored(table, p);
    } else {
      d[i] = lastPasses ? color : p;
    }
  }
  return count;
}

using ThresholdRowFn = int (*)(const uint32_t*, uint32_t*, int, const ThresholdArgs&);

template <ThresholdOp Op>
ThresholdRowFn pickThresholdRowFor(bool copySource, bool opaqueTarget) {
  // Without copying, no source pixel reaches the target, so the opaque variant would do nothing
  // different.
  if (!copySource) return thresholdRow<Op, false, false>;
  return opaqueTarget ? thresholdRow<Op, true, true> : thresholdRow<Op, true, false>;
}

ThresholdRowFn pickThresholdRow(ThresholdOp op, bool copySource, bool opaqueTarget) {
  switch (op) {
    case ThresholdOp::Less:
      return pickThresholdRowFor<ThresholdOp::Less>(copySource, opaqueTarget);
    case ThresholdOp::LessEqual:
      return pickThresholdRowFor<ThresholdOp::LessEqual>(copySource, opaqueTarget);
    case ThresholdOp::Greater:
      return pickThresholdRowFor<ThresholdOp::Greater>(copySource, opaqueTarget);
    case ThresholdOp::GreaterEqual:
      return pickThresholdRowFor<ThresholdOp::GreaterEqual>(copySource, opaqueTarget);
    case ThresholdOp::Equal:
      return pickThresholdRowFor<ThresholdOp::Equal>(copySource, opaqueTarget);
    case ThresholdOp::NotEqual:
      return pickThresholdRowFor<ThresholdOp::NotEqual>(copySource, opaqueTarget);
  }
  // Reached only by a value outside the enum; threshold() takes the null as a reason to change
  // nothing and return 0.
  return nullptr;
}

// Bit position of a single channel in an ARGB value. Anything else, such as several channels
// combined, gives -1, which copyChannel() rejects.
int channelShift(Channel c) {
  switch (c) {
    case Channel::Red:
      return 16;
    case Channel::Green:
      return 8;
    case Channel::Blue:
      return 0;
    case Channel::Alpha:
      return 24;
  }
  return -1;
}

// Unlike channelShift(), accepts combined channels, as a target may be several at once: a value of
// 5 gives 0x00FF00FF, red and blue.
uint32_t channelBits(Channel c) {
  const uint32_t bits = static_cast<uint32_t>(c);
  return ((bits & 1) ? 0x00FF0000u : 0) | ((bits & 2) ? 0x0000FF00u : 0) |
         ((bits & 4) ? 0x000000FFu : 0) | ((bits & 8) ? 0xFF000000u : 0);
}

}  // namespace

// Maps alpha and a premultiplied colour to the plain colour, at index a * 256 + c, built once on
// the first call. Alpha 128 with colour 64 gives (16320 + 64) / 128 = 128. Colours above their
// alpha are clamped to 255, and the row for alpha 0 stays zero.
const uint8_t* unpremultiplyTable() {
  static const std::array<uint8_t, 256 * 256> table = [] {
    std::array<uint8_t, 256 * 256> t{};
    for (uint32_t a = 1; a < 256; ++a)
      for (uint32_t c = 0; c < 256; ++c)
        t[a * 256 + c] = static_cast<uint8_t>(std::min(255u, (c * 255 + a / 2) / a));
    return t;
  }();
  return table.data();
}

// Negative sizes become 0. An opaque buffer forces the fill's alpha to 255 before premultiplying,
// so a fill of 0 makes it black, while a transparent one stays clear. A transparent fill of
// 0x80FF0000 is stored as 0x80800000.
PixelBuffer::PixelBuffer(int width, int height, bool transparent, uint32_t fillArgb)
    : _width(std::max(0, width)), _height(std::max(0, height)), _transparent(transparent) {
  _surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, _width, _height);
  // cairo may pad rows, so steps between rows must use this stride in pixels and not the width.
  _rowPixels = cairo_image_surface_get_stride(_surface) / 4;
  if (!transparent) fillArgb |= 0xFF000000u;
  const uint32_t a = fillArgb >> 24;
  auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
  const uint32_t premul = (a << 24) | (pm((fillArgb >> 16) & 0xFF) << 16) |
                          (pm((fillArgb >> 8) & 0xFF) << 8) | pm(fillArgb & 0xFF);
  // A new image surface starts out all 0, which is already the transparent fill.
  if (premul == 0) return;
  cairo_surface_flush(_surface);
  // cairo returns null when the surface could not be created, and the fill is then skipped.
  uint32_t* px = data();
  if (px)
    for (int y = 0; y < _height; ++y)
      std::fill_n(px + static_cast<size_t>(y) * _rowPixels, _width, premul);
  cairo_surface_mark_dirty(_surface);
}

PixelBuffer::~PixelBuffer() {
  cairo_surface_destroy(_surface);
}

uint32_t* PixelBuffer::data() {
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(_surface));
}

const uint32_t* PixelBuffer::data() const {
  return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(_surface));
}

// Must follow every direct write to the pixels: it tells cairo that memory changed behind its back
// and bumps the version that users of the buffer compare. While locked, only the display
// announcement waits; the version moves at once.
void PixelBuffer::markModified() {
  ++_version;
  cairo_surface_mark_dirty(_surface);
  if (_locks > 0)
    _changedWhileLocked = true;
  else
    markDisplayChanged();
}

// Locks nest: each needs its own unlock(), and only the last one announces the change. Pixel
// writes are still allowed meanwhile.
void PixelBuffer::lock() {
  ++_locks;
}

void PixelBuffer::unlock() {
  if (_locks == 0) return;
  // However many changes were made under the lock, they lead to one announcement, and to none when
  // nothing changed.
  if (--_locks == 0 && _changedWhileLocked) {
    _changedWhileLocked = false;
    markDisplayChanged();
  }
}

// At alpha 255 the premultiplied and plain forms are the same, so an opaque buffer only has to
// force the alpha and may ignore the one given.
uint32_t PixelBuffer::storedValue(uint32_t argb) const {
  return _transparent ? premultiply(argb) : (argb | 0xFF000000u);
}

// Completes drawing that cairo still has pending on the surface, so that it cannot land on top of
// pixels written directly afterwards.
void PixelBuffer::flush() const {
  cairo_surface_flush(_surface);
}

// Points outside the buffer read as 0, the same answer as a fully transparent pixel.
uint32_t PixelBuffer::getPixel32(int x, int y) const {
  if (x < 0 || y < 0 || x >= _width || y >= _height) return 0;
  return unpremultiply(row(y)[x]);
}

void PixelBuffer::setPixel32(int x, int y, uint32_t argb) {
  if (x < 0 || y < 0 || x >= _width || y >= _height) return;
  flush();
  row(y)[x] = storedValue(argb);
  markModified();
}

std::vector<uint32_t> PixelBuffer::getPixels(const IntRect& r) const {
  if (r.isEmpty()) return {};
  // The result covers the whole of `r` row by row, even where it leaves the buffer; those places
  // stay 0, so a caller can index by r.width without knowing about the clipping.
  std::vector<uint32_t> out(static_cast<size_t>(r.width) * r.height, 0);
  Block b(r.width, r.height);
  b.clipTo(r.x, r.y, _width, _height);
  if (b.isEmpty()) return out;
  const uint8_t* ut = unpremultiplyTable();
  for (int v = b.v0; v < b.v1; ++v) {
    const uint32_t* s = row(r.y + v) + (r.x + b.u0);
    uint32_t* o = out.data() + static_cast<size_t>(v) * r.width + b.u0;
    for (int i = 0; i < b.width(); ++i) o[i] = unpremultiplyWith(ut, s[i]);
  }
  return out;
}

void PixelBuffer::setPixels(const IntRect& r, const std::vector<uint32_t>& argb) {
  if (r.isEmpty()) return;
  Block b(r.width, r.height);
  b.clipTo(r.x, r.y, _width, _height);
  if (b.isEmpty()) return;
  const size_t count = argb.size();
  bool wrote = false;
  flush();
  for (int v = b.v0; v < b.v1; ++v) {
    // `argb` is laid out for the unclipped rectangle, so clipped columns and rows are skipped in
    // it too. Too few values end the write early: with a width of 4 and 6 values, the first row is
    // written whole and the second gets two pixels.
    const size_t first = static_cast<size_t>(v) * r.width + b.u0;
    if (first >= count) break;
    const int n = static_cast<int>(std::min<size_t>(b.width(), count - first));
    uint32_t* d = row(r.y + v) + (r.x + b.u0);
    const uint32_t* s = argb.data() + first;
    for (int i = 0; i < n; ++i) d[i] = storedValue(s[i]);
    wrote = true;
  }
  // An array that ends before the first visible pixel changes nothing, so neither the version nor
  // the display is touched.
  if (wrote) markModified();
}

std::shared_ptr<PixelBuffer> PixelBuffer::clone() const {
  auto copy = create(_width, _height, _transparent, 0);
  if (_width > 0 && _height > 0) {
    cairo_surface_flush(copy->_surface);
    // Copies stored values row by row, without converting, so the colours match exactly and the
    // padding at the row ends is left alone.
    for (int y = 0; y < _height; ++y) std::memcpy(copy->row(y), row(y), sizeof(uint32_t) * _width);
    cairo_surface_mark_dirty(copy->_surface);
  }
  return copy;
}

// Compares stored values and size only. Padding is left out because its content is not part of the
// picture, and the transparency flag is not compared, so an opaque buffer can equal a transparent
// one.
bool PixelBuffer::equals(const PixelBuffer& o) const {
  if (_width != o._width || _height != o._height) return false;
  if (_width == 0 || _height == 0) return true;
  for (int y = 0; y < _height; ++y)
    if (std::memcmp(row(y), o.row(y), sizeof(uint32_t) * _width) != 0) return false;
  return true;
}

// Replaces the pixels rather than blending, so a transparent colour clears the area of a
// transparent buffer.
void PixelBuffer::fillRect(const IntRect& r, uint32_t argb) {
  const IntRect c = r.intersected(rect());
  if (c.isEmpty()) return;
  flush();
  const uint32_t stored = storedValue(argb);
  for (int y = c.y; y < c.bottom(); ++y) fillPixels(row(y) + c.x, c.width, stored);
  markModified();
}

// `dest` and `alphaPoint` both correspond to the top-left corner of `srcRect` before clipping, so
// cutting an edge off in one buffer shifts the others by the same amount. Only the alpha of
// `alphaBitmap` is used, and it scales the source pixels.
void PixelBuffer::copyPixels(const PixelBuffer& src, const IntRect& srcRect, IntPoint dest,
                             const PixelBuffer* alphaBitmap, IntPoint alphaPoint, bool mergeAlpha) {
  Block b(srcRect.width, srcRect.height);
  b.clipTo(srcRect.x, srcRect.y, src._width, src._height);
  b.clipTo(dest.x, dest.y, _width, _height);
  if (alphaBitmap) b.clipTo(alphaPoint.x, alphaPoint.y, alphaBitmap->_width, alphaBitmap->_height);
  if (b.isEmpty()) return;
  const int w = b.width(), h = b.height();
  const int sx = srcRect.x + b.u0, sy = srcRect.y + b.v0;
  const int dx = dest.x + b.u0, dy = dest.y + b.v0;
  flush();
  const uint8_t* ut = unpremultiplyTable();

  // A plain copy that keeps every stored value moves rows as they are, in an order that
  // never overwrites a row still to be read.
  if (!alphaBitmap && !mergeAlpha && (_transparent || !src._transparent)) {
    // Within one buffer, moving down must start at the bottom row: copying rows 0 to 2 onto 1 to 3
    // from the top would overwrite row 1 before it is read. Overlap inside a single row is left to
    // memmove.
    const bool upward = &src == this && dy > sy;
    for (int i = 0; i < h; ++i) {
      const int v = upward ? h - 1 - i : i;
      std::memmove(row(dy + v) + dx, src.row(sy + v) + sx, sizeof(uint32_t) * w);
    }
    markModified();
    return;
  }

  const BlockReader source(src, sx, sy, w, h, *this, dx, dy);
  // The mask may itself be the target buffer, so it gets its own reader with the same protection
  // against overlap.
  std::optional<BlockReader> alpha;
  if (alphaBitmap)
    alpha.emplace(*alphaBitmap, alphaPoint.x + b.u0, alphaPoint.y + b.v0, w, h, *this, dx, dy);
  const CompositeRowFn rowFn = pickCompositeRow(alphaBitmap != nullptr, mergeAlpha, !_transparent);
  for (int v = 0; v < h; ++v)
    rowFn(source.row(v), alpha ? alpha->row(v) : nullptr, row(dy + v) + dx, w, ut);
  markModified();
}

void PixelBuffer::copyChannel(const PixelBuffer& src, const IntRect& srcRect, IntPoint dest,
                              Channel from, Channel to) {
  const int fromShift = channelShift(from);
  uint32_t toBits = channelBits(to);
  // An opaque buffer's alpha must stay 255, so alpha is dropped as a target; when nothing else was
  // asked for, the call ends without a change.
  if (!_transparent) toBits &= 0x00FFFFFFu;
  if (fromShift < 0 || toBits == 0) return;
  Block b(srcRect.width, srcRect.height);
  b.clipTo(srcRect.x, srcRect.y, src._width, src._height);
  b.clipTo(dest.x, dest.y, _width, _height);
  if (b.isEmpty()) return;
  const int w = b.width(), h = b.height();
  const int dx = dest.x + b.u0, dy = dest.y + b.v0;
  flush();
  const uint8_t* ut = unpremultiplyTable();
  const BlockReader source(src, srcRect.x + b.u0, srcRect.y + b.v0, w, h, *this, dx, dy);
  // The work is done on plain ARGB because a premultiplied colour depends on alpha: replacing one
  // channel in stored form would alter how the others read back.
  const uint32_t keep = ~toBits;
  for (int v = 0; v < h; ++v) {
    const uint32_t* s = source.row(v);
    uint32_t* d = row(dy + v) + dx;
    for (int i = 0; i < w; ++i) {
      const uint32_t value = (unpremultiplyWith(ut, s[i]) >> fromShift) & 0xFF;
      // The multiplication repeats the value in all four bytes and toBits keeps the wanted ones:
      // 0x40 becomes 0x40404040, and for red alone 0x00400000.
      const uint32_t u = (unpremultiplyWith(ut, d[i]) & keep) | ((value * 0x01010101u) & toBits);
      d[i] = premultiply(u);
    }
  }
  markModified();
}

void PixelBuffer::floodFill(int x, int y, uint32_t argb) {
  if (x < 0 || y < 0 || x >= _width || y >= _height) return;
  uint32_t* const base = data();
  const size_t stride = static_cast<size_t>(_rowPixels);
  const uint32_t target = base[y * stride + x];
  const uint32_t fill = storedValue(argb);
  // With equal values nothing would change, and filled pixels would still count as fillable, so
  // the fill could not tell where it has been.
  if (fill == target) return;
  flush();
  // The row operations that spanFill() works with. They compare stored values exactly, with no
  // tolerance, and a filled pixel stops matching `target` at once.
  struct Rows {
    uint32_t* base;
    size_t stride;
    uint32_t target, value;
    uint32_t* row(int y) const { return base + static_cast<size_t>(y) * stride; }
    bool fillable(int y, int x) const { return row(y)[x] == target; }
    int find(int y, int from, int end) const { return findPixel(row(y), from, end, target); }
    int skip(int y, int from, int end) const { return skipPixels(row(y), from, end, target); }
    int skipBackward(int y, int x) const { return skipPixelsBackward(row(y), x, target); }
    void fill(int y, int left, int count) const { fillPixels(row(y) + left, count, value); }
  } rows{base, stride, target, fill};
  spanFill(rows, _width, _height, x, y);
  markModified();
}

int PixelBuffer::threshold(const PixelBuffer& src, const IntRect& srcRect, IntPoint dest,
                           ThresholdOp op, uint32_t threshold, uint32_t color, uint32_t mask,
                           bool copySource) {
  // Copied source pixels need converting only when the source can be transparent and the target
  // cannot.
  const ThresholdRowFn rowFn = pickThresholdRow(op, copySource, !_transparent && src._transparent);
  if (!rowFn) return 0;
  Block b(srcRect.width, srcRect.height);
  b.clipTo(srcRect.x, srcRect.y, src._width, src._height);
  b.clipTo(dest.x, dest.y, _width, _height);
  if (b.isEmpty()) return 0;
  const int w = b.width(), h = b.height();
  const int dx = dest.x + b.u0, dy = dest.y + b.v0;
  flush();
  ThresholdArgs args;
  args.mask = mask;
  // The pixel is masked before the test, so the threshold must be as well. With mask 0xFF000000, a
  // threshold of 0x80123456 becomes 0x80000000 and alpha alone decides.
  args.threshold = threshold & mask;
  args.colorStored = storedValue(color);
  args.table = unpremultiplyTable();
  const BlockReader source(src, srcRect.x + b.u0, srcRect.y + b.v0, w, h, *this, dx, dy);
  int count = 0;
  for (int v = 0; v < h; ++v) count += rowFn(source.row(v), row(dy + v) + dx, w, args);
  markModified();
  return count;
}

// Smallest rectangle around the pixels whose masked plain value equals `color`, or around those
// that differ when `findColor` is false. `color` is not masked here, so bits outside `mask` keep
// it from ever matching.
IntRect PixelBuffer::getColorBoundsRect(uint32_t mask, uint32_t color, bool findColor) const {
  const uint8_t* ut = unpremultiplyTable();
  // Stored values repeat in runs, so the last answer is kept.
  uint32_t last = 0;
  // Matches last = 0: a stored 0 reads back as 0, so the cache starts out valid without a lookup.
  bool lastHit = ((0u & mask) == color) == findColor;
  auto hit = [&](uint32_t p) {
    if (p != last) {
      last = p;
      lastHit = ((unpremultiplyWith(ut, p) & mask) == color) == findColor;
    }
    return lastHit;
  };
  int minX = _width, maxX = -1, minY = -1, maxY = -1;
  for (int y = 0; y < _height; ++y) {
    const uint32_t* r = row(y);
    int first = 0;
    while (first < _width && !hit(r[first])) ++first;
    if (first == _width) continue;
    // Scans back from the right end and stops at `first` at the latest, as that pixel is a known
    // hit. Pixels between the two cannot widen the bounds and are not tested.
    int lastX = _width - 1;
    while (lastX > first && !hit(r[lastX])) --lastX;
    if (minY < 0) minY = y;
    maxY = y;
    minX = std::min(minX, first);
    maxX = std::max(maxX, lastX);
  }
  if (minY < 0) return {};
  // The maxima are inclusive, hence the + 1: hits at x 2 and 5 in row 1 and x 4 in row 3 give {2,
  // 1, 4, 3}.
  return {minX, minY, maxX - minX + 1, maxY - minY + 1};
}

void PixelBuffer::colorTransform(const IntRect& r, const ColorTransform& ct) {
  const IntRect c = r.intersected(rect());
  if (c.isEmpty()) return;
  flush();
  // One table per channel, taken from ColorTransform::apply so both always agree.
  std::array<uint32_t, 256> ta{}, tr{}, tg{}, tb{};
  for (uint32_t v = 0; v < 256; ++v) {
    // Each table holds results already in their channel's bit position, so four lookups can simply
    // be combined with OR. This relies on each output channel depending on its own input alone.
    ta[v] = ct.apply(v << 24) & 0xFF000000u;
    tr[v] = ct.apply(v << 16) & 0x00FF0000u;
    tg[v] = ct.apply(v << 8) & 0x0000FF00u;
    tb[v] = ct.apply(v) & 0x000000FFu;
  }
  const uint8_t* ut = unpremultiplyTable();
  for (int y = c.y; y < c.bottom(); ++y) {
    uint32_t* d = row(y) + c.x;
    // Flipping a bit makes `last` differ from the first pixel, so lastOut is computed before it is
    // first used.
    uint32_t last = d[0] ^ 1u, lastOut = 0;
    for (int i = 0; i < c.width; ++i) {
      const uint32_t p = d[i];
      if (p != last) {
        last = p;
        const uint32_t u = unpremultiplyWith(ut, p);
        lastOut =
            storedValue(ta[u >> 24] | tr[(u >> 16) & 0xFF] | tg[(u >> 8) & 0xFF] | tb[u & 0xFF]);
      }
      d[i] = lastOut;
    }
  }
  markModified();
}

}  // namespace platform
