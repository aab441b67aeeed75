#pragma once

// Test helpers for the picture codecs: fixture files, and reference readers and writers
// built directly on libpng, libjpeg-turbo and zlib, independent of the code under test.

#include <gtest/gtest.h>
#include <png.h>
#include <stdio.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <jpeglib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/PixelBuffer.h"

namespace codec_test {

// A test picture fetched by scripts/fixtures.sh into the build's fixtures folder.
inline std::filesystem::path fixture(const std::string& name) {
  const std::filesystem::path p = std::filesystem::path(KELMORA_FIXTURES_DIR) / name;
  if (!std::filesystem::exists(p))
    ADD_FAILURE() << "missing fixture " << p << " (run scripts/fixtures.sh with this folder)";
  return p;
}

inline std::vector<uint8_t> readBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline uint32_t bigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// --- PNG ---------------------------------------------------------------------------------

struct PngChunk {
  std::string type;
  std::vector<uint8_t> data;
  bool crcMatches = false;
};

// The chunks of a PNG file in order; nullopt when the signature is wrong or a chunk runs past
// the end of the bytes.
inline std::optional<std::vector<PngChunk>> pngChunks(const std::vector<uint8_t>& bytes) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 8 || !std::equal(kSignature, kSignature + 8, bytes.begin()))
    return std::nullopt;
  std::vector<PngChunk> chunks;
  size_t at = 8;
  while (at < bytes.size()) {
    if (bytes.size() - at < 12) return std::nullopt;
    const uint32_t length = bigEndian32(&bytes[at]);
    if (bytes.size() - at - 12 < length) return std::nullopt;
    PngChunk c;
    c.type.assign(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
    c.data.assign(bytes.begin() + at + 8, bytes.begin() + at + 8 + length);
    const uint32_t crc = bigEndian32(&bytes[at + 8 + length]);
    c.crcMatches = crc == crc32(0, &bytes[at + 4], length + 4);
    chunks.push_back(std::move(c));
    at += 12 + length;
  }
  return chunks;
}

inline std::vector<uint8_t> inflateAll(const std::vector<uint8_t>& in) {
  z_stream zs{};
  inflateInit(&zs);
  std::vector<uint8_t> out;
  uint8_t buffer[1 << 16];
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = static_cast<uInt>(in.size());
  int status = Z_OK;
  while (status == Z_OK) {
    zs.next_out = buffer;
    zs.avail_out = sizeof buffer;
    status = inflate(&zs, Z_NO_FLUSH);
    out.insert(out.end(), buffer, buffer + (sizeof buffer - zs.avail_out));
  }
  inflateEnd(&zs);
  EXPECT_EQ(status, Z_STREAM_END) << "the zlib stream does not end properly";
  return out;
}

struct RgbaPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // 4 bytes a pixel, rows packed
  std::string error;

  // The pixel as 0xAARRGGBB.
  uint32_t argb(int x, int y) const {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
};

// libpng's own reading of a PNG as 8-bit RGBA.
inline RgbaPicture readPngWithLibpng(const std::vector<uint8_t>& bytes) {
  RgbaPicture out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    out.error = image.message;
    return out;
  }
  image.format = PNG_FORMAT_RGBA;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr))
    out.error = image.message;
  png_image_free(&image);
  return out;
}

// Writes a PNG with libpng from rows already in the given layout.
inline std::vector<uint8_t> writePngWithLibpng(int width, int height, int colorType, int bitDepth,
                                               bool interlaced,
                                               const std::vector<std::vector<uint8_t>>& rows,
                                               const std::vector<png_color>& palette = {},
                                               const std::vector<uint8_t>& paletteAlpha = {}) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, size_t n) {
        auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, width, height, bitDepth, colorType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!paletteAlpha.empty())
    png_set_tRNS(png, info, paletteAlpha.data(), static_cast<int>(paletteAlpha.size()), nullptr);
  png_write_info(png, info);
  std::vector<png_bytep> pointers;
  for (const auto& r : rows) pointers.push_back(const_cast<png_bytep>(r.data()));
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A chunk with its length and CRC, for hand-made files.
inline void appendPngChunk(std::vector<uint8_t>& out, const char* type,
                           const std::vector<uint8_t>& data) {
  auto put32 = [&out](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
  };
  put32(static_cast<uint32_t>(data.size()));
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(static_cast<uint32_t>(crc32(0, &out[typeAt], static_cast<uInt>(data.size() + 4))));
}

// --- JPEG --------------------------------------------------------------------------------

struct JpegSegment {
  uint8_t marker = 0;  // the byte after 0xFF
  std::vector<uint8_t> payload;
};

// The marker segments from the start of the file up to and including the first SOS.
inline std::vector<JpegSegment> jpegHeaderSegments(const std::vector<uint8_t>& bytes) {
  std::vector<JpegSegment> out;
  if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return out;
  size_t at = 2;
  while (at + 4 <= bytes.size() && bytes[at] == 0xFF) {
    const uint8_t marker = bytes[at + 1];
    const size_t length = (size_t{bytes[at + 2]} << 8) | bytes[at + 3];
    if (length < 2 || at + 2 + length > bytes.size()) break;
    out.push_back(
        {marker, std::vector<uint8_t>(bytes.begin() + at + 4, bytes.begin() + at + 2 + length)});
    if (marker == 0xDA) break;
    at += 2 + length;
  }
  return out;
}

// libjpeg-turbo's own reading of a JPEG as 8-bit RGB.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  bool ok = false;
};

inline RgbPicture readJpegWithTurbo(const std::vector<uint8_t>& bytes) {
  RgbPicture out;
  tjhandle tj = tjInitDecompress();
  int subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(tj, bytes.data(), bytes.size(), &out.width, &out.height, &subsampling,
                          &colorspace) == 0) {
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    out.ok = tjDecompress2(tj, bytes.data(), bytes.size(), out.rgb.data(), out.width, 0, out.height,
                           TJPF_RGB, 0) == 0;
  }
  tjDestroy(tj);
  return out;
}

// A JPEG of one colour, written a row at a time so that even a huge one costs little memory;
// baseline, or progressive (libjpeg's simple progression) when asked.
inline std::vector<uint8_t> solidJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b,
                                      bool progressive = false) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  for (int x = 0; x < width; ++x) row[x * 3] = r, row[x * 3 + 1] = g, row[x * 3 + 2] = b;
  JSAMPROW rowPointer = row.data();
  while (cinfo.next_scanline < cinfo.image_height) jpeg_write_scanlines(&cinfo, &rowPointer, 1);
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> out(buffer, buffer + size);
  free(buffer);
  return out;
}

// --- pixels ------------------------------------------------------------------------------

// Mean absolute difference per channel (R, G, B) of two same-sized opaque buffers.
inline double meanChannelDifference(const platform::PixelBuffer& a,
                                    const platform::PixelBuffer& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const uint32_t p = a.getPixel32(x, y), q = b.getPixel32(x, y);
      for (int s = 0; s <= 16; s += 8)
        sum += std::abs(static_cast<int>((p >> s) & 0xFF) - static_cast<int>((q >> s) & 0xFF));
    }
  return sum / (3.0 * a.width() * a.height());
}

}  // namespace codec_test
