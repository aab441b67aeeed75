#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "platform/io/CodecDetail.h"

namespace platform::codec {

namespace {

// Everything that must survive a longjmp out of libpng lives here, in memory the jump does
// not touch, instead of in locals of the function that called setjmp.
struct PngRead {
  std::span<const uint8_t> bytes;
  size_t offset = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
  PixelBufferPtr pixels;
  // A reduced decode's file row and per-channel sums (see readReduced).
  std::vector<uint32_t> row;
  std::vector<uint64_t> sums;
  std::string error;

  ~PngRead() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

// libpng's errors jump back to the setjmp in readPng; the message is kept first. Nothing in
// the frames it jumps over owns anything.
[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
  auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
  read->error = message ? message : "unknown error";
  png_longjmp(png, 1);
}

// Warnings (a bad ancillary chunk, a gamma oddity) do not stop the decode and are not worth a
// line on standard error.
void onPngWarning(png_structp, png_const_charp) {}

void readBytes(png_structp png, png_bytep out, size_t length) {
  auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
  if (read->bytes.size() - read->offset < length) png_error(png, "the file ends too early");
  std::memcpy(out, read->bytes.data() + read->offset, length);
  read->offset += length;
}

// The largest whole reduction of a side (2, 3, ...) that keeps the long side, rounded up, at
// least `minLongSide`; 1 when none does or none is asked for (0).
unsigned reductionFor(png_uint_32 longSide, int minLongSide) {
  if (minLongSide <= 0 || longSide < 2 * static_cast<png_uint_32>(minLongSide)) return 1;
  const png_uint_32 wanted = static_cast<png_uint_32>(minLongSide);
  png_uint_32 d = longSide / wanted;  // ceil(longSide / d) >= wanted holds for this d
  while ((longSide + d) / (d + 1) >= wanted) ++d;
  return d;
}

// Decodes the picture reduced by `reduction` a side as its rows come, each output pixel the
// mean of the (premultiplied) pixels of its square of the file: the memory is one file row
// and the sums of the reduced picture, never the full-size picture. An interlaced file's
// passes are sub-pictures whose pixels land in their squares wherever they lie. libpng calls
// longjmp from inside; everything allocated lives in `read`.
void readReduced(PngRead& read, png_uint_32 width, png_uint_32 height, unsigned reduction,
                 bool interlaced, bool hasAlpha) {
  const png_uint_32 outW = (width + reduction - 1) / reduction;
  const png_uint_32 outH = (height + reduction - 1) / reduction;
  read.sums.assign(size_t{outW} * outH * 4, 0);
  read.row.resize(width);
  for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
    // libpng skips the passes that hold no pixel of a small picture.
    const png_uint_32 rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
    const png_uint_32 cols = interlaced ? PNG_PASS_COLS(width, pass) : width;
    if (rows == 0 || cols == 0) continue;
    for (png_uint_32 j = 0; j < rows; ++j) {
      png_read_row(read.png, reinterpret_cast<png_bytep>(read.row.data()), nullptr);
      const png_uint_32 y = interlaced ? PNG_ROW_FROM_PASS_ROW(j, pass) : j;
      uint64_t* sums = read.sums.data() + size_t{y / reduction} * outW * 4;
      for (png_uint_32 i = 0; i < cols; ++i) {
        const png_uint_32 x = interlaced ? PNG_COL_FROM_PASS_COL(i, pass) : i;
        const uint32_t p = hasAlpha ? premultiply(read.row[i]) : read.row[i];
        uint64_t* cell = sums + size_t{x / reduction} * 4;
        cell[0] += p >> 24;
        cell[1] += (p >> 16) & 0xFF;
        cell[2] += (p >> 8) & 0xFF;
        cell[3] += p & 0xFF;
      }
    }
  }
  png_read_end(read.png, nullptr);

  read.pixels = PixelBuffer::create(static_cast<int>(outW), static_cast<int>(outH), hasAlpha, 0);
  uint32_t* data = read.pixels->data();
  if (!data) {
    read.pixels.reset();
    png_error(read.png, "out of memory");
  }
  const size_t stride = static_cast<size_t>(read.pixels->rowPixels());
  for (png_uint_32 oy = 0; oy < outH; ++oy) {
    // The squares of the last row and column are cut by the picture's edge.
    const uint32_t cellH = std::min(reduction, height - oy * reduction);
    for (png_uint_32 ox = 0; ox < outW; ++ox) {
      const uint64_t count = uint64_t{cellH} * std::min(reduction, width - ox * reduction);
      const uint64_t* cell = read.sums.data() + (size_t{oy} * outW + ox) * 4;
      uint32_t p = 0;
      for (int c = 0; c < 4; ++c)
        p = (p << 8) | static_cast<uint32_t>((cell[c] + count / 2) / count);
      data[oy * stride + ox] = p;
    }
  }
}

// The decode proper. Returns false with read.error set when libpng gave up.
bool readPng(PngRead& read, int minLongSide) {
  read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, onPngError, onPngWarning);
  if (!read.png) {
    read.error = "out of memory";
    return false;
  }
  read.info = png_create_info_struct(read.png);
  if (!read.info) {
    read.error = "out of memory";
    return false;
  }
  if (setjmp(png_jmpbuf(read.png))) return false;

  png_set_read_fn(read.png, &read, readBytes);
  png_read_info(read.png, read.info);

  const png_uint_32 width = png_get_image_width(read.png, read.info);
  const png_uint_32 height = png_get_image_height(read.png, read.info);
  // The reason names the limit the picture passes: a long thin one may have few pixels.
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width > kMaxDecodedSide || height > kMaxDecodedSide) {
    read.error = "the picture is " + size + ", more than the " + std::to_string(kMaxDecodedSide) +
                 " pixels a side may have";
    return false;
  }
  if (int64_t{width} * height > kMaxDecodedPixels) {
    read.error = "the picture is " + size + ", more than the 24 megapixels a picture may have";
    return false;
  }

  // Every layout becomes 8-bit RGBA laid out as the pixel store keeps it.
  const int colorType = png_get_color_type(read.png, read.info);
  const int bitDepth = png_get_bit_depth(read.png, read.info);
  const bool hasTrns = png_get_valid(read.png, read.info, PNG_INFO_tRNS) != 0;
  const bool hasAlpha = hasTrns || (colorType & PNG_COLOR_MASK_ALPHA) != 0;
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(read.png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(read.png);
  if (hasTrns) png_set_tRNS_to_alpha(read.png);
  if (bitDepth == 16) png_set_scale_16(read.png);
  if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(read.png);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // 0xAARRGGBB in memory is B, G, R, A.
  png_set_bgr(read.png);
  if (!hasAlpha) png_set_filler(read.png, 0xFF, PNG_FILLER_AFTER);
#else
  if (!hasAlpha)
    png_set_filler(read.png, 0xFF, PNG_FILLER_BEFORE);
  else
    png_set_swap_alpha(read.png);
#endif
  const bool interlaced = png_get_interlace_type(read.png, read.info) != PNG_INTERLACE_NONE;
  const unsigned reduction = reductionFor(std::max(width, height), minLongSide);
  // Full size: libpng puts the passes of an interlaced file together in the picture itself.
  const int passes = reduction == 1 ? png_set_interlace_handling(read.png) : 1;
  png_read_update_info(read.png, read.info);
  if (png_get_rowbytes(read.png, read.info) != size_t{width} * 4) {
    read.error = "unsupported pixel layout";
    return false;
  }

  if (reduction > 1) {
    readReduced(read, width, height, reduction, interlaced, hasAlpha);
    return true;
  }

  read.pixels = PixelBuffer::create(static_cast<int>(width), static_cast<int>(height), hasAlpha, 0);
  uint32_t* data = read.pixels->data();
  if (!data) {
    read.pixels.reset();
    read.error = "out of memory";
    return false;
  }
  const size_t stride = static_cast<size_t>(read.pixels->rowPixels());
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y)
      png_read_row(read.png, reinterpret_cast<png_bytep>(data + y * stride), nullptr);
  png_read_end(read.png, nullptr);

  if (hasAlpha) {
    for (png_uint_32 y = 0; y < height; ++y) {
      uint32_t* row = data + y * stride;
      for (png_uint_32 x = 0; x < width; ++x) row[x] = premultiply(row[x]);
    }
  }
  return true;
}

}  // namespace

DecodedImage decodePng(std::span<const uint8_t> bytes, int minLongSide) {
  DecodedImage out;
  PngRead read;
  read.bytes = bytes;
  if (readPng(read, minLongSide)) {
    read.pixels->markModified();
    out.pixels = std::move(read.pixels);
  } else {
    out.error = "Cannot decode PNG: " + read.error;
  }
  return out;
}

}  // namespace platform::codec
