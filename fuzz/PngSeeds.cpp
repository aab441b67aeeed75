// Writes the decode target's PNG seeds: each test picture given, decoded small, as a PNG of
// every layout the decoder turns into pixels (grey, grey with alpha, RGB, RGBA, 16-bit,
// palette with transparency, Adam7 interlacing), so that the fuzzer starts inside libpng's
// paths rather than having to find the signature and chunks itself.
//
//   fuzz_png_seeds OUTDIR PICTURE...
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/io/ImageDecode.h"

namespace {

struct Layout {
  const char* name;
  int colorType;
  int bitDepth;
  bool interlaced;
};

constexpr Layout kLayouts[] = {
    {"gray8", PNG_COLOR_TYPE_GRAY, 8, false},
    {"gray-alpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false},
    {"rgb8", PNG_COLOR_TYPE_RGB, 8, false},
    {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false},
    {"rgba8-interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
    {"rgb16-interlaced", PNG_COLOR_TYPE_RGB, 16, true},
    {"palette4", PNG_COLOR_TYPE_PALETTE, 4, false},
};

// One sample of `value` (0 to 255) at the layout's depth, most significant byte first.
void putSample(std::vector<uint8_t>& row, uint32_t value, int bitDepth) {
  row.push_back(static_cast<uint8_t>(value));
  if (bitDepth == 16) row.push_back(static_cast<uint8_t>(value));
}

// The picture's rows in the layout; alpha falls off to the right so that the transparent
// layouts carry every alpha value. A palette picture takes the 16 grey levels.
std::vector<std::vector<uint8_t>> rowsOf(const platform::PixelBuffer& picture,
                                         const Layout& layout) {
  std::vector<std::vector<uint8_t>> rows;
  const int w = picture.width(), h = picture.height();
  for (int y = 0; y < h; ++y) {
    std::vector<uint8_t> row;
    uint8_t packed = 0;
    for (int x = 0; x < w; ++x) {
      const uint32_t p = picture.getPixel32(x, y);
      const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      const uint32_t grey = (r * 77 + g * 150 + b * 29) >> 8;
      const uint32_t alpha = 255 - static_cast<uint32_t>(x * 255 / std::max(1, w - 1));
      switch (layout.colorType) {
        case PNG_COLOR_TYPE_GRAY:
          putSample(row, grey, layout.bitDepth);
          break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
          putSample(row, grey, layout.bitDepth);
          putSample(row, alpha, layout.bitDepth);
          break;
        case PNG_COLOR_TYPE_RGB:
        case PNG_COLOR_TYPE_RGB_ALPHA:
          for (uint32_t c : {r, g, b}) putSample(row, c, layout.bitDepth);
          if (layout.colorType == PNG_COLOR_TYPE_RGB_ALPHA) putSample(row, alpha, layout.bitDepth);
          break;
        default:  // 4-bit palette indices, two a byte
          packed = static_cast<uint8_t>(packed << 4 | grey >> 4);
          if (x % 2 == 1 || x == w - 1) {
            if (x % 2 == 0) packed = static_cast<uint8_t>(packed << 4);
            row.push_back(packed);
            packed = 0;
          }
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

bool writePng(const std::filesystem::path& file, const platform::PixelBuffer& picture,
              const Layout& layout) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width()),
               static_cast<png_uint_32>(picture.height()), layout.bitDepth, layout.colorType,
               layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  std::vector<uint8_t> paletteAlpha;
  if (layout.colorType == PNG_COLOR_TYPE_PALETTE) {
    for (int i = 0; i < 16; ++i) {
      const auto v = static_cast<png_byte>(i * 17);
      palette.push_back(png_color{v, v, v});
      paletteAlpha.push_back(static_cast<uint8_t>(255 - i * 8));
    }
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_set_tRNS(png, info, paletteAlpha.data(), static_cast<int>(paletteAlpha.size()), nullptr);
  }
  png_write_info(png, info);
  std::vector<std::vector<uint8_t>> rows = rowsOf(picture, layout);
  std::vector<png_bytep> pointers;
  for (auto& r : rows) pointers.push_back(r.data());
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fuzz_png_seeds OUTDIR PICTURE...\n");
    return 2;
  }
  const std::filesystem::path outDir = argv[1];
  for (int i = 2; i < argc; ++i) {
    // Small enough for many runs a second, large enough for the reduced decodes to average.
    const platform::DecodedImage picture =
        platform::decodeImageFile(argv[i], platform::PictureOrientation::Upright, 40);
    if (!picture.ok()) {
      std::fprintf(stderr, "fuzz_png_seeds: %s\n", picture.error.c_str());
      return 1;
    }
    const std::string stem = std::filesystem::path(argv[i]).stem().string();
    for (const Layout& layout : kLayouts) {
      const std::filesystem::path file = outDir / (stem + "-" + layout.name + ".png");
      if (!writePng(file, *picture.pixels, layout)) {
        std::fprintf(stderr, "fuzz_png_seeds: cannot write %s\n", file.c_str());
        return 1;
      }
    }
  }
  return 0;
}
