#include "platform/io/ImageDecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <utility>

#include <string>
#include <vector>

#include "platform/media/Exif.h"
#include "tests/platform/io/CodecTestSupport.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace codec_test;

namespace {

// Pixels of a tiny picture, row-major, as 0xAARRGGBB.
std::vector<uint32_t> pixelsOf(const PixelBuffer& b) {
  return b.getPixels(b.rect());
}

PixelBufferPtr bufferOf(int w, int h, const std::vector<uint32_t>& argb) {
  auto b = PixelBuffer::create(w, h, true, 0);
  b->setPixels(b->rect(), argb);
  return b;
}

}  // namespace

// --- PNG layouts ---------------------------------------------------------------------------

struct PngLayoutCase {
  const char* name;
  int colorType;
  int bitDepth;
  bool interlaced;
  bool expectTransparent;
  // Two rows of two pixels each, in the file's layout.
  std::vector<std::vector<uint8_t>> rows;
  std::vector<uint32_t> expected;
};

TEST(ImageDecode, PngLayoutsBecomeArgb) {
  const std::vector<PngLayoutCase> cases = {
      {"rgba8",
       PNG_COLOR_TYPE_RGB_ALPHA,
       8,
       false,
       true,
       {{255, 0, 0, 255, 0, 255, 0, 128}, {0, 0, 255, 0, 10, 20, 30, 255}},
       {0xFFFF0000, 0x8000FF00, 0x00000000, 0xFF0A141E}},
      {"rgb8",
       PNG_COLOR_TYPE_RGB,
       8,
       false,
       false,
       {{1, 2, 3, 250, 251, 252}, {0, 0, 0, 255, 255, 255}},
       {0xFF010203, 0xFFFAFBFC, 0xFF000000, 0xFFFFFFFF}},
      {"gray8",
       PNG_COLOR_TYPE_GRAY,
       8,
       false,
       false,
       {{0, 77}, {200, 255}},
       {0xFF000000, 0xFF4D4D4D, 0xFFC8C8C8, 0xFFFFFFFF}},
      {"gray-alpha8",
       PNG_COLOR_TYPE_GRAY_ALPHA,
       8,
       false,
       true,
       {{255, 255, 100, 0}, {0, 255, 128, 128}},
       {0xFFFFFFFF, 0x00000000, 0xFF000000, 0x80808080}},
      {"rgba16",
       PNG_COLOR_TYPE_RGB_ALPHA,
       16,
       false,
       true,
       {{0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF},
        {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
       {0xFFFF0000, 0xFF00FF00, 0xFF808080, 0x00000000}},
      {"rgba8-interlaced",
       PNG_COLOR_TYPE_RGB_ALPHA,
       8,
       true,
       true,
       {{255, 0, 0, 255, 0, 255, 0, 255}, {0, 0, 255, 255, 9, 9, 9, 255}},
       {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF090909}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto png = writePngWithLibpng(2, 2, c.colorType, c.bitDepth, c.interlaced, c.rows);
    const DecodedImage d = decodeImage(png);
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_TRUE(d.error.empty());
    EXPECT_EQ(d.exifOrientation, exif::kNoOrientation);
    EXPECT_EQ(d.pixels->transparent(), c.expectTransparent);
    EXPECT_EQ(pixelsOf(*d.pixels), c.expected);
  }
}

TEST(ImageDecode, PalettePngWithTransparencyKeepsItsAlpha) {
  const std::vector<png_color> palette = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}};
  const std::vector<uint8_t> alpha = {255, 0, 51};  // the last entry has no alpha: opaque
  const auto png =
      writePngWithLibpng(3, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {{0, 1, 2}}, palette, alpha);
  const DecodedImage d = decodeImage(png);
  ASSERT_TRUE(d.ok()) << d.error;
  EXPECT_TRUE(d.pixels->transparent());
  EXPECT_EQ(pixelsOf(*d.pixels), (std::vector<uint32_t>{0xFFFF0000, 0x00000000, 0x3300FF00}));
}

TEST(ImageDecode, PhotosDecodeAtTheirSize) {
  const DecodedImage jpeg = decodeImageFile(fixture("photos/kitten-on-white.jpg"));
  ASSERT_TRUE(jpeg.ok()) << jpeg.error;
  EXPECT_EQ(jpeg.pixels->width(), 640);
  EXPECT_EQ(jpeg.pixels->height(), 480);
  EXPECT_FALSE(jpeg.pixels->transparent());
  // The same pixels as libjpeg-turbo's own reading.
  const RgbPicture ref = readJpegWithTurbo(readBytes(fixture("photos/kitten-on-white.jpg")));
  ASSERT_TRUE(ref.ok);
  for (int y = 0; y < 480; y += 37)
    for (int x = 0; x < 640; x += 41) {
      const uint8_t* p = &ref.rgb[(static_cast<size_t>(y) * 640 + x) * 3];
      const uint32_t expected = 0xFF000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
      ASSERT_EQ(jpeg.pixels->getPixel32(x, y), expected) << x << "," << y;
    }

  const DecodedImage png = decodeImageFile(fixture("photos/person-512.png"));
  ASSERT_TRUE(png.ok()) << png.error;
  EXPECT_EQ(png.pixels->width(), 512);
  EXPECT_EQ(png.pixels->height(), 512);
  const RgbaPicture pngRef = readPngWithLibpng(readBytes(fixture("photos/person-512.png")));
  ASSERT_TRUE(pngRef.error.empty()) << pngRef.error;
  for (int y = 0; y < 512; y += 31)
    for (int x = 0; x < 512; x += 29)
      ASSERT_EQ(png.pixels->getPixel32(x, y), pngRef.argb(x, y)) << x << "," << y;
}

TEST(ImageDecode, AdobeCmykJpegBecomesRgb) {
  // 16 x 8: cyan ink on the left, none on the right, stored inverted as Adobe's files do.
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = 16;
  cinfo.image_height = 8;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(16 * 4, 255);
  for (int x = 0; x < 8; ++x) row[x * 4] = 0;  // full cyan
  JSAMPROW rowPointer = row.data();
  for (int y = 0; y < 8; ++y) jpeg_write_scanlines(&cinfo, &rowPointer, 1);
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  const std::vector<uint8_t> bytes(buffer, buffer + size);
  free(buffer);

  const DecodedImage d = decodeImage(bytes);
  ASSERT_TRUE(d.ok()) << d.error;
  auto near = [](uint32_t p, uint32_t q) {
    for (int s = 0; s <= 16; s += 8)
      if (std::abs(static_cast<int>((p >> s) & 0xFF) - static_cast<int>((q >> s) & 0xFF)) > 6)
        return false;
    return (p >> 24) == 0xFF;
  };
  EXPECT_TRUE(near(d.pixels->getPixel32(2, 4), 0xFF00FFFF))
      << std::hex << d.pixels->getPixel32(2, 4);
  EXPECT_TRUE(near(d.pixels->getPixel32(13, 4), 0xFFFFFFFF))
      << std::hex << d.pixels->getPixel32(13, 4);
}

// --- bad input -----------------------------------------------------------------------------

TEST(ImageDecode, BadFilesGiveAnErrorAndNoPicture) {
  testing_support::TempDir dir;
  std::mt19937 random(11);
  std::vector<uint8_t> noise(10000);
  for (auto& b : noise) b = static_cast<uint8_t>(random());
  std::vector<uint8_t> jpegNoise = noise;  // a JPEG signature over noise
  jpegNoise[0] = 0xFF, jpegNoise[1] = 0xD8, jpegNoise[2] = 0xFF;
  std::vector<uint8_t> pngNoise = noise;
  const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::copy(sig, sig + 8, pngNoise.begin());

  const auto goodPng = readBytes(fixture("photos/person-512.png"));
  const auto goodJpeg = readBytes(fixture("photos/kitten-on-white.jpg"));
  const std::vector<uint8_t> pngCutShort(goodPng.begin(), goodPng.begin() + goodPng.size() / 2);
  const std::vector<uint8_t> pngWithoutEnd(goodPng.begin(), goodPng.end() - 12);  // no IEND
  const std::vector<uint8_t> jpegCutShort(goodJpeg.begin(), goodJpeg.begin() + goodJpeg.size() / 3);
  std::vector<uint8_t> jpegDamaged = goodJpeg;  // entropy data overwritten in the middle
  std::fill(jpegDamaged.begin() + jpegDamaged.size() / 2,
            jpegDamaged.begin() + jpegDamaged.size() / 2 + 200, 0xFF);

  const std::vector<std::pair<std::string, std::vector<uint8_t>>> inMemory = {
      {"empty", {}},
      {"random bytes", noise},
      {"JPEG signature over noise", jpegNoise},
      {"PNG signature over noise", pngNoise},
      {"PNG cut short", pngCutShort},
      {"PNG without its end", pngWithoutEnd},
      {"JPEG cut short", jpegCutShort},
      {"JPEG with damaged data", jpegDamaged},
      {"truncated.jpg", readBytes(fixture("bad/truncated.jpg"))},
      {"exif-header-only-1.jpg", readBytes(fixture("bad/exif-header-only-1.jpg"))},
      {"exif-header-only-2.jpg", readBytes(fixture("bad/exif-header-only-2.jpg"))},
  };
  for (const auto& [name, bytes] : inMemory) {
    SCOPED_TRACE(name);
    const DecodedImage d = decodeImage(bytes);
    EXPECT_FALSE(d.ok());
    EXPECT_EQ(d.pixels, nullptr);
    EXPECT_FALSE(d.error.empty());
    // The same from a file, whose error names the file.
    const auto path = dir / "bad.bin";
    testing_support::writeFile(path, std::string(bytes.begin(), bytes.end()));
    const DecodedImage f = decodeImageFile(path);
    EXPECT_FALSE(f.ok());
    EXPECT_NE(f.error.find("bad.bin"), std::string::npos) << f.error;
  }

  for (const auto& path : {dir / "missing.png", dir.path()}) {
    const DecodedImage d = decodeImageFile(path);
    EXPECT_FALSE(d.ok()) << path;
    EXPECT_FALSE(d.error.empty());
  }
  EXPECT_NE(decodeImage(std::vector<uint8_t>{}).error.find("empty"), std::string::npos);
}

// --- size limits ---------------------------------------------------------------------------

TEST(ImageDecode, JpegOver24MegapixelsIsDecodedAtTheNearestReduction) {
  struct Case {
    int width, height, expectedWidth, expectedHeight;
  };
  // 28 MP halves to 7 MP; 100 MP halves to 25 MP, still too many, so it is quartered.
  for (const Case& c : {Case{7000, 4000, 3500, 2000}, Case{10000, 10000, 2500, 2500}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const DecodedImage d = decodeImage(solidJpeg(c.width, c.height, 200, 40, 90));
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.pixels->width(), c.expectedWidth);
    EXPECT_EQ(d.pixels->height(), c.expectedHeight);
    const uint32_t centre = d.pixels->getPixel32(c.expectedWidth / 2, c.expectedHeight / 2);
    EXPECT_NEAR(static_cast<int>((centre >> 16) & 0xFF), 200, 3);
    EXPECT_NEAR(static_cast<int>((centre >> 8) & 0xFF), 40, 3);
    EXPECT_NEAR(static_cast<int>(centre & 0xFF), 90, 3);
  }
  // A picture of at most 24 MP is decoded at full size.
  const DecodedImage full = decodeImage(solidJpeg(4000, 3000, 1, 2, 3));
  ASSERT_TRUE(full.ok()) << full.error;
  EXPECT_EQ(full.pixels->width(), 4000);
}

TEST(ImageDecode, AJpegIsReducedToTheSmallestSizeWhoseLongSideCoversTheReceiver) {
  // The camera shot is stored 640x428 with orientation 6 and arrives standing: the long side
  // asked for holds whichever way it is turned. Sizes of a reduction round up.
  struct Case {
    int minLongSide, width, height;
  };
  const auto bytes = readBytes(fixture("exif/camera-orient6.jpg"));
  const DecodedImage full = decodeImage(bytes, PictureOrientation::Upright);
  ASSERT_TRUE(full.ok()) << full.error;
  for (const Case& c : {Case{0, 428, 640}, Case{641, 428, 640}, Case{321, 428, 640},
                        Case{320, 214, 320}, Case{161, 214, 320}, Case{160, 107, 160},
                        Case{81, 107, 160}, Case{80, 54, 80}, Case{1, 54, 80}}) {
    SCOPED_TRACE("long side " + std::to_string(c.minLongSide));
    const DecodedImage d = decodeImage(bytes, PictureOrientation::Upright, c.minLongSide);
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.pixels->width(), c.width);
    EXPECT_EQ(d.pixels->height(), c.height);
    EXPECT_EQ(d.exifOrientation, 6);
    // The same picture, upright: its top-left and bottom-right corners match the full one's.
    const int fx = full.pixels->width() - 1, fy = full.pixels->height() - 1;
    const int rx = c.width - 1, ry = c.height - 1;
    for (auto [a, b] : {std::pair{full.pixels->getPixel32(2, 2), d.pixels->getPixel32(0, 0)},
                        {full.pixels->getPixel32(fx - 2, fy - 2), d.pixels->getPixel32(rx, ry)}})
      for (int shift : {0, 8, 16})
        EXPECT_NEAR(static_cast<int>((a >> shift) & 0xFF), static_cast<int>((b >> shift) & 0xFF),
                    40);
  }
  // The file's own size still rules: 28 MP asked for at full size comes halved.
  const DecodedImage big =
      decodeImage(solidJpeg(7000, 4000, 200, 40, 90), PictureOrientation::AsStored, 7000);
  ASSERT_TRUE(big.ok()) << big.error;
  EXPECT_EQ(big.pixels->width(), 3500);
  // A PNG less than twice the long side asked for comes at full size; a larger one is reduced
  // by the largest whole factor that keeps the long side covered (56: 10 pixels).
  for (auto [asked, side] : {std::pair{257, 512}, std::pair{256, 256}, std::pair{10, 10}}) {
    const DecodedImage png =
        decodeImageFile(fixture("photos/person-512.png"), PictureOrientation::AsStored, asked);
    ASSERT_TRUE(png.ok()) << png.error;
    EXPECT_EQ(std::max(png.pixels->width(), png.pixels->height()), side) << "asked " << asked;
  }
}

TEST(ImageDecode, APngIsReducedWhileDecodedToTheMeanOfEachSquare) {
  // Random pixels of random transparency, 103x61: reduced 5 a side to 21x13 for a long side
  // of 20, the last row and column of squares cut by the edge. Each pixel is the mean of the
  // premultiplied pixels of the full-size decode, whether the file is interlaced or not.
  constexpr int kW = 103, kH = 61;
  std::mt19937 random(17);
  std::vector<std::vector<uint8_t>> rows(kH, std::vector<uint8_t>(kW * 4));
  for (auto& row : rows)
    for (uint8_t& v : row) v = static_cast<uint8_t>(random());
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "not interlaced");
    const auto png = writePngWithLibpng(kW, kH, PNG_COLOR_TYPE_RGB_ALPHA, 8, interlaced, rows);
    const DecodedImage full = decodeImage(png);
    const DecodedImage reduced = decodeImage(png, PictureOrientation::AsStored, 20);
    ASSERT_TRUE(full.ok()) << full.error;
    ASSERT_TRUE(reduced.ok()) << reduced.error;
    ASSERT_EQ(reduced.pixels->width(), 21);
    ASSERT_EQ(reduced.pixels->height(), 13);
    EXPECT_TRUE(reduced.pixels->transparent());
    const uint32_t* f = full.pixels->data();
    const uint32_t* r = reduced.pixels->data();
    const int fs = full.pixels->rowPixels(), rs = reduced.pixels->rowPixels();
    int wrong = 0;
    for (int oy = 0; oy < 13; ++oy) {
      for (int ox = 0; ox < 21; ++ox) {
        uint64_t sum[4] = {0, 0, 0, 0};
        int n = 0;
        for (int y = oy * 5; y < std::min(kH, oy * 5 + 5); ++y)
          for (int x = ox * 5; x < std::min(kW, ox * 5 + 5); ++x, ++n)
            for (int c = 0; c < 4; ++c) sum[c] += (f[y * fs + x] >> (24 - 8 * c)) & 0xFF;
        const uint32_t got = r[oy * rs + ox];
        for (int c = 0; c < 4; ++c) {
          const int want = static_cast<int>((sum[c] + n / 2) / n);
          wrong += std::abs(static_cast<int>((got >> (24 - 8 * c)) & 0xFF) - want) > 0;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
  // A picture thinner than the reduction keeps a row of squares.
  const auto thin =
      writePngWithLibpng(64, 1, PNG_COLOR_TYPE_GRAY, 8, false, {std::vector<uint8_t>(64, 200)});
  const DecodedImage d = decodeImage(thin, PictureOrientation::AsStored, 8);
  ASSERT_TRUE(d.ok()) << d.error;
  EXPECT_EQ(d.pixels->width(), 8);
  EXPECT_EQ(d.pixels->height(), 1);
  EXPECT_EQ(d.pixels->getPixel32(7, 0), 0xFFC8C8C8u);
}

TEST(ImageDecode, OverTheLimitAJpegIsRefusedWhenTheUseAsksForIt) {
  // 28 megapixels: reduced for a picked photo, refused for a file the app wrote itself.
  const std::vector<uint8_t> big = solidJpeg(7000, 4000, 200, 40, 90);
  const DecodedImage reduced = decodeImage(big, PictureOrientation::Upright, 300);
  ASSERT_TRUE(reduced.ok()) << reduced.error;
  const DecodedImage refused =
      decodeImage(big, PictureOrientation::Upright, 300, OverLimit::Refuse);
  EXPECT_FALSE(refused.ok());
  EXPECT_NE(refused.error.find("7000x4000, more than the 24 megapixels a picture may have"),
            std::string::npos)
      << refused.error;
  // Within the limit the rule changes nothing: 12 megapixels come reduced as asked.
  const DecodedImage within = decodeImage(solidJpeg(4000, 3000, 1, 2, 3),
                                          PictureOrientation::AsStored, 500, OverLimit::Refuse);
  ASSERT_TRUE(within.ok()) << within.error;
  EXPECT_EQ(within.pixels->width(), 500);
}

TEST(ImageDecode, JpegTooLargeEvenAtOneEighthIsRefused) {
  // A small JPEG whose frame header is made to claim 65000 x 65000 (66 MP even at 1/8).
  std::vector<uint8_t> bytes = solidJpeg(16, 16, 0, 0, 0);
  bool patched = false;
  for (size_t i = 2; i + 9 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
      bytes[i + 5] = 0xFD, bytes[i + 6] = 0xE8;  // height 65000
      bytes[i + 7] = 0xFD, bytes[i + 8] = 0xE8;  // width 65000
      patched = true;
      break;
    }
  }
  ASSERT_TRUE(patched);
  const DecodedImage d = decodeImage(bytes);
  EXPECT_FALSE(d.ok());
  EXPECT_NE(d.error.find("65000x65000"), std::string::npos) << d.error;
}

TEST(ImageDecode, ProgressiveJpegNeedingGigabytesOfCoefficientsIsRefused) {
  // A progressive file keeps every coefficient of the full-size picture while it decodes,
  // reduction or not: 2 bytes a sample, 2.7 GB for the 30000 x 30000 this header claims.
  const std::vector<uint8_t> small = solidJpeg(40, 30, 200, 120, 40, /*progressive=*/true);
  const DecodedImage fine = decodeImage(small);
  ASSERT_TRUE(fine.ok()) << fine.error;
  EXPECT_EQ(fine.pixels->width(), 40);
  EXPECT_EQ(fine.pixels->height(), 30);
  EXPECT_NEAR(static_cast<int>((fine.pixels->getPixel32(20, 15) >> 8) & 0xFF), 120, 3);

  std::vector<uint8_t> huge = small;
  bool patched = false;
  for (size_t i = 2; i + 9 < huge.size(); ++i) {
    if (huge[i] == 0xFF && huge[i + 1] == 0xC2) {  // the progressive frame header
      huge[i + 5] = 0x75, huge[i + 6] = 0x30;      // height 30000
      huge[i + 7] = 0x75, huge[i + 8] = 0x30;      // width 30000
      patched = true;
      break;
    }
  }
  ASSERT_TRUE(patched);
  const DecodedImage d = decodeImage(huge);
  EXPECT_FALSE(d.ok());
  EXPECT_NE(d.error.find("30000x30000, too large to decode from several scans"), std::string::npos)
      << d.error;
}

TEST(ImageDecode, PngOver24MegapixelsIsRefusedBeforeAnyPixelIsRead) {
  auto pngClaiming = [](uint32_t w, uint32_t h) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    for (uint32_t v : {w, h})
      for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<uint8_t>(v >> s));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    appendPngChunk(out, "IHDR", ihdr);
    appendPngChunk(out, "IDAT", {0x78, 0x01});  // the start of a zlib stream, no pixels
    appendPngChunk(out, "IEND", {});
    return out;
  };
  for (auto [w, h] : {std::pair{6001u, 4000u}, std::pair{20000u, 20000u}, std::pair{40000u, 10u}}) {
    const DecodedImage d = decodeImage(pngClaiming(w, h));
    EXPECT_FALSE(d.ok()) << w << "x" << h;
    EXPECT_NE(d.error.find(std::to_string(w) + "x" + std::to_string(h)), std::string::npos)
        << d.error;
  }
  // The reason is the limit passed: a long thin picture of few pixels is too long a side, not
  // too many pixels.
  struct ReasonCase {
    uint32_t w, h;
    const char* reason;
  };
  for (const ReasonCase& c : {ReasonCase{60000, 1, "more than the 32767 pixels a side may have"},
                              ReasonCase{1, 40000, "more than the 32767 pixels a side may have"},
                              ReasonCase{32768, 1000, "more than the 32767 pixels a side may have"},
                              ReasonCase{6001, 4000, "more than the 24 megapixels"},
                              ReasonCase{32767, 733, "more than the 24 megapixels"}}) {
    const std::string error = decodeImage(pngClaiming(c.w, c.h)).error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.w << "x" << c.h << ": " << error;
    if (std::string_view(c.reason).find("side") != std::string_view::npos) {
      EXPECT_EQ(error.find("megapixels"), std::string::npos) << error;
    }
  }
  // Within the limit, the same file gets as far as its missing pixel data.
  const DecodedImage small = decodeImage(pngClaiming(100, 100));
  EXPECT_FALSE(small.ok());
  EXPECT_EQ(small.error.find("100x100"), std::string::npos) << small.error;
}

// --- upright -------------------------------------------------------------------------------

TEST(ImageDecode, UprightTurnsOnlyByTheThreeRotations) {
  // a b c
  // d e f
  const auto src =
      bufferOf(3, 2, {0xFF0000A0, 0xFF0000B0, 0x804020C0, 0xFF0000D0, 0xFF0000E0, 0x00000000});
  const std::vector<uint32_t> stored = pixelsOf(*src);  // as premultiplied storage keeps them
  const uint32_t a = stored[0], b = stored[1], c = stored[2], d = stored[3], e = stored[4],
                 f = stored[5];
  ASSERT_EQ(c >> 24, 0x80u);
  struct Case {
    int orientation, width, height;
    std::vector<uint32_t> pixels;
  };
  const std::vector<Case> turned = {
      {3, 3, 2, {f, e, d, c, b, a}},
      {6, 2, 3, {d, a, e, b, f, c}},  // the top row becomes the right column
      {8, 2, 3, {c, f, b, e, a, d}},  // the top row becomes the left column
  };
  for (const Case& t : turned) {
    SCOPED_TRACE(t.orientation);
    const PixelBufferPtr out = uprightFromExif(src, t.orientation);
    ASSERT_TRUE(out);
    EXPECT_NE(out, src);
    EXPECT_EQ(out->width(), t.width);
    EXPECT_EQ(out->height(), t.height);
    EXPECT_TRUE(out->transparent());
    EXPECT_EQ(pixelsOf(*out), t.pixels);
  }
  for (int o : {0, 1, 2, 4, 5, 7, 9, -1, 65535}) EXPECT_EQ(uprightFromExif(src, o), src) << o;
  EXPECT_EQ(pixelsOf(*src), (std::vector<uint32_t>{a, b, c, d, e, f}));  // the source is kept
  EXPECT_EQ(uprightFromExif(nullptr, 6), nullptr);

  // A picture past the tile size whose sides are no multiple of the blocks turned in one go:
  // every pixel lands where the rule says.
  const int w = 150, h = 71;
  auto big = PixelBuffer::create(w, h, false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) big->setPixel(x, y, static_cast<uint32_t>(x * 1000 + y));
  const PixelBufferPtr cw = uprightFromExif(big, exif::kRotated90Clockwise);
  const PixelBufferPtr ccw = uprightFromExif(big, exif::kRotated90CounterClockwise);
  const PixelBufferPtr half = uprightFromExif(big, exif::kRotated180);
  ASSERT_EQ(cw->width(), h);
  ASSERT_EQ(ccw->height(), w);
  EXPECT_FALSE(cw->transparent());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t p = big->getPixel32(x, y);
      ASSERT_EQ(cw->getPixel32(h - 1 - y, x), p) << x << "," << y;
      ASSERT_EQ(ccw->getPixel32(y, w - 1 - x), p) << x << "," << y;
      ASSERT_EQ(half->getPixel32(w - 1 - x, h - 1 - y), p) << x << "," << y;
    }
}
