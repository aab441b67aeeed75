#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/io/CodecDetail.h"
#include "platform/io/JpegError.h"
#include "platform/media/Exif.h"

namespace platform::codec {

namespace {

// Everything that must survive a longjmp out of libjpeg lives here, in memory the jump does
// not touch, instead of in locals of the function that called setjmp.
struct JpegRead {
  JpegError error;
  jpeg_decompress_struct cinfo{};
  bool created = false;
  PixelBufferPtr pixels;
  std::vector<uint8_t> cmykRow;
  // With a turn: a band of decoded rows, turned into `pixels` whenever it is full.
  std::vector<uint32_t> band;
  std::string failure;

  ~JpegRead() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

// The reduction (1, 2, 4 or 8 a side) nearest to full size that keeps the picture within
// the pixel budget, or 0 when even 1/8 does not. Sides are rounded up, as libjpeg does.
unsigned scaleDenominator(int64_t width, int64_t height) {
  for (unsigned d : {1u, 2u, 4u, 8u}) {
    const int64_t w = (width + d - 1) / d;
    const int64_t h = (height + d - 1) / d;
    if (w <= kMaxDecodedSide && h <= kMaxDecodedSide && w * h <= kMaxDecodedPixels) return d;
  }
  return 0;
}

// A file of several scans (progressive, or one component a scan) is decoded through a
// buffer holding every DCT coefficient of the whole picture at full size, 2 bytes each,
// whatever the reduction: gigabytes for a header claiming tens of thousands of pixels a
// side, from a file of a few megabytes. Beyond this the file is refused; it still lets a
// progressive photo of about 180 megapixels (4:2:0) or 89 (no subsampling) decode.
constexpr uint64_t kMaxCoefficientBytes = uint64_t{512} << 20;

uint64_t coefficientBytes(const jpeg_decompress_struct& cinfo) {
  uint64_t bytes = 0;
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& comp = cinfo.comp_info[c];
    bytes += uint64_t{comp.width_in_blocks} * comp.height_in_blocks * DCTSIZE2 * sizeof(JCOEF);
  }
  return bytes;
}

// CMYK as the usual writers store it. Adobe's files keep the inks inverted (255 = no ink),
// which is what the Adobe marker says.
void cmykToStored(const uint8_t* cmyk, uint32_t* out, int width, bool inverted) {
  for (int x = 0; x < width; ++x, cmyk += 4) {
    uint32_t c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    const uint32_t r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (y * k + 127) / 255;
    out[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
  }
}

// Rows decoded between two turns into the final picture: a multiple of the 4-row blocks the
// turn moves at once, and enough that each turn writes runs of whole cache lines into the
// rows of the turned picture (for a 3120-pixel-wide photo the band is 800 KB).
constexpr int kBandRows = 64;

// The decode proper. Returns false with read.failure set when libjpeg gave up.
bool readJpeg(JpegRead& read, std::span<const uint8_t> bytes, int turn, int minLongSide,
              OverLimit overLimit) {
  jpeg_decompress_struct& cinfo = read.cinfo;
  cinfo.err = read.error.install();
  if (setjmp(read.error.jump)) {
    read.failure = read.error.message;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  read.created = true;
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    read.failure = "no picture in the file";
    return false;
  }

  if (jpeg_has_multiple_scans(&cinfo) && coefficientBytes(cinfo) > kMaxCoefficientBytes) {
    read.failure = "the picture is " + std::to_string(cinfo.image_width) + "x" +
                   std::to_string(cinfo.image_height) + ", too large to decode from several scans";
    return false;
  }
  const unsigned denominator = scaleDenominator(cinfo.image_width, cinfo.image_height);
  if (overLimit == OverLimit::Refuse && denominator != 1) {
    const std::string size =
        std::to_string(cinfo.image_width) + "x" + std::to_string(cinfo.image_height);
    read.failure =
        cinfo.image_width > kMaxDecodedSide || cinfo.image_height > kMaxDecodedSide
            ? "the picture is " + size + ", more than the " + std::to_string(kMaxDecodedSide) +
                  " pixels a side may have"
            : "the picture is " + size + ", more than the 24 megapixels a picture may have";
    return false;
  }
  if (denominator == 0) {
    read.failure = "the picture is " + std::to_string(cinfo.image_width) + "x" +
                   std::to_string(cinfo.image_height) + ", too large even at 1/8";
    return false;
  }
  // The receiver's size: the largest reduction whose long side still covers it (the
  // reduction rounds sizes up), and never less than the file's size asks for.
  const int64_t longSide = std::max(cinfo.image_width, cinfo.image_height);
  unsigned reduction = denominator;
  for (unsigned d : {2u, 4u, 8u})
    if (minLongSide > 0 && d > reduction && (longSide + d - 1) / d >= minLongSide) reduction = d;
  cinfo.scale_num = 1;
  cinfo.scale_denom = reduction;

  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Opaque 0xAARRGGBB in memory is B, G, R, 255.
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
#else
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_ARGB;
#endif
  jpeg_calc_output_dimensions(&cinfo);
  const int width = static_cast<int>(cinfo.output_width);
  const int height = static_cast<int>(cinfo.output_height);

  const bool quarterTurn =
      turn == exif::kRotated90Clockwise || turn == exif::kRotated90CounterClockwise;
  read.pixels = quarterTurn ? PixelBuffer::create(height, width, false, 0xFF000000u)
                            : PixelBuffer::create(width, height, false, 0xFF000000u);
  uint32_t* data = read.pixels->data();
  if (!data) {
    read.pixels.reset();
    read.failure = "out of memory";
    return false;
  }
  const size_t stride = static_cast<size_t>(read.pixels->rowPixels());
  if (cmyk) read.cmykRow.resize(static_cast<size_t>(width) * 4);
  if (turn != 0) read.band.resize(static_cast<size_t>(width) * kBandRows);
  // Where decoded row y goes: straight into the picture, or into the band to be turned.
  auto target = [&](JDIMENSION y) {
    return turn == 0 ? data + y * stride
                     : read.band.data() + static_cast<size_t>(y % kBandRows) * width;
  };
  auto turnBand = [&](JDIMENSION end) {
    const int first = static_cast<int>((end - 1) / kBandRows * kBandRows);
    turnRows(read.band.data(), static_cast<size_t>(width), width, height, first,
             static_cast<int>(end), data, stride, turn);
  };

  jpeg_start_decompress(&cinfo);
  JSAMPROW rows[kBandRows];
  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION first = cinfo.output_scanline;
    // Up to the end of the current band (or of the picture), at most kBandRows at once.
    const JDIMENSION bandEnd =
        std::min<JDIMENSION>(cinfo.output_height, (first / kBandRows + 1) * kBandRows);
    if (cmyk) {
      rows[0] = read.cmykRow.data();
      if (jpeg_read_scanlines(&cinfo, rows, 1) == 1)
        cmykToStored(read.cmykRow.data(), target(first), width, cinfo.saw_Adobe_marker != 0);
    } else {
      const JDIMENSION count = bandEnd - first;
      for (JDIMENSION i = 0; i < count; ++i)
        rows[i] = reinterpret_cast<JSAMPROW>(target(first + i));
      jpeg_read_scanlines(&cinfo, rows, count);
    }
    if (turn != 0 && cinfo.output_scanline == bandEnd) turnBand(bandEnd);
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

}  // namespace

DecodedImage decodeJpeg(std::span<const uint8_t> bytes, int turn, int minLongSide,
                        OverLimit overLimit) {
  DecodedImage out;
  JpegRead read;
  if (readJpeg(read, bytes, turnsPicture(turn) ? turn : 0, minLongSide, overLimit)) {
    read.pixels->markModified();
    out.pixels = std::move(read.pixels);
  } else {
    out.error = "Cannot decode JPEG: " + read.failure;
  }
  return out;
}

}  // namespace platform::codec
