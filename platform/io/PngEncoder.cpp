#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>

#include "platform/io/SlicedEncoder.h"

namespace platform::codec {

namespace {

// Pixels per unit of work: a whole row of a phone-sized picture, part of a wider one, so
// that a unit stays well under a millisecond.
constexpr int kUnitPixels = 2048;
// Room made at the end of the output before each deflate call.
constexpr size_t kOutputStep = size_t{64} << 10;
// One chunk may hold at most 2^31 - 1 bytes.
constexpr uint64_t kMaxChunkBytes = std::numeric_limits<int32_t>::max();

void putUint32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

void appendUint32(std::vector<uint8_t>& out, uint32_t v) {
  const size_t at = out.size();
  out.resize(at + 4);
  putUint32(out.data() + at, v);
}

// A whole chunk: length, type, data and the CRC of type and data.
void appendChunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data,
                 uint32_t length) {
  appendUint32(out, length);
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + length);
  appendUint32(out, static_cast<uint32_t>(crc32(0, out.data() + typeAt, length + 4)));
}

// A stored 0xAARRGGBB value with its red and blue swapped: in memory (little-endian) the
// bytes then read R, G, B, A as PNG wants them.
inline uint32_t swapRedBlue(uint32_t p) {
  return (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
}

// Stored pixels to PNG's R, G, B, A bytes of unpremultiplied colour, four bytes a pixel.
void toRgba(const uint32_t* in, uint32_t* out, int count, bool opaque) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (opaque) {
    for (int i = 0; i < count; ++i) out[i] = swapRedBlue(in[i] | 0xFF000000u);
    return;
  }
  const uint8_t* table = unpremultiplyTable();
  for (int i = 0; i < count; ++i) {
    const uint32_t p = in[i];
    const uint32_t a = p >> 24;
    if (a == 255) {
      out[i] = swapRedBlue(p);
    } else if (a == 0) {
      out[i] = 0;
    } else {
      const uint8_t* row = table + (a << 8);
      out[i] = (a << 24) | (uint32_t{row[p & 0xFF]} << 16) | (uint32_t{row[(p >> 8) & 0xFF]} << 8) |
               row[(p >> 16) & 0xFF];
    }
  }
#else
  for (int i = 0; i < count; ++i) {
    const uint32_t p = opaque ? (in[i] | 0xFF000000u) : unpremultiply(in[i]);
    out[i] = (p << 8) | (p >> 24);  // R, G, B, A in memory
  }
#endif
}

class PngEncoder final : public SlicedEncoder {
 public:
  PngEncoder(PixelCopy pixels, int zlibLevel) : _pixels(std::move(pixels)) {
    _total = _pixels.pixelCount();
    if (!_pixels.pixels) {
      _error = "the source's pixels cannot be read";
      return;
    }
    const uint64_t rawBytes = (uint64_t{static_cast<uint32_t>(_pixels.width)} * 4 + 1) *
                              static_cast<uint32_t>(_pixels.height);
    // Deflate can grow incompressible data a little; the one IDAT chunk must still fit.
    if (rawBytes + rawBytes / 100 + 1024 > kMaxChunkBytes) {
      _error = "the picture is too large for one PNG data chunk";
      return;
    }
    // Filter None leaves nothing for the filtered strategy to exploit.
    if (deflateInit2(&_zs, zlibLevel, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      _error = "cannot start zlib";
      return;
    }
    _zsOpen = true;
    // Room for the worst case up front: the output never moves while it grows, and pages
    // not written are never touched.
    _bytes.reserve(static_cast<size_t>(deflateBound(&_zs, static_cast<uLong>(rawBytes))) + 128);
    _scratch.assign(static_cast<size_t>(std::min(_pixels.width, kUnitPixels)) + 1, 0);
    writeHead();
  }

  ~PngEncoder() override {
    if (_zsOpen) deflateEnd(&_zs);
  }

  bool encodeUnit() override {
    if (!_error.empty() || allEncoded()) return false;
    const int count = std::min(kUnitPixels, _pixels.width - _x);
    // The pixels go from the second word of the scratch on, word-aligned; a scanline's
    // filter byte (None) sits in the last byte of the first word, just before them.
    toRgba(_pixels.row(_y) + _x, _scratch.data() + 1, count, !_pixels.transparent);
    const uint8_t* pixels = reinterpret_cast<const uint8_t*>(_scratch.data() + 1);
    const uint8_t* in = _x == 0 ? pixels - 1 : pixels;
    if (!deflateSome(in, static_cast<size_t>(pixels - in) + size_t{4} * count, Z_NO_FLUSH))
      return false;
    _done += count;
    _x += count;
    if (_x == _pixels.width) _x = 0, ++_y;
    return true;
  }

  bool finish() override {
    if (!_error.empty() || !allEncoded()) return false;
    if (!deflateSome(nullptr, 0, Z_FINISH)) return false;
    deflateEnd(&_zs);
    _zsOpen = false;
    const uint64_t length = _used - _idatStart - 8;
    if (length > kMaxChunkBytes) {
      _error = "the compressed pixels are too large for one PNG data chunk";
      return false;
    }
    _bytes.resize(_used);
    putUint32(_bytes.data() + _idatStart, static_cast<uint32_t>(length));
    appendUint32(_bytes, static_cast<uint32_t>(_crc));
    appendChunk(_bytes, "IEND", nullptr, 0);
    return true;
  }

 private:
  void writeHead() {
    static constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P',  'N',  'G',
                                                          '\r', '\n', 0x1A, '\n'};
    _bytes.assign(kSignature.begin(), kSignature.end());
    uint8_t ihdr[13];
    putUint32(ihdr, static_cast<uint32_t>(_pixels.width));
    putUint32(ihdr + 4, static_cast<uint32_t>(_pixels.height));
    ihdr[8] = 8;   // bits per channel
    ihdr[9] = 6;   // colour type RGBA
    ihdr[10] = 0;  // deflate
    ihdr[11] = 0;  // adaptive filtering (each scanline says None)
    ihdr[12] = 0;  // not interlaced
    appendChunk(_bytes, "IHDR", ihdr, sizeof ihdr);
    // The IDAT chunk's length is patched in by finish(); its CRC grows with the data.
    _idatStart = _bytes.size();
    appendUint32(_bytes, 0);
    _bytes.insert(_bytes.end(), {'I', 'D', 'A', 'T'});
    _crc = crc32(0, _bytes.data() + _idatStart + 4, 4);
    _used = _bytes.size();
  }

  // Compresses `size` bytes into the output, appending what zlib hands back.
  bool deflateSome(const uint8_t* in, size_t size, int flush) {
    _zs.next_in = const_cast<Bytef*>(in);
    _zs.avail_in = static_cast<uInt>(size);
    for (;;) {
      if (_bytes.size() - _used < kOutputStep) _bytes.resize(_used + kOutputStep);
      _zs.next_out = _bytes.data() + _used;
      _zs.avail_out = static_cast<uInt>(_bytes.size() - _used);
      const int status = deflate(&_zs, flush);
      const size_t produced = static_cast<size_t>(_zs.next_out - (_bytes.data() + _used));
      _crc = crc32(_crc, _bytes.data() + _used, static_cast<uInt>(produced));
      _used += produced;
      if (status == Z_STREAM_ERROR) {
        _error = "zlib failed";
        return false;
      }
      if (flush == Z_FINISH ? status == Z_STREAM_END : _zs.avail_in == 0 && _zs.avail_out != 0)
        return true;
    }
  }

  PixelCopy _pixels;
  z_stream _zs{};
  bool _zsOpen = false;
  std::vector<uint32_t> _scratch;  // a zero word (the filter byte), then a unit's pixels
  size_t _idatStart = 0;
  size_t _used = 0;  // bytes of _bytes written so far; the rest is room for zlib
  uLong _crc = 0;
  int _x = 0;
  int _y = 0;
};

}  // namespace

std::unique_ptr<SlicedEncoder> makePngEncoder(PixelCopy pixels, int zlibLevel) {
  return std::make_unique<PngEncoder>(std::move(pixels), zlibLevel);
}

}  // namespace platform::codec
