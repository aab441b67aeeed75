#include "app/apputils/BMPFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/display/Resample.h"
#include "platform/io/ImageDecode.h"

using kelmora::BMPFunctions;
using platform::IntRect;
using platform::Matrix;
using platform::PixelBuffer;
using platform::PixelBufferPtr;

namespace {

// --- the plain procedure, step by step, as the reference ---------------------------------

uint32_t referenceDistance(uint32_t c1, uint32_t c2) {
  const int da = static_cast<int>(c1 >> 24) - static_cast<int>(c2 >> 24);
  const int dr = static_cast<int>((c1 >> 16) & 0xFF) - static_cast<int>((c2 >> 16) & 0xFF);
  const int dg = static_cast<int>((c1 >> 8) & 0xFF) - static_cast<int>((c2 >> 8) & 0xFF);
  const int db = static_cast<int>(c1 & 0xFF) - static_cast<int>(c2 & 0xFF);
  const auto d =
      static_cast<uint32_t>(std::sqrt(static_cast<double>(da * da + dr * dr + dg * dg + db * db)));
  return d * 255 / 510;
}

PixelBufferPtr referenceFill(const PixelBufferPtr& bitmap, uint32_t x, uint32_t y, uint32_t color,
                             uint32_t tolerance = 0) {
  const int w = bitmap->width(), h = bitmap->height();
  x = std::min<uint32_t>(x, static_cast<uint32_t>(w - 1));
  y = std::min<uint32_t>(y, static_cast<uint32_t>(h - 1));
  tolerance = std::min<uint32_t>(tolerance, 255);
  const uint32_t target = bitmap->getPixel32(static_cast<int>(x), static_cast<int>(y));
  auto mask = PixelBuffer::create(w, h, false, 0xFF000000);
  for (int i = 0; i < w; ++i)
    for (int j = 0; j < h; ++j)
      if (referenceDistance(target, bitmap->getPixel32(i, j)) <= tolerance)
        mask->setPixel32(i, j, 0xFF333333);
  mask->floodFill(static_cast<int>(x), static_cast<int>(y), 0xFFFFFFFF);
  mask->threshold(*mask, mask->rect(), {0, 0}, platform::ThresholdOp::Less, 0xFF666666, 0xFF000000);
  const IntRect r = mask->getColorBoundsRect(0xFFFFFFFF, 0xFFFFFFFF, true);
  for (int j = r.y; j < r.y + r.height; ++j)
    for (int i = r.x; i < r.x + r.width; ++i)
      if (mask->getPixel32(i, j) == 0xFFFFFFFF) bitmap->setPixel32(i, j, color);
  return bitmap;
}

PixelBufferPtr referenceRemoveBackground(const PixelBuffer& photo, int viewWidth,
                                         uint32_t threshold) {
  const double scale = static_cast<double>(viewWidth) / photo.width();
  const int height = static_cast<int>(int64_t{photo.height()} * viewWidth / photo.width());
  PixelBufferPtr canvas;
  if (viewWidth < photo.width()) {
    canvas = platform::resampleArea(photo, viewWidth, height);
  } else if (viewWidth == photo.width()) {
    canvas = PixelBuffer::create(viewWidth, height, true, 0x00FFFFFF);
    canvas->copyPixels(photo, photo.rect(), {0, 0});
  } else {
    canvas = PixelBuffer::create(viewWidth, height, true, 0x00FFFFFF);
    canvas->draw(photo, Matrix{scale, 0, 0, scale, 0, 0}, nullptr, std::nullopt, true);
  }
  const uint32_t color = canvas->getPixel32(1, height / 2) & 0x00FFFFFF;
  return referenceFill(canvas, 1, 1, color, threshold);
}

// --- tiny hand-made pictures -------------------------------------------------------------

// A buffer from rows of characters, one pixel each, through a legend.
struct Legend {
  char key;
  uint32_t argb;
};

PixelBufferPtr picture(const std::vector<std::string>& rows, std::initializer_list<Legend> legend,
                       bool transparent = true) {
  auto b = PixelBuffer::create(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()),
                               transparent, 0);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      for (const Legend& l : legend)
        if (l.key == rows[y][x]) b->setPixel32(static_cast<int>(x), static_cast<int>(y), l.argb);
  return b;
}

// Which pixels became fully transparent, as rows of '.' (cleared) and '#' (kept).
std::vector<std::string> cleared(const PixelBuffer& b) {
  std::vector<std::string> rows(static_cast<size_t>(b.height()), std::string(b.width(), '#'));
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      if ((b.getPixel32(x, y) >> 24) == 0) rows[y][x] = '.';
  return rows;
}

constexpr uint32_t kClear = 0x00FFFFFF;  // alpha 0, as background removal writes

// --- the photos ----------------------------------------------------------------------------

std::filesystem::path fixture(const std::string& name) {
  return std::filesystem::path(KELMORA_FIXTURES_DIR) / name;
}

// The decoded photo; fails the test (it does not skip it) when the picture is missing.
PixelBufferPtr photo(const std::string& name) {
  const auto path = fixture(name);
  EXPECT_TRUE(std::filesystem::exists(path))
      << path << " is missing: run scripts/fixtures.sh (the build runs it)";
  platform::DecodedImage d = platform::decodeImageFile(path);
  EXPECT_TRUE(d.ok()) << name << ": " << d.error;
  return d.pixels;
}

const char* const kPhotos[] = {
    "photos/clothes-dress.jpg",    "photos/clothes-shirt.jpg", "photos/clothes-jacket.jpg",
    "photos/clothes-trousers.jpg", "photos/clothes-shoe.jpg",  "photos/clothes-hat.jpg",
    "photos/clothes-scarf.jpg",    "photos/clothes-skirt.jpg", "photos/kitten-on-white.jpg",
    "photos/dog-on-grey.jpg",      "photos/person-512.png",
};

const uint32_t kThresholds[] = {0, 10, 30, 61, 120, 220, 300};

}  // namespace

// --- colour distance -----------------------------------------------------------------------

TEST(BMPFunctionsColorDifference, WholePartOfTheEuclideanDistanceHalved) {
  struct Case {
    uint32_t c1, c2, expected;
  } cases[] = {
      {0xFF123456, 0xFF123456, 0},    // equal
      {0xFF000000, 0xFF000001, 0},    // d = 1
      {0xFF000000, 0xFF000002, 1},    // d = 2
      {0xFF000000, 0xFF3D0000, 30},   // d = 61
      {0xFF000000, 0xFF3E0000, 31},   // d = 62
      {0xFF000000, 0xFF3D0B01, 30},   // S = 3843, d = 61
      {0xFF000000, 0xFF2C2C00, 31},   // S = 3872, d = 62
      {0x00000000, 0xFF000000, 127},  // alpha counts: d = 255
      {0xFF000000, 0xFFFFFFFF, 220},  // the largest between opaque colours
      {0x00000000, 0xFFFFFFFF, 255},  // d = 510
      {0xFFFFFFFF, 0x00000000, 255},  // symmetric
  };
  for (const Case& c : cases)
    EXPECT_EQ(BMPFunctions::getColorDifference32(c.c1, c.c2), c.expected)
        << std::hex << c.c1 << " " << c.c2;
}

TEST(BMPFunctionsColorDifference, AgreesWithThePlainFormulaEverywhere) {
  std::mt19937 rng(7);
  for (int i = 0; i < 200000; ++i) {
    const uint32_t a = rng(), b = i % 2 ? rng() : a ^ (rng() & 0x1F1F1F1F);
    ASSERT_EQ(BMPFunctions::getColorDifference32(a, b), referenceDistance(a, b))
        << std::hex << a << " " << b;
  }
}

// --- the fill on hand-made pictures --------------------------------------------------------

TEST(BMPFunctionsFloodFill, ReturnsTheBitmapPassedIn) {
  auto b = PixelBuffer::create(3, 3, true, 0xFF808080);
  EXPECT_EQ(BMPFunctions::floodFill(b, 0, 0, kClear, 30).get(), b.get());
  const PixelBufferPtr none;
  EXPECT_EQ(BMPFunctions::floodFill(none, 0, 0, kClear), nullptr);
  auto empty = PixelBuffer::create(0, 0);
  EXPECT_EQ(BMPFunctions::floodFill(empty, 0, 0, kClear).get(), empty.get());
}

// The distance halves the whole part of the Euclidean distance, so at tolerance 0 a pixel
// matches when that whole part is at most 1: equal to the seed, or one off in up to three
// channels. Two off in one channel is a distance of 1 and does not match.
TEST(BMPFunctionsFloodFill, ToleranceZeroFillsOnlyConnectedPixelsOfTheSeedsColour) {
  // 'a' is the seed's colour and 'n' one off in red, green and blue; 'b' is two off in blue,
  // 'c' two off in alpha. The 'a' column at the right is cut off by the 'b' column; the 'a'
  // in the third row touches the area only at a corner of a pixel.
  auto b = picture({"aaab.a",  //
                    "ancb.a",  //
                    "bbab.a",  //
                    "......"},
                   {{'a', 0xFF406080},
                    {'n', 0xFF416181},
                    {'b', 0xFF406082},
                    {'c', 0xFD406080},
                    {'.', 0xFF000000}});
  BMPFunctions::floodFill(b, 0, 0, kClear);
  EXPECT_EQ(cleared(*b), (std::vector<std::string>{"...###",  //
                                                   "..####",  //
                                                   "######",  //
                                                   "######"}));
}

TEST(BMPFunctionsFloodFill, DefaultThresholdMatchesUpToEuclideanDistanceSixtyOne) {
  // Seed black; each other pixel lies at a squared distance S from it. 3843 = 61² + 11² + 1²
  // still has a whole part of 61, 3844 = 62² does not match. Every pixel touches the seed's
  // row, so connection is never what decides.
  struct Case {
    uint32_t argb;
    bool matches;
  } cases[] = {
      {0xFF3D0000, true},   // S = 3721, d = 61
      {0xFF3E0000, false},  // S = 3844, d = 62
      {0xFF3D0B01, true},   // S = 3843
      {0xFF2B2B00, true},   // S = 3698, d = 60
      {0xFF2C2C00, false},  // S = 3872, d = 62
      {0xC2000000, true},   // alpha alone: S = 3721
      {0xC1000000, false},  // S = 3844
  };
  for (const Case& c : cases) {
    // Seed, the case's pixel, then a pixel equal to the seed beyond it: it is filled exactly
    // when the case's pixel lets the fill through.
    auto b = PixelBuffer::create(3, 1, true, 0xFF000000);
    b->setPixel32(1, 0, c.argb);
    BMPFunctions::floodFill(b, 0, 0, kClear, 30);
    EXPECT_EQ(b->getPixel32(1, 0) == 0, c.matches) << std::hex << c.argb;
    EXPECT_EQ(b->getPixel32(2, 0) == 0, c.matches) << std::hex << c.argb;
  }
}

TEST(BMPFunctionsFloodFill, ToleranceIsClampedTo255AndFrom220EveryOpaquePixelMatches) {
  auto make = [] {
    return picture({"kwrg", "bwkc"}, {{'k', 0xFF000000},
                                      {'w', 0xFFFFFFFF},
                                      {'r', 0xFFFF0000},
                                      {'g', 0xFF00FF00},
                                      {'b', 0xFF0000FF},
                                      {'c', 0xFF00FFFF}});
  };
  // Black to white is 220 apart: at 219 the white column stops the fill.
  auto below = BMPFunctions::floodFill(make(), 0, 0, kClear, 219);
  EXPECT_EQ(cleared(*below), (std::vector<std::string>{".###", ".###"}));
  // 46340 and 65535 are where a bound computed from an unclamped tolerance would wrap.
  for (uint32_t tolerance : {220u, 255u, 256u, 1000u, 46340u, 65535u, 0xFFFFFFFFu}) {
    auto all = BMPFunctions::floodFill(make(), 0, 0, kClear, tolerance);
    EXPECT_EQ(cleared(*all), (std::vector<std::string>{"....", "...."})) << tolerance;
  }
  // Above 255 a translucent picture behaves as at 255: transparent black and opaque white
  // (the largest distance there is) still match.
  auto extremes = PixelBuffer::create(2, 1, true, 0);
  extremes->setPixel32(1, 0, 0xFFFFFFFF);
  BMPFunctions::floodFill(extremes, 0, 0, 0x00123456, 5000);
  EXPECT_EQ(extremes->getPixel32(1, 0), 0u);
}

TEST(BMPFunctionsFloodFill, SeedBeyondTheEdgeMovesOntoTheLastColumnOrRow) {
  const std::vector<std::string> rows = {"aaaab",  //
                                         "aaaab",  //
                                         "ccccd"};
  const std::initializer_list<Legend> legend = {
      {'a', 0xFF102030}, {'b', 0xFFA0A0A0}, {'c', 0xFF505050}, {'d', 0xFFE0E0E0}};
  struct Case {
    uint32_t x, y;
    std::vector<std::string> expected;
  } cases[] = {
      {9, 0, {"####.", "####.", "#####"}},
      {0, 9, {"#####", "#####", "....#"}},
      {0xFFFFFFFF, 0xFFFFFFFF, {"#####", "#####", "####."}},
      {4, 2, {"#####", "#####", "####."}},
  };
  for (const Case& c : cases) {
    auto b = picture(rows, legend);
    BMPFunctions::floodFill(b, c.x, c.y, kClear, 10);
    EXPECT_EQ(cleared(*b), c.expected) << c.x << "," << c.y;
  }
}

TEST(BMPFunctionsFloodFill, EnclosedBackgroundAndDiagonalNeighboursStay) {
  // The hole inside the ring has the background's colour but is not connected to it; the
  // lone 'w' at the bottom right touches the background only at a corner of a pixel.
  auto b = picture({"wwwwwww",  //
                    "wpppppw",  //
                    "wpwwwpw",  //
                    "wpppppw",  //
                    "wwwwwpp",  //
                    "wwwwpwp",  //
                    "wwwwppw"},
                   {{'w', 0xFFFCFCFC}, {'p', 0xFF3050A0}});
  BMPFunctions::floodFill(b, 1, 0, kClear, 30);
  EXPECT_EQ(cleared(*b), (std::vector<std::string>{".......",  //
                                                   ".#####.",  //
                                                   ".#####.",  //
                                                   ".#####.",  //
                                                   ".....##",  //
                                                   "....###",  //
                                                   "....###"}));
}

TEST(BMPFunctionsFloodFill, AUniformPictureBecomesEntirelyTransparent) {
  for (auto [w, h] : {std::pair{1, 1}, {1, 300}, {300, 1}, {130, 70}}) {
    auto b = PixelBuffer::create(w, h, true, 0xFF7A8B9C);
    BMPFunctions::floodFill(b, 1, 1, kClear, 30);
    EXPECT_EQ(b->getColorBoundsRect(0xFF000000, 0, false), IntRect{}) << w << "x" << h;
  }
}

TEST(BMPFunctionsFloodFill, WritesTheColourAsSetPixel32Does) {
  // An opaque bitmap keeps alpha 255: the colour's alpha is forced. A translucent colour in
  // a transparent bitmap is stored premultiplied and reads back as setPixel32 leaves it.
  auto opaque = PixelBuffer::create(4, 2, false, 0xFF202020);
  BMPFunctions::floodFill(opaque, 0, 0, 0x00123456);
  EXPECT_EQ(opaque->getPixel32(3, 1), 0xFF123456u);

  auto translucent = PixelBuffer::create(4, 2, true, 0xFF202020);
  auto expected = PixelBuffer::create(1, 1, true, 0);
  expected->setPixel32(0, 0, 0x80FF8001);
  BMPFunctions::floodFill(translucent, 2, 1, 0x80FF8001);
  EXPECT_EQ(translucent->getPixel32(0, 0), expected->getPixel32(0, 0));
  EXPECT_NE(translucent->getPixel32(0, 0), 0x80FF8001u);  // the store really rounded
}

TEST(BMPFunctionsFloodFill, ComparesUnpremultipliedValues) {
  // Two translucent reds stored with the same premultiplied value differ in what was
  // written but read back equal. A darker red of the same low alpha reads back 63 away from
  // the seed and stays, though its stored value lies only 4 away.
  auto b = PixelBuffer::create(3, 1, true, 0);
  b->setPixel32(0, 0, 0x10FF0000);
  b->setPixel32(1, 0, 0x10F80000);
  b->setPixel32(2, 0, 0x10800000);
  ASSERT_EQ(b->getPixel32(0, 0), b->getPixel32(1, 0));
  ASSERT_NE(b->getPixel32(0, 0), b->getPixel32(2, 0));
  BMPFunctions::floodFill(b, 0, 0, 0xFF00FF00, 10);
  EXPECT_EQ(b->getPixel32(0, 0), 0xFF00FF00u);
  EXPECT_EQ(b->getPixel32(1, 0), 0xFF00FF00u);
  EXPECT_EQ(b->getPixel32(2, 0), 0x10800000u);

  // A stored value of alpha 0 reads as 0 whatever its colour bits: it matches a transparent
  // seed at tolerance 0. Such values can only come from writing the store directly.
  auto raw = PixelBuffer::create(20, 1, true, 0);
  for (int x = 1; x < 20; ++x) raw->data()[x] = 0x00FF8040u;
  raw->markModified();
  BMPFunctions::floodFill(raw, 0, 0, 0xFF00FF00);
  EXPECT_EQ(raw->getPixel32(19, 0), 0xFF00FF00u);
}

TEST(BMPFunctionsFloodFill, LeavesTheBitmapMarkedModified) {
  auto b = PixelBuffer::create(8, 8, true, 0xFF000000);
  const uint64_t before = b->version();
  BMPFunctions::floodFill(b, 0, 0, kClear);
  EXPECT_GT(b->version(), before);
  // The lock taken for the passes is given back: later writes still bump the version.
  const uint64_t after = b->version();
  b->setPixel32(0, 0, 0xFF000000);
  EXPECT_GT(b->version(), after);
}

// Random pictures of a few close colours (some translucent, some fully transparent), so
// that areas are ragged, wind back on themselves and depend on the tolerance; the widths
// lie on both sides of the 8 and 16 pixels that the scans take at once.
TEST(BMPFunctionsFloodFill, MatchesThePlainProcedureOnRandomPictures) {
  std::mt19937 rng(2024);
  const int widths[] = {1, 2, 7, 15, 16, 17, 63, 64, 65, 127, 129, 200};
  for (int round = 0; round < 400; ++round) {
    const int w = widths[round % std::size(widths)];
    const int h = 1 + static_cast<int>(rng() % 24);
    const bool transparent = round % 5 != 0;
    std::vector<uint32_t> palette;
    const uint32_t base = rng() | 0xFF000000u;
    for (int i = 0; i < 4; ++i) {
      uint32_t c = base ^ (rng() & 0x003F3F3Fu);
      if (i == 3 && round % 3 == 0) c = (c & 0x00FFFFFFu) | ((rng() % 256) << 24);
      if (i == 2 && round % 7 == 0) c = 0;
      palette.push_back(c);
    }
    auto a = PixelBuffer::create(w, h, transparent, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Mostly the first colour, in long runs, so that the fill winds through the picture.
        const uint32_t r = rng() % 16;
        a->setPixel32(x, y, palette[r < 10 ? 0 : r < 13 ? 1 : r < 15 ? 2 : 3]);
      }
    auto b = a->clone();
    const uint32_t x = rng() % (w + 3), y = rng() % (h + 3);
    const uint32_t tolerance = rng() % 70;
    const uint32_t color = round % 2 ? kClear : rng();
    referenceFill(a, x, y, color, tolerance);
    BMPFunctions::floodFill(b, x, y, color, tolerance);
    ASSERT_TRUE(a->equals(*b)) << "round " << round << ": " << w << "x" << h << " seed " << x << ","
                               << y << " tolerance " << tolerance;
  }
}

// A serpentine corridor one pixel wide: the fill must go left and right, up and down, over
// and over, through every row.
TEST(BMPFunctionsFloodFill, FollowsAWindingCorridor) {
  const int w = 150, h = 41;
  auto a = PixelBuffer::create(w, h, true, 0xFF000000);
  for (int y = 0; y < h; y += 2) {
    a->fillRect({1, y, w - 2, 1}, 0xFFFFFFFF);
    if (y + 1 < h) a->setPixel32((y / 2) % 2 ? 1 : w - 2, y + 1, 0xFFFFFFFF);
  }
  auto b = a->clone();
  referenceFill(a, 1, 0, kClear, 30);
  BMPFunctions::floodFill(b, 1, 0, kClear, 30);
  EXPECT_TRUE(a->equals(*b));
  EXPECT_EQ(b->getPixel32(1, h - 1) >> 24, 0u);  // the far end was reached
}

// --- the photos ----------------------------------------------------------------------------

// Each photo as decoded, at every threshold, from the corner the add-item screen uses and
// from the middle as the magic wand would: the same pixels as the plain procedure.
TEST(BMPFunctionsPhotos, FloodFillMatchesThePlainProcedure) {
  for (const char* name : kPhotos) {
    const PixelBufferPtr source = photo(name);
    ASSERT_NE(source, nullptr) << name;
    const uint32_t seeds[2][2] = {
        {1, 1},
        {static_cast<uint32_t>(source->width() / 2), static_cast<uint32_t>(source->height() / 2)}};
    for (uint32_t t : kThresholds)
      for (const auto& seed : seeds) {
        auto expected = referenceFill(source->clone(), seed[0], seed[1], kClear, t);
        auto actual = BMPFunctions::floodFill(source->clone(), seed[0], seed[1], kClear, t);
        EXPECT_TRUE(expected->equals(*actual))
            << name << " threshold " << t << " seed " << seed[0] << "," << seed[1];
      }
  }
}

TEST(BMPFunctionsPhotos, BackgroundRemovalMatchesThePlainProcedure) {
  struct Case {
    const char* name;
    int viewWidth;
    uint32_t threshold;
  } cases[] = {
      {"photos/dog-on-grey.jpg", 640, 0},      {"photos/dog-on-grey.jpg", 640, 30},
      {"photos/dog-on-grey.jpg", 480, 61},     {"photos/dog-on-grey.jpg", 720, 120},
      {"photos/kitten-on-white.jpg", 640, 30}, {"photos/kitten-on-white.jpg", 1080, 10},
      {"photos/clothes-shirt.jpg", 640, 30},   {"photos/clothes-hat.jpg", 480, 120},
      {"photos/person-512.png", 640, 30},      {"photos/person-13mp.jpg", 640, 30},
      {"photos/person-512.png", 512, 30},
  };
  for (const Case& c : cases) {
    const PixelBufferPtr source = photo(c.name);
    ASSERT_NE(source, nullptr) << c.name;
    auto expected = referenceRemoveBackground(*source, c.viewWidth, c.threshold);
    auto actual = BMPFunctions::removeBackground(*source, c.viewWidth, c.threshold);
    EXPECT_EQ(actual->width(), c.viewWidth) << c.name;
    EXPECT_EQ(actual->height(), source->height() * c.viewWidth / source->width()) << c.name;
    EXPECT_TRUE(expected->equals(*actual))
        << c.name << " at " << c.viewWidth << " threshold " << c.threshold;
  }
}

// The clothes lie on pure white: at the default threshold the white around each piece goes,
// the piece stays. Everything the fill did not clear is the scaled photo, untouched.
TEST(BMPFunctionsPhotos, ClothesOnWhiteComeOutWithATransparentBackground) {
  for (const char* name : kPhotos) {
    if (std::string(name).find("clothes-") == std::string::npos) continue;
    const PixelBufferPtr source = photo(name);
    ASSERT_NE(source, nullptr) << name;
    auto out = BMPFunctions::removeBackground(*source, 400, 30);
    ASSERT_EQ(out->width(), 400);
    ASSERT_EQ(out->height(), 400);

    // The drawn photo without the fill, to tell kept pixels from cleared ones.
    auto drawn = PixelBuffer::create(400, 400, true, 0x00FFFFFF);
    drawn->draw(*source, Matrix{2, 0, 0, 2, 0, 0}, nullptr, std::nullopt, true);
    int clearedCount = 0, opaqueCount = 0, changed = 0;
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 400; ++x) {
        const uint32_t p = out->getPixel32(x, y);
        if (p == 0)
          ++clearedCount;
        else if (p != drawn->getPixel32(x, y))
          ++changed;
        if ((p >> 24) == 255) ++opaqueCount;
      }
    EXPECT_EQ(changed, 0) << name;
    for (auto [x, y] : {std::pair{0, 0}, {399, 0}, {0, 399}, {399, 399}})
      EXPECT_EQ(out->getPixel32(x, y), 0u) << name << " corner " << x << "," << y;
    // At least a quarter of the picture is background, at least a twentieth is the piece,
    // opaque. The piece keeps clear of the top and the sides (some stand on the bottom).
    EXPECT_GT(clearedCount, 400 * 400 / 4) << name;
    EXPECT_GT(opaqueCount, 400 * 400 / 20) << name;
    const IntRect piece = out->getColorBoundsRect(0xFF000000, 0, false);
    EXPECT_GT(piece.x, 0) << name;
    EXPECT_GT(piece.y, 0) << name;
    EXPECT_LT(piece.right(), 400) << name;
  }
}

TEST(BMPFunctionsBackgroundRemoval, ScalesToTheViewWidthDroppingTheFraction) {
  struct Case {
    int w, h, viewWidth, expectedHeight;
  } cases[] = {
      {640, 480, 320, 240},   {480, 640, 320, 426},  // 426.67
      {3, 7, 2, 4},           {7, 3, 10, 4},         // 4.67 and 4.29
      {3120, 4208, 640, 863}, {1, 1, 5, 5},
      {100, 1, 50, 0},  // half a row: nothing left to fill
  };
  for (const Case& c : cases) {
    const auto source = PixelBuffer::create(c.w, c.h, false, 0xFF336699);
    auto out = BMPFunctions::removeBackground(*source, c.viewWidth, 30);
    EXPECT_EQ(out->width(), c.viewWidth) << c.w << "x" << c.h;
    EXPECT_EQ(out->height(), c.expectedHeight) << c.w << "x" << c.h;
    EXPECT_TRUE(out->transparent());
    // One uniform colour: all of it is background.
    EXPECT_EQ(out->getColorBoundsRect(0xFF000000, 0, false), IntRect{}) << c.w << "x" << c.h;
  }
  const auto source = PixelBuffer::create(4, 4, false, 0xFF336699);
  EXPECT_EQ(BMPFunctions::removeBackground(*source, 0, 30)->width(), 0);
  const auto empty = PixelBuffer::create(0, 0);
  EXPECT_EQ(BMPFunctions::removeBackground(*empty, 640, 30)->width(), 0);
}

TEST(BMPFunctionsBackgroundRemoval, FillsFromOneInFromTheCornerWithTheThreshold) {
  // A one-pixel frame of another colour round a light background holding a dark square:
  // the seed (1, 1) lies inside the frame, so the frame stays and the background goes.
  // A slight gradient in the background needs some threshold to go as a whole.
  auto source = PixelBuffer::create(40, 40, false, 0xFF101010);
  for (int y = 1; y < 39; ++y)
    for (int x = 1; x < 39; ++x) source->setPixel32(x, y, 0xFFE0E0E0 + ((x / 4) * 0x010101u));
  source->fillRect({15, 15, 10, 10}, 0xFF202020);
  auto strict = BMPFunctions::removeBackground(*source, 40, 0);
  auto loose = BMPFunctions::removeBackground(*source, 40, 30);
  EXPECT_EQ(strict->getPixel32(0, 0), 0xFF101010u);
  EXPECT_EQ(loose->getPixel32(0, 0), 0xFF101010u);
  EXPECT_EQ(loose->getPixel32(20, 20), 0xFF202020u);
  EXPECT_EQ(loose->getPixel32(1, 1), 0u);
  EXPECT_EQ(loose->getPixel32(37, 37), 0u);
  EXPECT_EQ(strict->getPixel32(1, 1), 0u);
  EXPECT_NE(strict->getPixel32(37, 37), 0u);  // beyond the seed's exact colour
  EXPECT_TRUE(referenceRemoveBackground(*source, 40, 30)->equals(*loose));
  EXPECT_TRUE(referenceRemoveBackground(*source, 40, 0)->equals(*strict));
}

TEST(BMPFunctionsBackgroundRemoval, APhotoScaledTallerThanABufferHoldsGivesNoPixels) {
  // One pixel wide and sixty high, widened to 640: 38400 rows, more than a buffer stores.
  const auto thin = PixelBuffer::create(1, 60, false, 0xFF336699);
  const PixelBufferPtr out = BMPFunctions::removeBackground(*thin, 640, 30);
  EXPECT_EQ(out->height(), 0);
  // Just within the limit the photo is still processed.
  const auto tall = PixelBuffer::create(1, 51, false, 0xFF336699);
  const PixelBufferPtr kept = BMPFunctions::removeBackground(*tall, 640, 30);
  EXPECT_EQ(kept->width(), 640);
  EXPECT_EQ(kept->height(), 32640);
  EXPECT_EQ(kept->getPixel32(320, 16000), 0u);
  // A bitmap without stored pixels is handed back untouched.
  const auto unstored = PixelBuffer::create(40000, 2, true, 0);
  ASSERT_EQ(unstored->data(), nullptr);
  EXPECT_EQ(BMPFunctions::floodFill(unstored, 1, 1, 0, 30), unstored);
  EXPECT_EQ(BMPFunctions::removeBackground(*unstored, 640, 30)->height(), 0);
}
