#include "app/art/DiaryArt.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/art/Drawing.h"
#include "app/art/Marks.h"
#include "app/art/Style.h"

namespace kelmora::art {

namespace {

using platform::Point;
using platform::Rect;

constexpr char32_t kChevron = 0xE5CC;

}  // namespace

platform::PixelBufferPtr drawActionButton(char32_t glyph, std::string_view words, int width,
                                          int height, bool down, double factor) {
  Sketch s(width, height);
  Drawing& d = s.draw();
  const Rect face = inset(s.bounds(), 2 * factor);
  d.roundRect(face, face.height / 2, down ? colour::kAccent : colour::kAccentMist);
  if (!down) d.roundFrame(face, face.height / 2, 2 * factor, colour::kAccentPale);
  const uint32_t ink = down ? colour::kWhite : colour::kAccentDeep;
  const Label label{.text = words, .size = type::kBody * factor, .color = ink};
  const double iconSize = type::kIconSmall * factor;
  const double gap = 10 * factor;
  const double total = iconSize + gap + textWidth(label);
  const double left = std::max(0.0, (width - total) / 2);
  symbol(d, glyph, {left + iconSize / 2, height / 2.0}, iconSize, ink);
  d.text({.text = words,
          .size = type::kBody * factor,
          .color = ink,
          .align = platform::TextAlign::Left},
         {left + iconSize + gap, 0, width - left - iconSize - gap, static_cast<double>(height)});
  return s.render();
}

platform::PixelBufferPtr drawActionBar(int width, int height, double factor) {
  Sketch s(width, height);
  Drawing& d = s.draw();
  const Rect card = inset(s.bounds(), 8 * factor);
  d.softShadow(card, measure::kRadiusPanel * factor, 6 * factor, 0.10);
  d.roundRect(card, measure::kRadiusPanel * factor, colour::kWhite);
  return s.render();
}

platform::PixelBufferPtr drawChoiceRow(int width, int height, bool down, double factor) {
  Sketch s(width, height);
  Drawing& d = s.draw();
  if (down) d.rect(s.bounds(), colour::kAccentMist);
  d.icon(kChevron, {width - 22 * factor, height / 2.0}, type::kIconSmall * factor,
         down ? colour::kAccent : colour::kGreyLight);
  return s.render();
}

platform::PixelBufferPtr drawSwatch(int side, uint32_t rgb, bool chosen, double factor) {
  Sketch s(side, side);
  Drawing& d = s.draw();
  const Point c{side / 2.0, side / 2.0};
  const double outer = side / 2.0;
  if (chosen) d.ring(c, outer - 1 * factor, 3 * factor, colour::kAccent);
  const double disc = outer - 7 * factor;
  d.circle(c, disc, rgb);
  d.ring(c, disc, 1.5 * factor, colour::kBorder);
  return s.render();
}

platform::PixelBufferPtr drawFieldCard(int width, const int* rowHeights, int rows, double factor) {
  int height = 0;
  for (int i = 0; i < rows; ++i) height += rowHeights[i];
  Sketch s(width, height);
  Drawing& d = s.draw();
  d.roundRect(s.bounds(), measure::kRadius * factor, colour::kWhite);
  d.roundFrame(s.bounds(), measure::kRadius * factor, std::max(1.0, std::round(factor)),
               colour::kHairline);
  double y = 0;
  for (int i = 0; i + 1 < rows; ++i) {
    y += rowHeights[i];
    d.rect({20 * factor, std::round(y), width - 20 * factor, std::max(1.0, std::round(factor))},
           colour::kHairline);
  }
  return s.render();
}

platform::PixelBufferPtr drawMonthCells(int leading, int days, int rows, int today,
                                        const bool* worn, int cellW, int cellH, double factor) {
  Sketch s(cellW * 7, cellH * rows);
  Drawing& d = s.draw();
  const double gap = 3 * factor;
  for (int day = 1; day <= days; ++day) {
    const int cell = leading + day - 1;
    const Rect r{(cell % 7) * static_cast<double>(cellW) + gap,
                 (cell / 7) * static_cast<double>(cellH) + gap, cellW - 2 * gap, cellH - 2 * gap};
    const bool wornDay = worn[day];
    d.roundRect(r, measure::kRadiusSmall * factor, wornDay ? colour::kAccentMist : colour::kWhite);
    if (day == today) d.roundFrame(r, measure::kRadiusSmall * factor, 3 * factor, colour::kAccent);
    const std::string number = std::to_string(day);
    d.text({.text = number,
            .size = type::kSmall * factor,
            .color = day == today ? colour::kAccentDeep : colour::kText,
            .align = platform::TextAlign::Left,
            .bold = day == today},
           {r.x + 8 * factor, r.y + 4 * factor, r.width - 12 * factor, 26 * factor});
  }
  return s.render();
}

}  // namespace kelmora::art
