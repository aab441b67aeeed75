/*
 * Checks how a pixel buffer stores, reads and alters its pixels and how it reports changes. Values
 * go in and come out unpremultiplied but are held premultiplied, so tests read through getPixel32
 * or getPixels when the colour counts and through storedAt when the exact stored word counts.
 * Small buffers are built from literal rows, an operation runs, and the expected rows follow from
 * hand arithmetic or, for random flood fills, from a plain reference fill. Changes are watched
 * through two counters, the buffer's own version and the display generation, sampled before the
 * write under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/display/Changes.h"
#include "platform/display/PixelBuffer.h"

using namespace platform;

namespace {

// These colours are opaque, so their premultiplied and unpremultiplied forms are the same word and
// they can be compared with either kind of read.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
constexpr uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// A buffer holding the given row-major unpremultiplied values.
PixelBufferPtr makeBuffer(int w, int h, const std::vector<uint32_t>& argb,
                          bool transparent = true) {
  // The buffer starts cleared, so places that a short vector does not reach hold 0.
  auto b = PixelBuffer::create(w, h, transparent, 0);
  b->setPixels(b->rect(), argb);
  return b;
}

std::vector<uint32_t> pixelsOf(const PixelBuffer& b) {
  return b.getPixels(b.rect());
}

// Reads the premultiplied word itself, with no conversion on the way. Rows are rowPixels() apart,
// which need not equal the width, so an index built from the width could land in the wrong row.
uint32_t storedAt(const PixelBuffer& b, int x, int y) {
  return b.data()[static_cast<size_t>(y) * b.rowPixels() + x];
}

// Each channel of `actual` within `tolerance` of `expected`.
::testing::AssertionResult argbNear(uint32_t actual, uint32_t expected, int tolerance) {
  // Takes the four bytes from blue at shift 0 up to alpha at shift 24 and stops at the first one
  // out of tolerance; the message still shows both whole values.
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((actual >> shift) & 0xFF);
    const int e = static_cast<int>((expected >> shift) & 0xFF);
    if (std::abs(a - e) > tolerance) {
      char text[64];
      std::snprintf(text, sizeof text, "0x%08X vs expected 0x%08X", actual, expected);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

// Both arguments must stay within 0 to 255, since a larger value would spill into the neighbouring
// channel.
uint32_t grey(uint32_t a, uint32_t c) {
  return (a << 24) | (c << 16) | (c << 8) | c;
}

}  // namespace

// --- premultiplied storage --------------------------------------------------------------------

TEST(PixelBufferPremultiply, ExactRoundingForEveryAlphaAndChannel) {
  for (uint32_t a = 0; a < 256; ++a) {
    for (uint32_t c = 0; c < 256; ++c) {
      // The expected value is c * a / 255 rounded to nearest: c = 100 at a = 128 gives 50.2,
      // stored as 50. With zero alpha the colour is dropped as well, so the whole word is 0.
      const uint32_t p = premultiply(grey(a, c));
      const uint32_t expected =
          a == 0 ? 0 : grey(a, static_cast<uint32_t>(std::lround(c * a / 255.0)));
      ASSERT_EQ(p, expected) << "a=" << a << " c=" << c;
      // Only c <= a is a valid premultiplied channel. Here the grey is taken as a stored value and
      // divided back: c = 64 at a = 128 gives 127.5, which rounds up to 128.
      if (c <= a && a > 0) {
        const uint32_t back = static_cast<uint32_t>(std::lround(c * 255.0 / a));
        ASSERT_EQ(unpremultiply(grey(a, c)), grey(a, back)) << "a=" << a << " c=" << c;
      }
      // A colour comes back as exactly as its alpha allows: within 127.5 / a + 0.5.
      if (a > 0) {
        const int back = static_cast<int>(unpremultiply(p) & 0xFF);
        // The bound widens as alpha falls because fewer stored levels remain: it is 1 at a = 255
        // but 128 at a = 1, where a channel can only be stored as 0 or 1.
        ASSERT_LE(std::abs(back - static_cast<int>(c)), 127.5 / a + 0.5) << "a=" << a << " c=" << c;
      }
    }
  }
  // A stored red of 0xFF over an alpha of 0x40 would divide out to far more than 255, so the
  // result must stop at 0xFF and not wrap into alpha.
  EXPECT_EQ(unpremultiply(0x40FF0000), 0x40FF0000u);  // invalid colour above alpha: clamped
  EXPECT_EQ(unpremultiply(0x00123456), 0u);
}

// Bulk reads use their own table; they must agree with the inline helper for every stored
// value, valid or not.
TEST(PixelBufferPremultiply, BulkReadsAgreeWithSinglePixelReads) {
  auto b = PixelBuffer::create(256, 256, true, 0);
  // Gives each pair its own pixel, with alpha as the row and colour as the column. Red and blue
  // carry the colour while green stays 0, so a channel read from the wrong place shows up. Pairs
  // with c > a are invalid premultiplied values, put there on purpose.
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t c = 0; c < 256; ++c)
      b->data()[a * b->rowPixels() + c] = (a << 24) | (c << 16) | c;
  // Writing through data() goes round the pixel setters, so the change has to be announced by hand
  // before the buffer is read.
  b->markModified();
  const std::vector<uint32_t> bulk = pixelsOf(*b);
  for (uint32_t a = 0; a < 256; ++a) {
    for (uint32_t c = 0; c < 256; ++c) {
      const uint32_t raw = (a << 24) | (c << 16) | c;
      // The returned vector is packed, so its row step is the width of 256 and not rowPixels().
      ASSERT_EQ(bulk[a * 256 + c], unpremultiply(raw)) << "a=" << a << " c=" << c;
      ASSERT_EQ(b->getPixel32(static_cast<int>(c), static_cast<int>(a)), unpremultiply(raw));
    }
  }
}

// --- single pixels ---------------------------------------------------------------------------

TEST(PixelBufferPixels, GetSetRoundTrips) {
  auto b = PixelBuffer::create(4, 4, true, 0);
  b->setPixel32(0, 0, 0xFF123456);
  EXPECT_EQ(b->getPixel32(0, 0), 0xFF123456u);
  b->setPixel32(1, 0, 0x00ABCDEF);
  EXPECT_EQ(b->getPixel32(1, 0), 0u);
  // At alpha 0x80 a channel may come back one off: 0x41 is 65, stored as 65 * 128 / 255 = 32.6, so
  // 33, and read back as 65.7, so 66. Hence the tolerance of 1.
  b->setPixel32(2, 0, 0x80FF8041);
  EXPECT_TRUE(argbNear(b->getPixel32(2, 0), 0x80FF8041, 1));
  b->setPixel32(3, 0, 0x03FFFFFF);
  EXPECT_EQ(b->getPixel32(3, 0) >> 24, 0x03u);

  b->setPixel(0, 1, 0xAA123456);  // the top byte of an RGB value is not alpha
  EXPECT_EQ(b->getPixel32(0, 1), 0xFF123456u);
  EXPECT_EQ(b->getPixel(0, 1), 0x123456u);
  b->setPixel(2, 0, 0x010203);  // a translucent pixel becomes opaque
  EXPECT_EQ(b->getPixel32(2, 0), 0xFF010203u);
  EXPECT_EQ(b->getPixel(2, 3), 0u);

  // The four places lie one step past each side. Writes there must be dropped without a version
  // bump, since a bump would report a change that did not happen.
  const uint64_t v = b->version();
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 4}}) {
    b->setPixel32(x, y, kRed);
    EXPECT_EQ(b->getPixel32(x, y), 0u);
    EXPECT_EQ(b->getPixel(x, y), 0u);
  }
  EXPECT_EQ(b->version(), v);
}

TEST(PixelBufferPixels, GetAndSetPixelsInRectangles) {
  auto b =
      makeBuffer(3, 2, {1 | kBlack, 2 | kBlack, 3 | kBlack, 4 | kBlack, 5 | kBlack, 6 | kBlack});
  EXPECT_EQ(b->getPixel32(2, 1), 6 | kBlack);
  // Places outside the buffer read 0 and keep the rectangle's shape.
  EXPECT_EQ(b->getPixels({1, -1, 3, 2}),
            (std::vector<uint32_t>{0, 0, 0, 2 | kBlack, 3 | kBlack, 0}));
  // A zero width leaves no places to report, so the result is empty in spite of the height of 5.
  EXPECT_TRUE(b->getPixels({0, 0, 0, 5}).empty());

  // Values for places outside are skipped; a short vector leaves the rest alone.
  b->setPixels({-1, 0, 2, 2}, {kRed, kGreen, kRed, kBlue});
  // Column -1 uses up the first value of each row, so x = 0 receives green in row 0 and blue in
  // row 1. Skipped places still consume their values; otherwise the later ones would slide into
  // wrong pixels.
  EXPECT_EQ(pixelsOf(*b),
            (std::vector<uint32_t>{kGreen, 2 | kBlack, 3 | kBlack, kBlue, 5 | kBlack, 6 | kBlack}));
  // Three values for four places fill (1, 0), (2, 0) and (1, 1) in row order; (2, 1) keeps its 6.
  b->setPixels({1, 0, 2, 2}, {kWhite, kWhite, kWhite});
  EXPECT_EQ(pixelsOf(*b),
            (std::vector<uint32_t>{kGreen, kWhite, kWhite, kBlue, kWhite, 6 | kBlack}));
}

TEST(PixelBufferPixels, OpaqueBufferForcesAlphaOnEveryWrite) {
  auto translucent = makeBuffer(2, 1, {0x80FF0000, 0x00000000});
  // Each entry tries to bring an alpha below 0xFF into an opaque buffer by a different route. A
  // new writing operation belongs in this table, because a stored alpha below 0xFF would break the
  // rule that such a buffer reads as opaque.
  const std::vector<std::pair<std::string, std::function<void(PixelBuffer&)>>> writes = {
      {"setPixel32", [](PixelBuffer& b) { b.setPixel32(0, 0, 0x00FF0000); }},
      {"setPixels",
       [](PixelBuffer& b) {
         b.setPixels({0, 0, 2, 1}, {0x80FF0000, 0});
       }},
      {"fillRect",
       [](PixelBuffer& b) {
         b.fillRect({0, 0, 4, 4}, 0x10FF0000);
       }},
      {"floodFill", [](PixelBuffer& b) { b.floodFill(0, 0, 0x20FF0000); }},
      {"copyPixels",
       [&](PixelBuffer& b) {
         b.copyPixels(*translucent, {0, 0, 2, 1}, {0, 0});
       }},
      {"copyPixels merge",
       [&](PixelBuffer& b) {
         b.copyPixels(*translucent, {0, 0, 2, 1}, {0, 0}, nullptr, {}, true);
       }},
      {"copyPixels masked",
       [&](PixelBuffer& b) {
         b.copyPixels(*translucent, {0, 0, 2, 1}, {0, 0}, translucent.get());
       }},
      {"copyChannel",
       [&](PixelBuffer& b) {
         b.copyChannel(*translucent, {0, 0, 2, 1}, {0, 0}, Channel::Alpha, Channel::Alpha);
       }},
      {"threshold",
       [&](PixelBuffer& b) {
         // Covers both ways of writing in one call: the clear second pixel equals 0 and receives
         // the replacement colour, while the translucent first one fails and arrives through
         // copySource.
         b.threshold(*translucent, {0, 0, 2, 1}, {0, 0}, ThresholdOp::Equal, 0, 0x00FF0000,
                     0xFFFFFFFF, true);
       }},
      {"colorTransform",
       [](PixelBuffer& b) {
         // The fourth value is the alpha multiplier, so 0 would wipe out a transparent buffer's
         // pixels; here alpha must still read 0xFF.
         b.colorTransform(b.rect(), {1, 1, 1, 0, 0, 0, 0, 0});
       }},
  };
  for (const auto& [name, write] : writes) {
    auto b = PixelBuffer::create(2, 2, false, 0x00336699);
    write(*b);
    // Reads the whole 2 by 2 buffer, so pixels that the operation did not touch are checked too.
    for (uint32_t p : pixelsOf(*b)) EXPECT_EQ(p >> 24, 0xFFu) << name;
  }

  auto b = PixelBuffer::create(2, 1, false, 0x00336699);
  EXPECT_EQ(b->getPixel32(1, 0), 0xFF336699u);
  b->setPixel32(0, 0, 0x00FF0000);
  EXPECT_EQ(b->getPixel32(0, 0), kRed);
  // A stored pixel from a transparent buffer keeps its colour; a fully transparent one has
  // none left and arrives black.
  b->copyPixels(*translucent, {0, 0, 2, 1}, {0, 0});
  EXPECT_EQ(pixelsOf(*b), (std::vector<uint32_t>{kRed, kBlack}));
}

// --- whole-buffer operations ------------------------------------------------------------------

TEST(PixelBufferOps, FillRectIsClippedToTheBuffer) {
  auto b = PixelBuffer::create(4, 4, true, kWhite);
  // The rectangle spans x from -1 to 1 and y from 2 to 6, which leaves columns 0 and 1 of rows 2
  // and 3. The colour replaces the white and is not blended over it, so the stored word is
  // 0x80800000.
  b->fillRect({-1, 2, 3, 5}, 0x80FF0000);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(storedAt(*b, x, y), (x < 2 && y >= 2) ? 0x80800000u : 0xFFFFFFFFu) << x << "," << y;

  // Each of the next three rectangles clips to nothing: one starts at the right edge, one has no
  // width, and one ends at x = -1 because the right side is exclusive. None may bump the version.
  const uint64_t v = b->version();
  b->fillRect({4, 0, 2, 2}, kRed);
  b->fillRect({0, 0, 0, 4}, kRed);
  b->fillRect({-3, -3, 2, 9}, kRed);
  EXPECT_EQ(b->version(), v);
}

TEST(PixelBufferOps, CloneCopiesStoredPixelsAndSharesNothing) {
  auto b = makeBuffer(3, 2, {0x80FF8040, 0x01FFFFFF, 0, kRed, 0xFE123456, kBlue});
  auto c = b->clone();
  EXPECT_EQ(c->width(), 3);
  EXPECT_EQ(c->height(), 2);
  EXPECT_TRUE(c->transparent());
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(storedAt(*c, x, y), storedAt(*b, x, y));
  EXPECT_TRUE(c->equals(*b));

  // One unit of blue is enough to tell the two apart even after premultiplying: at alpha 0xFE,
  // 0x56 is stored as 86 and 0x57 as 87.
  c->setPixel32(1, 1, 0xFE123457);
  EXPECT_FALSE(c->equals(*b));
  // The original must be unaffected by the write to the clone. The expected value takes the same
  // trip through storage, so rounding cannot fail the check.
  EXPECT_EQ(b->getPixel32(1, 1), unpremultiply(premultiply(0xFE123456)));
  // Both hold three pixels, so equality has to compare the shape and not just the pixel data.
  EXPECT_FALSE(PixelBuffer::create(3, 1)->equals(*PixelBuffer::create(1, 3)));
  EXPECT_FALSE(PixelBuffer::create(2, 2, false)->clone()->transparent());
}

TEST(PixelBufferCopyPixels, PlainCopyKeepsStoredValuesExactly) {
  auto src = makeBuffer(3, 2, {0x80FF8040, 0x01FFFFFF, 0, kRed, 0x7F102030, kBlue});
  auto dst = PixelBuffer::create(4, 3, true, kGreen);
  // Without merging, even the fully clear source pixel overwrites the green beneath it. The
  // comparison uses stored words, so a conversion that changed one by a single unit would be
  // caught.
  dst->copyPixels(*src, {0, 0, 3, 2}, {1, 1});
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      if (x >= 1 && y >= 1)
        EXPECT_EQ(storedAt(*dst, x, y), storedAt(*src, x - 1, y - 1)) << x << "," << y;
      else
        EXPECT_EQ(dst->getPixel32(x, y), kGreen) << x << "," << y;
    }
  }
}

TEST(PixelBufferCopyPixels, MergeAlphaCompositesSourceOver) {
  auto src = makeBuffer(3, 1, {0x80FF0000, 0x00FF0000, kBlue});
  auto dst = makeBuffer(3, 1, {kBlue, kGreen, kRed});
  dst->copyPixels(*src, {0, 0, 3, 1}, {0, 0}, nullptr, {}, true);
  // Premultiplied red 0x80 over blue keeps 127 of blue's 255.
  EXPECT_EQ(storedAt(*dst, 0, 0), 0xFF80007Fu);
  EXPECT_EQ(dst->getPixel32(1, 0), kGreen);  // transparent source leaves the destination
  EXPECT_EQ(dst->getPixel32(2, 0), kBlue);   // opaque source replaces it

  auto clear = PixelBuffer::create(1, 1, true, 0);
  // Over a clear destination the source-over sum adds nothing to the source, so the stored word
  // must arrive unchanged.
  clear->copyPixels(*src, {0, 0, 1, 1}, {0, 0}, nullptr, {}, true);
  EXPECT_EQ(storedAt(*clear, 0, 0), storedAt(*src, 0, 0));
  auto half = makeBuffer(1, 1, {0x8000FF00});
  half->copyPixels(*src, {0, 0, 1, 1}, {0, 0}, nullptr, {}, true);
  // 0x80 + 0x80 * 127 / 255 = 0xC0 alpha; red 0x80; green 0x80 * 127 / 255 = 0x40.
  EXPECT_EQ(storedAt(*half, 0, 0), 0xC0804000u);
}

TEST(PixelBufferCopyPixels, AlphaBitmapScalesAlphaAndReplacesWithoutMerge) {
  auto src = PixelBuffer::create(4, 1, true, kRed);
  // The alpha bitmap's colours do not matter, only its alpha; alphaPoint {1, 0} matches
  // srcRect's corner, so source x takes the alpha at x + 1.
  auto alpha = makeBuffer(5, 1, {kBlue, 0xFF00FF00, 0x8000FF00, 0x00000000, 0x40FFFFFF});
  auto dst = PixelBuffer::create(4, 1, true, kGreen);
  // The alphas taken are 0xFF, 0x80, 0 and 0x40. Alpha and colour are both scaled, since the
  // stored form needs colour no greater than alpha: red at 0x80 becomes 0x80800000.
  dst->copyPixels(*src, {0, 0, 4, 1}, {0, 0}, alpha.get(), {1, 0});
  EXPECT_EQ(storedAt(*dst, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(storedAt(*dst, 1, 0), 0x80800000u);
  EXPECT_EQ(storedAt(*dst, 2, 0), 0u);  // replaced, not merged: the green is gone
  EXPECT_EQ(storedAt(*dst, 3, 0), 0x40400000u);

  auto merged = PixelBuffer::create(4, 1, true, kGreen);
  // Masking comes before merging. Source pixel 1 is first cut to 0x80800000, then laid over green,
  // which keeps 255 * 127 / 255 = 0x7F. Pixel 2 is cut to nothing and so leaves the green alone.
  merged->copyPixels(*src, {0, 0, 4, 1}, {0, 0}, alpha.get(), {1, 0}, true);
  EXPECT_EQ(merged->getPixel32(0, 0), kRed);
  EXPECT_EQ(storedAt(*merged, 1, 0), 0xFF807F00u);
  EXPECT_EQ(merged->getPixel32(2, 0), kGreen);

  // Where the alpha bitmap has no pixel, nothing is copied.
  auto narrow = makeBuffer(2, 1, {kWhite, kWhite});
  auto partial = PixelBuffer::create(4, 1, true, kGreen);
  // Source x = 0 takes its alpha at x = 1, the last column of the narrow bitmap. From x = 1 on the
  // alpha would lie outside, so those destination pixels stay green instead of being cleared.
  partial->copyPixels(*src, {0, 0, 4, 1}, {0, 0}, narrow.get(), {1, 0});
  EXPECT_EQ(pixelsOf(*partial), (std::vector<uint32_t>{kRed, kGreen, kGreen, kGreen}));
}

TEST(PixelBufferCopyPixels, ClipsOnEverySide) {
  // Source pixel (x, y) holds 0xFF0000yx, so every arriving pixel names its origin.
  std::vector<uint32_t> values;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) values.push_back(kBlack | (y << 4) | x);
  auto src = makeBuffer(4, 4, values);
  struct Case {
    IntRect srcRect;
    IntPoint dest;
  };
  const Case cases[] = {
      {{0, 0, 4, 4}, {-2, -1}},  // negative destination
      {{0, 0, 4, 4}, {3, 2}},    // past the right and bottom edges
      {{-1, -2, 3, 4}, {0, 0}},  // source rectangle partly outside the source
      {{2, 1, 9, 9}, {1, 0}},    // oversized source rectangle
      {{1, 1, 2, 2}, {-5, 0}},   // entirely off the destination
      {{5, 0, 2, 2}, {0, 0}},    // entirely off the source
  };
  for (const Case& c : cases) {
    auto dst = PixelBuffer::create(4, 4, true, kWhite);
    dst->copyPixels(*src, c.srcRect, c.dest);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        // Works backwards from each destination pixel to the source pixel it should hold. In the
        // first case (0, 0) maps to (2, 1) and expects 0xFF000012. In the third it maps to (-1,
        // -2), outside the source, so it stays white: clipping the source's left or top must not
        // pull the remaining pixels towards the corner.
        const int sx = x - c.dest.x + c.srcRect.x, sy = y - c.dest.y + c.srcRect.y;
        const bool inRect = sx >= c.srcRect.x && sx < c.srcRect.right() && sy >= c.srcRect.y &&
                            sy < c.srcRect.bottom();
        const bool inSource = sx >= 0 && sx < 4 && sy >= 0 && sy < 4;
        const uint32_t expected = inRect && inSource ? kBlack | (sy << 4) | sx : kWhite;
        EXPECT_EQ(dst->getPixel32(x, y), expected)
            << "dest " << c.dest.x << "," << c.dest.y << " at " << x << "," << y;
      }
    }
  }
  // Spot check of the first case, written out.
  auto dst = PixelBuffer::create(4, 4, true, kWhite);
  dst->copyPixels(*src, {0, 0, 4, 4}, {-2, -1});
  EXPECT_EQ(dst->getPixel32(0, 0), kBlack | 0x12);
  EXPECT_EQ(dst->getPixel32(1, 2), kBlack | 0x33);
  EXPECT_EQ(dst->getPixel32(2, 0), kWhite);
  EXPECT_EQ(dst->getPixel32(0, 3), kWhite);
}

TEST(PixelBufferCopyPixels, OverlappingCopyWithinOneBuffer) {
  const uint32_t a = kBlack | 1, b = kBlack | 2, c = kBlack | 3, d = kBlack | 4;
  struct Case {
    int w, h;
    IntRect srcRect;
    IntPoint dest;
    bool merge;
    std::vector<uint32_t> expected;
  };
  // Moves right and down fail if pixels are copied in place from the front, which would smear the
  // first one into {a, a, a, a}; moves left and up fail in the opposite order. With merge the
  // result is the same, because opaque pixels replace what they cover.
  const Case cases[] = {
      {4, 1, {0, 0, 3, 1}, {1, 0}, false, {a, a, b, c}},
      {4, 1, {1, 0, 3, 1}, {0, 0}, false, {b, c, d, d}},
      {1, 4, {0, 0, 1, 3}, {0, 1}, false, {a, a, b, c}},
      {1, 4, {0, 1, 1, 3}, {0, 0}, false, {b, c, d, d}},
      {4, 1, {0, 0, 3, 1}, {1, 0}, true, {a, a, b, c}},
      {1, 4, {0, 0, 1, 3}, {0, 1}, true, {a, a, b, c}},
  };
  for (const Case& k : cases) {
    auto buf = makeBuffer(k.w, k.h, {a, b, c, d});
    buf->copyPixels(*buf, k.srcRect, k.dest, nullptr, {}, k.merge);
    EXPECT_EQ(pixelsOf(*buf), k.expected) << k.w << "x" << k.h << " merge " << k.merge;
  }
  // The buffer as its own alpha bitmap, shifted: each pixel is scaled by its left
  // neighbour's alpha as it was before the copy.
  auto buf = makeBuffer(3, 1, {kRed, 0x80FF0000, kRed});
  buf->copyPixels(*buf, {0, 0, 2, 1}, {1, 0}, buf.get(), {0, 0});
  EXPECT_EQ(storedAt(*buf, 1, 0), 0xFFFF0000u);
  // Old pixel 1 has alpha 0x80 and is scaled by that same old alpha: 128 * 128 / 255 = 64, or
  // 0x40. If pixel 1 had already been overwritten by opaque red, this one would come out as
  // 0xFFFF0000.
  EXPECT_EQ(storedAt(*buf, 2, 0), 0x40400000u);
}

TEST(PixelBufferCopyChannel, RedIntoAlphaBuildsAMask) {
  auto drawing = makeBuffer(4, 1, {kWhite, 0xFF808080, kBlack, 0xFF400000}, false);
  auto mask = PixelBuffer::create(4, 1, true, kWhite);
  mask->copyChannel(*drawing, drawing->rect(), {0, 0}, Channel::Red, Channel::Alpha);
  EXPECT_EQ(pixelsOf(*mask), (std::vector<uint32_t>{kWhite, 0x80FFFFFF, 0, 0x40FFFFFF}));
  // White at alpha 0x80 has to be premultiplied afresh. Changing just the alpha byte would leave
  // 0x80FFFFFF in storage, with colour above alpha.
  EXPECT_EQ(storedAt(*mask, 1, 0), 0x80808080u);

  // Black stays black as its alpha changes.
  auto dark = PixelBuffer::create(4, 1, true, kBlack);
  dark->copyChannel(*drawing, drawing->rect(), {0, 0}, Channel::Red, Channel::Alpha);
  EXPECT_EQ(pixelsOf(*dark), (std::vector<uint32_t>{kBlack, 0x80000000, 0, 0x40000000}));
}

TEST(PixelBufferCopyChannel, WorksOnUnpremultipliedValues) {
  auto src = makeBuffer(2, 1, {0x80204060, 0x10FF0000});
  auto dst = makeBuffer(2, 2, {0xFF000000, 0xFF000000, kWhite, kWhite});
  // Green 0x40 of a half-transparent pixel is 0x40, not its premultiplied 0x20.
  dst->copyChannel(*src, {0, 0, 2, 1}, {0, 1}, Channel::Green, Channel::Blue);
  EXPECT_TRUE(argbNear(dst->getPixel32(0, 1), 0xFFFFFF40, 1));
  // The second source pixel has no green, so blue drops to 0 and white turns yellow; the channels
  // not named keep their 0xFF.
  EXPECT_EQ(dst->getPixel32(1, 1), 0xFFFFFF00u);
  EXPECT_EQ(dst->getPixel32(0, 0), kBlack);
  // Several destination channels at once.
  dst->copyChannel(*src, {1, 0, 1, 1}, {0, 0}, Channel::Red, Channel::Green | Channel::Blue);
  // The source red is 0xFF although its alpha is 0x10, and that full value goes into both green
  // and blue. Red and alpha stay those of the black destination.
  EXPECT_EQ(dst->getPixel32(0, 0), 0xFF00FFFFu);
  // In place, from one channel into another of the same pixels.
  auto self = makeBuffer(2, 1, {0xFF102030, 0xFF405060});
  self->copyChannel(*self, self->rect(), {0, 0}, Channel::Blue, Channel::Red);
  EXPECT_EQ(pixelsOf(*self), (std::vector<uint32_t>{0xFF302030, 0xFF605060}));
  // `from` must be one channel.
  const uint64_t v = self->version();
  self->copyChannel(*self, self->rect(), {0, 0}, Channel::Red | Channel::Blue, Channel::Green);
  EXPECT_EQ(self->version(), v);
}

TEST(PixelBufferFloodFill, FillsTheFourConnectedAreaOnly) {
  const uint32_t W = kWhite, B = kBlack, R = kRed;
  // A checkerboard: diagonal neighbours touch only at corners, so they are not reached.
  auto board = makeBuffer(3, 3, {W, B, W, B, W, B, W, B, W});
  board->floodFill(1, 1, R);
  EXPECT_EQ(pixelsOf(*board), (std::vector<uint32_t>{W, B, W, B, R, B, W, B, W}));

  // A walled ring with a pocket inside, and one pixel one unit off white in the outer area.
  const uint32_t N = 0xFFFFFFFE;
  auto ring = makeBuffer(6, 5, {W, W, W, W, W, W,  //
                                W, B, B, B, B, N,  //
                                W, B, W, W, B, W,  //
                                W, B, B, B, B, W,  //
                                W, W, W, W, W, W});
  ring->floodFill(0, 0, R);
  // The off-white pixel blocks the right-hand column from above, so the pixels below it are
  // reached round the bottom row. The two white pixels in the pocket keep their colour, as the
  // black ring has no four-connected way through.
  EXPECT_EQ(pixelsOf(*ring), (std::vector<uint32_t>{R, R, R, R, R, R,  //
                                                    R, B, B, B, B, N,  //
                                                    R, B, W, W, B, R,  //
                                                    R, B, B, B, B, R,  //
                                                    R, R, R, R, R, R}));
  // Seeding the pocket's right pixel must also fill the one to its left, then stop at the wall.
  ring->floodFill(3, 2, kGreen);
  EXPECT_EQ(ring->getPixel32(2, 2), kGreen);
  EXPECT_EQ(ring->getPixel32(3, 2), kGreen);
  EXPECT_EQ(ring->getPixel32(1, 2), B);

  // A run that reaches past the seed's column leads on only from its far end.
  auto stair = makeBuffer(4, 3,
                          {B, B, W, B,  //
                           W, W, W, B,  //
                           W, B, B, B});
  // Row 0 offers just x = 2, but the run below it stretches back to x = 0, and x = 0 alone leads
  // to row 2. A fill that looked no further than the columns of the run it came from would miss
  // the lower left pixel.
  stair->floodFill(2, 0, R);
  EXPECT_EQ(pixelsOf(*stair), (std::vector<uint32_t>{B, B, R, B,  //
                                                     R, R, R, B,  //
                                                     R, B, B, B}));

  // A region that turns back up: filling must climb out of the bottom again.
  auto hook = makeBuffer(5, 4, {W, B, W, W, W,  //
                                W, B, W, B, W,  //
                                W, B, W, B, W,  //
                                W, W, W, B, W});
  // The path goes down column 0, along the bottom, up column 2, across the top and down column 4,
  // so it changes vertical direction twice. One downward sweep would stop at the bottom of column
  // 2.
  hook->floodFill(0, 0, R);
  EXPECT_EQ(pixelsOf(*hook), (std::vector<uint32_t>{R, B, R, R, R,  //
                                                    R, B, R, B, R,  //
                                                    R, B, R, B, R,  //
                                                    R, R, R, B, R}));
}

TEST(PixelBufferFloodFill, MatchesStoredValuesAndIgnoresOutsideSeeds) {
  // Two written values that store the same premultiplied pixel are one area.
  auto b = makeBuffer(3, 1, {0x00FF0000, 0x00000000, 0x01FFFFFF});
  b->floodFill(0, 0, kBlue);
  // The first two both store 0 and are filled together. The third stores 0x01010101, a different
  // word however faint it looks, so it stays as it was.
  EXPECT_EQ(pixelsOf(*b), (std::vector<uint32_t>{kBlue, kBlue, 0x01FFFFFF}));

  const uint64_t v = b->version();
  const std::vector<uint32_t> before = pixelsOf(*b);
  for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 1}}) b->floodFill(x, y, kRed);
  b->floodFill(0, 0, kBlue);  // already that colour
  EXPECT_EQ(pixelsOf(*b), before);
  EXPECT_EQ(b->version(), v);
}

TEST(PixelBufferFloodFill, FollowsALongSerpentine) {
  // Walls in every odd column, open alternately at the bottom and at the top: the one
  // corridor winds through the whole buffer.
  const int w = 121, h = 97;
  auto b = PixelBuffer::create(w, h, false, kWhite);
  int walls = 0;
  for (int x = 1; x < w; x += 2) {
    // Columns 1, 5, 9 and so on open at the bottom, and 3, 7, 11 and so on at the top. The odd
    // width keeps the last column free of a wall, so the seed in the bottom right corner lies in
    // the corridor.
    const int gapY = (x % 4 == 1) ? h - 1 : 0;
    for (int y = 0; y < h; ++y)
      if (y != gapY) {
        b->setPixel32(x, y, kBlack);
        ++walls;
      }
  }
  b->floodFill(w - 1, h - 1, kRed);
  // An empty rectangle means that no white pixel is left, so the fill reached the far end.
  EXPECT_EQ(b->getColorBoundsRect(0xFFFFFFFF, kWhite), IntRect{});
  int red = 0, black = 0;
  for (uint32_t p : pixelsOf(*b)) {
    red += p == kRed;
    black += p == kBlack;
  }
  EXPECT_EQ(black, walls);
  // There are 60 walls of 96 pixels, 5760 in all, out of 121 * 97 = 11737, which leaves 5977 red
  // ones. Together with the black count this rules out pixels of some third value.
  EXPECT_EQ(red, w * h - walls);
}

// Random two-colour buffers against a plain breadth-first fill over the same pixels.
TEST(PixelBufferFloodFill, AgreesWithAPlainFillOnRandomBuffers) {
  // The fixed seed yields the same sequence on each run, so a failing round number can be
  // reproduced.
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    // Sizes start at 1, which brings in single rows, single columns and single pixels, where the
    // edge checks matter most.
    const int w = 1 + static_cast<int>(rng() % 19), h = 1 + static_cast<int>(rng() % 11);
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    const uint32_t density = rng() % 60;
    for (uint32_t& p : px) p = rng() % 100 < density ? kBlack : kWhite;
    const int sx = static_cast<int>(rng() % w), sy = static_cast<int>(rng() % h);

    std::vector<uint32_t> expected = px;
    // The seed may land on black or white, so either colour can be the area. Red does not occur in
    // the input, which lets a red pixel in expected also mean already visited.
    const uint32_t target = px[sy * w + sx];
    std::vector<std::pair<int, int>> queue{{sx, sy}};
    expected[sy * w + sx] = kRed;
    for (size_t i = 0; i < queue.size(); ++i) {
      // Copied out by value, because push_back below may move the queue's storage and a reference
      // into it would then dangle. The loop runs on an index for the same reason.
      const auto [x, y] = queue[i];
      for (auto [nx, ny] : {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}) {
        // The range tests come first, so the index is not computed for places outside the buffer.
        // Marking a pixel red as it is queued, not when it is taken out, keeps it from entering
        // the queue twice.
        if (nx < 0 || ny < 0 || nx >= w || ny >= h || expected[ny * w + nx] != target) continue;
        expected[ny * w + nx] = kRed;
        queue.push_back({nx, ny});
      }
    }

    auto b = makeBuffer(w, h, px);
    b->floodFill(sx, sy, kRed);
    ASSERT_EQ(pixelsOf(*b), expected) << "round " << round;
  }
}

TEST(PixelBufferThreshold, EachOperatorComparesMaskedUnsignedValues) {
  auto src = makeBuffer(4, 1, {0xFF101010, 0xFF666666, 0xFF999999, 0x00000000});
  struct Case {
    ThresholdOp op;
    std::vector<bool> passes;
  };
  // The columns are a value below the reference, the reference itself, one above it, and 0. The
  // last tells unsigned from signed comparison: as signed 32-bit numbers 0xFF666666 is negative
  // and 0 would be the greater.
  const Case cases[] = {
      {ThresholdOp::Less, {true, false, false, true}},
      {ThresholdOp::LessEqual, {true, true, false, true}},
      {ThresholdOp::Greater, {false, false, true, false}},
      {ThresholdOp::GreaterEqual, {false, true, true, false}},
      {ThresholdOp::Equal, {false, true, false, false}},
      {ThresholdOp::NotEqual, {true, false, true, true}},
  };
  for (const Case& c : cases) {
    auto dst = PixelBuffer::create(4, 1, true, kBlue);
    // The return value counts the pixels that pass. Failing ones keep the destination's blue,
    // since copying the source was not asked for.
    const int n = dst->threshold(*src, src->rect(), {0, 0}, c.op, 0xFF666666, kRed);
    int expectedCount = 0;
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(dst->getPixel32(x, 0), c.passes[x] ? kRed : kBlue)
          << "op " << static_cast<int>(c.op) << " x " << x;
      expectedCount += c.passes[x];
    }
    EXPECT_EQ(n, expectedCount) << "op " << static_cast<int>(c.op);
  }
}

TEST(PixelBufferThreshold, MaskSelectsChannelsOfUnpremultipliedPixels) {
  // Red 0xFF at half alpha is stored as 0x80 but compared as 0xFF.
  auto src = makeBuffer(4, 1, {0x80FF0000, 0xFF7F0000, 0x7FFF0000, 0xFFFF00FF});
  auto dst = PixelBuffer::create(4, 1, true, kBlue);
  // The mask applies to both sides, so 0x12FF3456 is reduced to 0x00FF0000 and its other bytes do
  // not count. Just the second pixel, with red 0x7F, fails.
  EXPECT_EQ(
      dst->threshold(*src, src->rect(), {0, 0}, ThresholdOp::Equal, 0x12FF3456, kGreen, 0x00FF0000),
      3);
  EXPECT_EQ(pixelsOf(*dst), (std::vector<uint32_t>{kGreen, kBlue, kGreen, kGreen}));

  // Alpha only: the pixels below half opacity.
  auto alphaOnly = PixelBuffer::create(4, 1, true, kBlue);
  // Alpha 0x80 equals the masked reference and so is not less; 0x7F is the one that passes. Its
  // replacement colour of 0 clears the pixel.
  EXPECT_EQ(
      alphaOnly->threshold(*src, src->rect(), {0, 0}, ThresholdOp::Less, 0x80000000, 0, 0xFF000000),
      1);
  EXPECT_EQ(pixelsOf(*alphaOnly), (std::vector<uint32_t>{kBlue, kBlue, 0, kBlue}));
}

TEST(PixelBufferThreshold, CopySourceFillsTheFailingPixels) {
  auto src = makeBuffer(3, 1, {0xFF101010, 0x80999999, 0xFF202020});
  auto dst = PixelBuffer::create(3, 1, true, kBlue);
  // Colour only, below 0x666666: the translucent light grey fails and is copied as stored.
  EXPECT_EQ(dst->threshold(*src, src->rect(), {0, 0}, ThresholdOp::Less, 0x00666666, kRed,
                           0x00FFFFFF, true),
            2);
  EXPECT_EQ(dst->getPixel32(0, 0), kRed);
  EXPECT_EQ(storedAt(*dst, 1, 0), storedAt(*src, 1, 0));
  EXPECT_EQ(dst->getPixel32(2, 0), kRed);
}

TEST(PixelBufferThreshold, InPlaceShiftedAndClipped) {
  // The compare-and-replace pass over a mask: everything darker than 0xFF666666 goes black.
  auto mask = makeBuffer(3, 1, {0xFF333333, 0xFF666666, 0xFFAAAAAA});
  // The comparison is strict, so the pixel equal to 0xFF666666 stays and the count is 1.
  EXPECT_EQ(mask->threshold(*mask, mask->rect(), {0, 0}, ThresholdOp::Less, 0xFF666666, kBlack), 1);
  EXPECT_EQ(pixelsOf(*mask), (std::vector<uint32_t>{kBlack, 0xFF666666, 0xFFAAAAAA}));

  // Shifted onto itself with nothing passing, copySource moves the old pixels along.
  const uint32_t a = kBlack | 1, b = kBlack | 2, c = kBlack | 3, d = kBlack | 4;
  auto row = makeBuffer(4, 1, {a, b, c, d});
  EXPECT_EQ(
      row->threshold(*row, row->rect(), {1, 0}, ThresholdOp::Equal, 0, kRed, 0xFFFFFFFF, true), 0);
  // Pixel 0 lies outside the shifted destination and keeps a, while d falls off the right edge.
  // Each pixel must be read as it was before the call; otherwise a would spread along the row.
  EXPECT_EQ(pixelsOf(*row), (std::vector<uint32_t>{a, a, b, c}));

  auto src = makeBuffer(4, 1, {a, b, c, d});
  auto dst = PixelBuffer::create(4, 1, true, kWhite);
  // The first source pixel would land at x = -1. It passes the comparison but has no destination,
  // so it is left out of the count, and the last destination pixel receives nothing.
  EXPECT_EQ(dst->threshold(*src, src->rect(), {-1, 0}, ThresholdOp::GreaterEqual, 0, kRed), 3);
  EXPECT_EQ(pixelsOf(*dst), (std::vector<uint32_t>{kRed, kRed, kRed, kWhite}));
}

TEST(PixelBufferColorBounds, FindsOrExcludesAColour) {
  auto b = PixelBuffer::create(6, 5, true, 0);
  b->setPixel32(1, 1, kRed);
  b->setPixel32(4, 3, kRed);
  b->setPixel32(2, 2, kGreen);
  // White at alpha 0x40 is stored as 0x40404040. The search for 0x00FFFFFF further down finds it
  // because the comparison uses the unpremultiplied colour; clear pixels read as 0 and do not
  // match.
  b->setPixel32(3, 4, 0x40FFFFFF);
  // The rectangle is given as position and size: columns 1 to 4 and rows 1 to 3 make 4 by 3.
  // Excluding fully clear pixels instead takes in the translucent one at (3, 4), so the height
  // grows to 4.
  EXPECT_EQ(b->getColorBoundsRect(0xFFFFFFFF, kRed), (IntRect{1, 1, 4, 3}));
  EXPECT_EQ(b->getColorBoundsRect(0xFFFFFFFF, kGreen), (IntRect{2, 2, 1, 1}));
  // Everything not fully transparent: the content's bounds.
  EXPECT_EQ(b->getColorBoundsRect(0xFF000000, 0, false), (IntRect{1, 1, 4, 4}));
  // The colour of a translucent pixel, unpremultiplied.
  EXPECT_EQ(b->getColorBoundsRect(0x00FFFFFF, 0x00FFFFFF), (IntRect{3, 4, 1, 1}));
  EXPECT_EQ(b->getColorBoundsRect(0xFFFFFFFF, kBlue), IntRect{});
  // Excluding a colour that does not occur matches each pixel, which gives the whole buffer.
  EXPECT_EQ(b->getColorBoundsRect(0xFFFFFFFF, kBlue, false), (IntRect{0, 0, 6, 5}));

  auto corner = PixelBuffer::create(6, 5, true, kWhite);
  corner->setPixel32(5, 4, kBlue);
  EXPECT_EQ(corner->getColorBoundsRect(0xFFFFFFFF, kWhite, false), (IntRect{5, 4, 1, 1}));
  // Losing one corner does not shrink the white bounds, as the rest of the last row and column
  // still reach both edges.
  EXPECT_EQ(corner->getColorBoundsRect(0xFFFFFFFF, kWhite), (IntRect{0, 0, 6, 5}));
}

TEST(PixelBufferColorTransform, MultipliesOffsetsRoundsAndClampsInsideTheRect) {
  auto b = makeBuffer(2, 2, {0xFF102130, 0xFF102130, 0xFFFF0000, 0xFFFF0000});
  ColorTransform ct;
  ct.redMultiplier = 2;      // 0x10 -> 0x20
  ct.greenMultiplier = 0.5;  // 33 -> 16.5 -> 17
  ct.blueOffset = 300;       // clamped to 255
  // The rectangle runs past the right edge and clips to the single pixel (1, 0). Its left
  // neighbour has the same starting value and serves as the check that nothing outside is touched.
  b->colorTransform({1, 0, 5, 1}, ct);
  EXPECT_EQ(pixelsOf(*b), (std::vector<uint32_t>{0xFF102130, 0xFF2011FF, kRed, kRed}));

  ColorTransform fade;
  fade.alphaMultiplier = 0.5;  // 127.5 -> 128
  fade.redOffset = -300;       // clamped to 0
  fade.blueOffset = 64;
  // Red becomes 255 - 300, clamped to 0, and blue becomes 0 + 64 = 0x40. The red pixel beside it
  // lies outside the rectangle and must survive.
  b->colorTransform({0, 1, 1, 1}, fade);
  EXPECT_EQ(b->getPixel32(0, 1), 0x80000040u);
  EXPECT_EQ(b->getPixel32(1, 1), kRed);

  // Offsets reach fully transparent pixels too; their colour starts from black.
  auto clear = makeBuffer(3, 1, {0, 0, 0xFF204060});
  // The list gives the red, green, blue and alpha multipliers, then the offsets in the same order.
  // The third pixel shows the clamp on alpha, 255 + 255 held at 255, and red going from 0x20 to
  // 0x30.
  clear->colorTransform(clear->rect(), {1, 1, 1, 1, 16, 0, 0, 255});
  EXPECT_EQ(pixelsOf(*clear), (std::vector<uint32_t>{0xFF100000, 0xFF100000, 0xFF304060}));

  // Translucent pixels are transformed as their unpremultiplied colour.
  auto t = makeBuffer(1, 1, {0x80FF0000});
  // Red is multiplied away and green gets the full offset while alpha stays 0x80. The sum must be
  // formed on unpremultiplied channels and premultiplied afterwards, or green would be stored
  // above its alpha.
  ColorTransform toGreen{0, 1, 1, 1, 0, 255, 0, 0};
  t->colorTransform(t->rect(), toGreen);
  EXPECT_EQ(t->getPixel32(0, 0), 0x8000FF00u);
}

// --- modification tracking --------------------------------------------------------------------

TEST(PixelBufferModified, EachWriteBumpsTheVersionOnce) {
  auto other = PixelBuffer::create(6, 5, true, kRed);
  // Each operation must really change pixels of a white 6 by 5 buffer, or there would be no bump
  // to see. Most entries touch many pixels, which shows that the version counts calls and not
  // pixels.
  const std::vector<std::pair<std::string, std::function<void(PixelBuffer&)>>> ops = {
      {"setPixel32", [](PixelBuffer& b) { b.setPixel32(1, 1, kBlue); }},
      {"setPixels",
       [](PixelBuffer& b) { b.setPixels(b.rect(), std::vector<uint32_t>(30, kBlue)); }},
      {"fillRect", [](PixelBuffer& b) { b.fillRect(b.rect(), kBlue); }},
      {"floodFill", [](PixelBuffer& b) { b.floodFill(0, 0, kBlue); }},
      {"copyPixels",
       [&](PixelBuffer& b) {
         b.copyPixels(*other, other->rect(), {0, 0});
       }},
      {"copyPixels masked",
       [&](PixelBuffer& b) {
         b.copyPixels(*other, other->rect(), {0, 0}, other.get());
       }},
      {"copyChannel",
       [&](PixelBuffer& b) {
         b.copyChannel(*other, other->rect(), {0, 0}, Channel::Red, Channel::Blue);
       }},
      {"threshold",
       [&](PixelBuffer& b) {
         b.threshold(*other, other->rect(), {0, 0}, ThresholdOp::Equal, kRed, kBlue);
       }},
      {"colorTransform",
       [](PixelBuffer& b) {
         b.colorTransform(b.rect(), {0, 0, 0, 1});
       }},
  };
  for (const auto& [name, op] : ops) {
    auto b = PixelBuffer::create(6, 5, true, kWhite);
    const uint64_t v = b->version();
    // Sampled after the buffer has been created, so that creation cannot be taken for the effect
    // of the operation.
    const uint64_t g = displayGeneration();
    op(*b);
    EXPECT_EQ(b->version(), v + 1) << name;
    EXPECT_GT(displayGeneration(), g) << name;
  }
}

TEST(PixelBufferModified, LockHoldsTheRedrawUntilUnlock) {
  auto b = PixelBuffer::create(4, 4, true, kWhite);
  const uint64_t v = b->version();
  const uint64_t g = displayGeneration();
  b->lock();
  b->setPixel32(0, 0, kRed);
  b->fillRect({0, 0, 2, 2}, kBlue);
  // Locks nest: the unlock after the next write closes this inner one, and the redraw must still
  // be held back by the outer one.
  b->lock();
  b->floodFill(3, 3, kGreen);
  b->unlock();
  // The version moves with each of the three writes even while locked; the lock holds back the
  // display generation and nothing else checked here.
  EXPECT_EQ(b->version(), v + 3);
  EXPECT_EQ(displayGeneration(), g);
  b->unlock();
  // The three held changes are joined into one request, hence exactly one step.
  EXPECT_EQ(displayGeneration(), g + 1);

  // A lock with no change in it asks for nothing; an extra unlock is harmless.
  b->lock();
  b->unlock();
  b->unlock();
  EXPECT_EQ(displayGeneration(), g + 1);
  // After the surplus unlock a write must ask for a redraw at once, which shows that the extra
  // call did not upset the pairing of locks and unlocks.
  b->setPixel32(0, 0, kRed);
  EXPECT_EQ(displayGeneration(), g + 2);
}
