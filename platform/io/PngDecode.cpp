#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>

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

// The decode proper. Returns false with read.error set when libpng gave up.
bool readPng(PngRead& read) {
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
  if (width > kMaxDecodedSide || height > kMaxDecodedSide ||
      int64_t{width} * height > kMaxDecodedPixels) {
    read.error = "the picture is " + std::to_string(width) + "x" + std::to_string(height) +
                 ", more than the 24 megapixels a picture may have";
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
  const int passes = png_set_interlace_handling(read.png);
  png_read_update_info(read.png, read.info);
  if (png_get_rowbytes(read.png, read.info) != size_t{width} * 4) {
    read.error = "unsupported pixel layout";
    return false;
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

DecodedImage decodePng(std::span<const uint8_t> bytes) {
  DecodedImage out;
  PngRead read;
  read.bytes = bytes;
  if (readPng(read)) {
    read.pixels->markModified();
    out.pixels = std::move(read.pixels);
  } else {
    out.error = "Cannot decode PNG: " + read.error;
  }
  return out;
}

}  // namespace platform::codec
