#include "app/apputils/DominantColours.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/display/PixelBuffer.h"

using namespace kelmora;

namespace {

// A picture of horizontal bands, each `rows` high in one ARGB colour.
platform::PixelBufferPtr bands(const std::vector<std::pair<int, uint32_t>>& rowsAndColours) {
  int height = 0;
  for (const auto& [rows, colour] : rowsAndColours) height += rows;
  auto picture = platform::PixelBuffer::create(10, height, true);
  int y = 0;
  for (const auto& [rows, colour] : rowsAndColours)
    for (int i = 0; i < rows; ++i, ++y)
      for (int x = 0; x < 10; ++x) picture->setPixel32(x, y, colour);
  return picture;
}

}  // namespace

// Fullest first; clear and half-clear pixels do not count however many there are; a colour
// below the least share is no swatch.
TEST(DominantColours, OpaqueColoursComeFullestFirstAndClearPixelsDoNotCount) {
  const auto picture = bands({{50, 0x00FF0000},   // cleared background (red, alpha 0)
                              {40, 0x80FF0000},   // half clear
                              {30, 0xFF1E50A0},   // denim blue
                              {10, 0xFFF0F0F0},   // white collar
                              {1, 0xFF000000}});  // a stray black row: 2.4 % of 41
  EXPECT_EQ(dominantColours(*picture, 5), (std::vector<uint32_t>{0x1E50A0, 0xF0F0F0}));
  EXPECT_EQ(dominantColours(*picture, 1), (std::vector<uint32_t>{0x1E50A0}));
}

// Two shades a level apart are one swatch, their mean weighted by their pixels.
TEST(DominantColours, NeighbouringShadesMergeIntoTheirMean) {
  const auto picture = bands({{30, 0xFF2040A0}, {10, 0xFF2444AC}, {20, 0xFFC08040}});
  EXPECT_EQ(dominantColours(*picture, 5), (std::vector<uint32_t>{0x2141A3, 0xC08040}));
}

TEST(DominantColours, AClearPictureHasNone) {
  EXPECT_TRUE(dominantColours(*bands({{5, 0x00123456}}), 5).empty());
  EXPECT_EQ(colourText(0x0A0B0C), "#0A0B0C");
}
