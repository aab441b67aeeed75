/*
 * Builds a coarse colour histogram in one pass over the picture, then picks from it greedily. Box
 * numbers are sorted by pixel count, and each pick also uses up its neighbours, so a later pick
 * cannot count the same pixels again.
 */
#include "app/apputils/DominantColours.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

namespace kelmora {

namespace {

constexpr int kLevels = 16;  // boxes a channel
constexpr int kBoxes = kLevels * kLevels * kLevels;

struct Box {
  // The sums need 64 bits: 255 times about 16.8 million pixels already fills 32.
  std::uint64_t count = 0, r = 0, g = 0, b = 0;
};

// Levels (15, 0, 2) give 15 * 256 + 0 * 16 + 2 = 3842; the picking loop takes the number apart
// again the same way.
int boxOf(int r, int g, int b) {
  return (r * kLevels + g) * kLevels + b;
}

}  // namespace

std::vector<uint32_t> dominantColours(const platform::PixelBuffer& picture, int most) {
  std::vector<Box> boxes(kBoxes);
  std::uint64_t opaque = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const uint32_t argb = picture.getPixel32(x, y);
      if ((argb >> 24) < kOpaqueAlpha) continue;
      const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
      // Dividing by kLevels gives a level of 0 to 15 only because 256 / 16 is 16 as well; another
      // kLevels needs 256 / kLevels as the divisor here.
      Box& box = boxes[static_cast<size_t>(boxOf(r / kLevels, g / kLevels, b / kLevels))];
      ++box.count;
      box.r += static_cast<std::uint64_t>(r);
      box.g += static_cast<std::uint64_t>(g);
      box.b += static_cast<std::uint64_t>(b);
      ++opaque;
    }
  std::vector<uint32_t> out;
  if (opaque == 0) return out;

  std::vector<int> order(kBoxes);
  for (int i = 0; i < kBoxes; ++i) order[static_cast<size_t>(i)] = i;
  // Stable, so boxes with equal counts stay in number order and the result is repeatable.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return boxes[static_cast<size_t>(a)].count > boxes[static_cast<size_t>(b)].count;
  });
  std::vector<bool> used(kBoxes, false);
  const double least = kLeastShare * static_cast<double>(opaque);
  for (const int index : order) {
    if (static_cast<int>(out.size()) >= most) break;
    if (used[static_cast<size_t>(index)]) continue;
    // Later boxes are no fuller, so the search ends here. The share is tested on the box alone,
    // before its neighbours are added.
    if (static_cast<double>(boxes[static_cast<size_t>(index)].count) < least) break;
    // The box and its unused neighbours make one colour.
    const int r0 = index / (kLevels * kLevels), g0 = (index / kLevels) % kLevels,
              b0 = index % kLevels;
    Box sum;
    for (int dr = -1; dr <= 1; ++dr)
      for (int dg = -1; dg <= 1; ++dg)
        for (int db = -1; db <= 1; ++db) {
          const int r = r0 + dr, g = g0 + dg, b = b0 + db;
          if (r < 0 || g < 0 || b < 0 || r >= kLevels || g >= kLevels || b >= kLevels) continue;
          const size_t n = static_cast<size_t>(boxOf(r, g, b));
          if (used[n]) continue;
          used[n] = true;
          sum.count += boxes[n].count;
          sum.r += boxes[n].r;
          sum.g += boxes[n].g;
          sum.b += boxes[n].b;
        }
    // Rounds to nearest: a total of 10 over 4 pixels gives (10 + 2) / 4 = 3. The count is never 0,
    // as the picked box is itself in the sum.
    const auto mean = [&](std::uint64_t total) {
      return static_cast<uint32_t>((total + sum.count / 2) / sum.count);
    };
    out.push_back((mean(sum.r) << 16) | (mean(sum.g) << 8) | mean(sum.b));
  }
  return out;
}

std::string colourText(uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", rgb & 0xFFFFFFu);
  return text;
}

}  // namespace kelmora
