#include <algorithm>

#include "platform/io/JpegError.h"
#include "platform/io/SlicedEncoder.h"

namespace platform::codec {

namespace {

constexpr size_t kFirstOutputBytes = size_t{64} << 10;

// A libjpeg destination that writes into a growing vector.
struct VectorDestination {
  jpeg_destination_mgr manager{};  // first member: the manager's address is the struct's
  std::vector<uint8_t>* out = nullptr;

  static VectorDestination& of(j_compress_ptr cinfo) {
    return *reinterpret_cast<VectorDestination*>(cinfo->dest);
  }
  static void init(j_compress_ptr cinfo) {
    VectorDestination& d = of(cinfo);
    d.out->resize(kFirstOutputBytes);
    d.manager.next_output_byte = d.out->data();
    d.manager.free_in_buffer = d.out->size();
  }
  // Called when the room is used up: all of it holds output.
  static boolean grow(j_compress_ptr cinfo) {
    VectorDestination& d = of(cinfo);
    const size_t used = d.out->size();
    d.out->resize(used * 2);
    d.manager.next_output_byte = d.out->data() + used;
    d.manager.free_in_buffer = d.out->size() - used;
    return TRUE;
  }
  static void term(j_compress_ptr cinfo) {
    VectorDestination& d = of(cinfo);
    d.out->resize(d.out->size() - d.manager.free_in_buffer);
  }
};

class JpegEncoder final : public SlicedEncoder {
 public:
  JpegEncoder(PixelCopy pixels, int quality) : _pixels(std::move(pixels)) {
    _total = _pixels.pixelCount();
    if (_pixels.transparent) _row.resize(static_cast<size_t>(_pixels.width));
    if (!guarded([this, quality] { startCompress(quality); })) return;
  }

  ~JpegEncoder() override {
    if (_created) jpeg_destroy_compress(&_cinfo);
  }

  bool encodeUnit() override {
    if (!_error.empty() || allEncoded()) return false;
    JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(rowToWrite(_y)));
    if (!guarded([this, &row] { jpeg_write_scanlines(&_cinfo, &row, 1); })) return false;
    ++_y;
    _done += _pixels.width;
    return true;
  }

  bool finish() override {
    if (!_error.empty() || !allEncoded()) return false;
    if (!guarded([this] { jpeg_finish_compress(&_cinfo); })) return false;
    jpeg_destroy_compress(&_cinfo);
    _created = false;
    return true;
  }

 private:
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

  // Makes the compressor and writes the file head (the start-of-image marker and the JFIF
  // header; the tables follow with the first scanline).
  void startCompress(int quality) {
    _cinfo.err = _jpegError.install();
    jpeg_create_compress(&_cinfo);
    _created = true;
    _destination.out = &_bytes;
    _destination.manager.init_destination = VectorDestination::init;
    _destination.manager.empty_output_buffer = VectorDestination::grow;
    _destination.manager.term_destination = VectorDestination::term;
    _cinfo.dest = &_destination.manager;
    _cinfo.image_width = static_cast<JDIMENSION>(_pixels.width);
    _cinfo.image_height = static_cast<JDIMENSION>(_pixels.height);
    _cinfo.input_components = 4;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    _cinfo.in_color_space = JCS_EXT_BGRX;  // 0xAARRGGBB in memory is B, G, R, A
#else
    _cinfo.in_color_space = JCS_EXT_XRGB;
#endif
    jpeg_set_defaults(&_cinfo);
    jpeg_set_quality(&_cinfo, quality, TRUE);
    // Baseline, sequential, with the standard tables that jpeg_set_defaults installs.
    _cinfo.optimize_coding = FALSE;
    _cinfo.arith_code = FALSE;
    jpeg_start_compress(&_cinfo, TRUE);
  }

  // Opaque pixels go to libjpeg as they are stored; a row with translucent pixels is first
  // turned into unpremultiplied colour.
  const uint32_t* rowToWrite(int y) {
    const uint32_t* stored = _pixels.row(y);
    if (!_pixels.transparent) return stored;
    const int w = _pixels.width;
    int x = 0;
    while (x < w && (stored[x] >> 24) == 255) ++x;
    if (x == w) return stored;
    std::copy(stored, stored + x, _row.begin());
    for (; x < w; ++x) _row[x] = unpremultiply(stored[x]);
    return _row.data();
  }

  PixelCopy _pixels;
  JpegError _jpegError;
  jpeg_compress_struct _cinfo{};
  VectorDestination _destination;
  bool _created = false;
  std::vector<uint32_t> _row;
  int _y = 0;
};

}  // namespace

std::unique_ptr<SlicedEncoder> makeJpegEncoder(PixelCopy pixels, int quality) {
  return std::make_unique<JpegEncoder>(std::move(pixels), quality);
}

}  // namespace platform::codec
