/*
 * Paints the action bar, the editor's parts, the calendar month and the statistics page into pixel
 * buffers. Each draw function builds a Sketch of the requested size, adds shapes from back to
 * front, since later ones land on top, and renders once at the end. Fixed measures are multiplied
 * by factor, while widths, heights and cell sizes arrive as final pixels. The functions keep no
 * state of their own between calls. The statistics page works downwards with a running y, and its
 * helpers share one card layout, so a changed height moves everything below it.
 */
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
  // The small inset keeps the pill off the picture's edge; half the face's height as radius makes
  // its ends full half circles.
  const Rect face = inset(s.bounds(), 2 * factor);
  d.roundRect(face, face.height / 2, down ? colour::kAccent : colour::kAccentMist);
  if (!down) d.roundFrame(face, face.height / 2, 2 * factor, colour::kAccentPale);
  const uint32_t ink = down ? colour::kWhite : colour::kAccentDeep;
  // Used only for measuring. Its text and size must match the label drawn below, or the icon and
  // words would no longer be centred as a pair.
  const Label label{.text = words, .size = type::kBody * factor, .color = ink};
  const double iconSize = type::kIconSmall * factor;
  const double gap = 10 * factor;
  const double total = iconSize + gap + textWidth(label);
  // Centres icon, gap and words as one block: a width of 200 and a total of 140 start it at 30.
  // Content wider than the button starts at 0 instead of a negative position, so the icon stays
  // visible.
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
  // Drawn before the card so that only its soft edge shows; the card's inset of 8 units leaves
  // room for the spread of 6.
  d.softShadow(card, measure::kRadiusPanel * factor, 6 * factor, 0.10);
  d.roundRect(card, measure::kRadiusPanel * factor, colour::kWhite);
  return s.render();
}

platform::PixelBufferPtr drawChoiceRow(int width, int height, bool down, double factor) {
  Sketch s(width, height);
  Drawing& d = s.draw();
  // A released row paints no background, so the picture stays clear around the chevron and
  // whatever lies behind it shows through.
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
  // The disc has the same radius chosen or not, so selecting a swatch doesn't make its colour area
  // jump. With a side of 60 and a factor of 1 it is 30 - 7 = 23; the side must exceed 14 units for
  // a disc to remain.
  const double disc = outer - 7 * factor;
  d.circle(c, disc, rgb);
  d.ring(c, disc, 1.5 * factor, colour::kBorder);
  return s.render();
}

platform::PixelBufferPtr drawFieldCard(int width, const int* rowHeights, int rows, double factor) {
  int height = 0;
  // The picture's height is the sum of the rows, which must already be in device pixels; factor is
  // not applied to them here.
  for (int i = 0; i < rows; ++i) height += rowHeights[i];
  Sketch s(width, height);
  Drawing& d = s.draw();
  d.roundRect(s.bounds(), measure::kRadius * factor, colour::kWhite);
  // Rounded to whole pixels and at least one, so the outline neither blurs nor vanishes at small
  // factors: 0.4 gives 1, 1.6 gives 2.
  d.roundFrame(s.bounds(), measure::kRadius * factor, std::max(1.0, std::round(factor)),
               colour::kHairline);
  double y = 0;
  // Stops before the last row because the card's frame closes it. Rows of 80, 80 and 100 get lines
  // at 80 and 160 only.
  for (int i = 0; i + 1 < rows; ++i) {
    y += rowHeights[i];
    d.rect({20 * factor, std::round(y), width - 20 * factor, std::max(1.0, std::round(factor))},
           colour::kHairline);
  }
  return s.render();
}

// The caller must pass enough rows for leading + days cells, since cells past the last row fall
// outside the picture: 6 leading blanks and 31 days make 37 cells, so 6 rows. The worn array is
// read at 1 to days and needs days + 1 entries. A today outside that range, such as 0, marks no
// cell.
platform::PixelBufferPtr drawMonthCells(int leading, int days, int rows, int today,
                                        const bool* worn, int cellW, int cellH, double factor) {
  Sketch s(cellW * 7, cellH * rows);
  Drawing& d = s.draw();
  const double gap = 3 * factor;
  for (int day = 1; day <= days; ++day) {
    // Zero-based position in the grid, counted row by row. With 3 leading blanks the 1st is cell
    // 3, in the first row's fourth column, and the 5th is cell 7, which opens the second row.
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

namespace {

// The ring and its legend both index this by a category's position, wrapping round at the end, so
// their colours agree as long as both use the same order.
constexpr uint32_t kSeries[] = {colour::kAccent,     colour::kWarm, colour::kLeaf,
                                colour::kAccentSoft, colour::kWood, colour::kGreyLight};

void card(Drawing& d, const Rect& r, double factor) {
  d.roundRect(r, measure::kRadius * factor, colour::kWhite);
  d.roundFrame(r, measure::kRadius * factor, std::max(1.0, std::round(factor)), colour::kHairline);
}

// Takes the strip from 10 to 38 units below the card's top; bars and text lines start at 42, just
// clear of it.
void heading(Drawing& d, std::string_view text, const Rect& r, double factor) {
  d.text({.text = text,
          .size = type::kSmall * factor,
          .color = colour::kGreyInk,
          .align = platform::TextAlign::Left,
          .bold = true},
         {r.x + 18 * factor, r.y + 10 * factor, r.width - 36 * factor, 28 * factor});
}

// Horizontal bars from `top` inside card `r`, one a line of `lineH`, scaled to the largest.
void bars(Drawing& d, const StatsPage::Bars& values, const Rect& r, double top, double lineH,
          uint32_t rgb, double factor) {
  // Starting at 1 keeps the division below valid when every value is zero.
  int most = 1;
  for (const auto& [label, n] : values) most = std::max(most, n);
  const double labelW = 170 * factor, numberW = 56 * factor;
  const double barX = r.x + 18 * factor + labelW;
  // The track gets what the label and number columns leave: in a card 600 wide at factor 1, 600 -
  // 36 - 170 - 56 = 338.
  const double barW = r.width - 36 * factor - labelW - numberW;
  double y = top;
  for (const auto& [label, n] : values) {
    d.text({.text = label,
            .size = type::kSmall * factor,
            .color = colour::kText,
            .align = platform::TextAlign::Left},
           {r.x + 18 * factor, y, labelW - 10 * factor, lineH});
    const double h = lineH * 0.56;
    d.roundRect({barX, y + (lineH - h) / 2, barW, h}, h / 2, colour::kSurfaceDeep);
    // A bar is never shorter than it is high, so its round ends keep their shape. With a line of
    // 30 the height is 16.8, and a value of 1 against a largest of 100 is drawn 16.8 wide. Zero
    // draws no bar, only the track.
    const double w = std::max(h, barW * n / most);
    if (n > 0) d.roundRect({barX, y + (lineH - h) / 2, w, h}, h / 2, rgb);
    d.text({.text = std::to_string(n),
            .size = type::kSmall * factor,
            .color = colour::kText,
            .align = platform::TextAlign::Right,
            .bold = true},
           {barX + barW, y, numberW, lineH});
    y += lineH;
  }
}

}  // namespace

platform::PixelBufferPtr drawStatsPage(const StatsPage& page, int width, int height,
                                       double factor) {
  Sketch s(width, height);
  Drawing& d = s.draw();
  const double side = 16 * factor, gap = 12 * factor;
  const double inner = width - 2 * side;
  double y = gap;

  // The tiles: a big number over its caption.
  const double tileH = 84 * factor;
  // Counting at least one tile avoids dividing by zero. Four tiles in an inner width of 608 with
  // gaps of 12 are (608 - 36) / 4 = 143 wide each.
  const size_t tiles = std::max<size_t>(1, page.tiles.size());
  const double tileW = (inner - gap * static_cast<double>(tiles - 1)) / static_cast<double>(tiles);
  for (size_t i = 0; i < page.tiles.size(); ++i) {
    const Rect r{side + static_cast<double>(i) * (tileW + gap), y, tileW, tileH};
    card(d, r, factor);
    // A long figure (an amount with its currency) in a smaller size, so that it fits.
    Label figure{.text = page.tiles[i].figure,
                 .size = type::kButton * factor,
                 .color = colour::kAccentDeep,
                 .bold = true};
    // Shrinks one unit at a time and stops at the caption size, even if the figure is still too
    // wide then.
    while (figure.size > type::kCaption * factor && textWidth(figure) > tileW - 16 * factor)
      figure.size -= factor;
    d.text({.text = page.tiles[i].figure,
            .size = figure.size,
            .color = colour::kAccentDeep,
            .bold = true},
           {r.x + 6 * factor, r.y + 10 * factor, r.width - 12 * factor, 40 * factor});
    d.text(
        {.text = page.tiles[i].caption, .size = type::kCaption * factor, .color = colour::kGreyInk},
        {r.x, r.y + 52 * factor, r.width, 24 * factor});
  }
  y += tileH + gap;

  // The ring of the categories with its legend.
  const double ringH = 196 * factor;
  const Rect ringCard{side, y, inner, ringH};
  card(d, ringCard, factor);
  heading(d, "Wears by category", ringCard, factor);
  int total = 0;
  for (const auto& [label, n] : page.byCategory) total += n;
  // Centres the ring in the space below the heading: 118 units down, so the outer radius of 66
  // spans 52 to 184 of the card's 196.
  const Point c{side + 100 * factor, y + 40 * factor + (ringH - 40 * factor) / 2};
  const double outer = 66 * factor, innerR = 40 * factor;
  // With nothing worn there are no shares to divide by the total, so a plain grey band of the same
  // radii stands in.
  if (total == 0) {
    d.ring(c, (outer + innerR) / 2, outer - innerR, colour::kSurfaceDeep);
  } else {
    // Starts at twelve o'clock; as y grows downwards, increasing angles run clockwise.
    double start = -M_PI / 2;
    size_t colourAt = 0;
    for (const auto& [label, n] : page.byCategory) {
      // The colour advances before an empty category is skipped, which keeps the later slices in
      // step with the legend, where empty categories are still listed.
      const uint32_t rgb = kSeries[colourAt++ % (sizeof kSeries / sizeof kSeries[0])];
      if (n == 0) continue;
      const double sweep = 2 * M_PI * n / total;
      // One step for about every 3 degrees, and at least two for thin slices. A quarter of the
      // total gives about 30.
      const int steps = std::max(2, static_cast<int>(sweep / (M_PI / 60)));
      std::vector<Point> points;
      for (int k = 0; k <= steps; ++k) {
        const double a = start + sweep * k / steps;
        points.push_back({c.x + outer * std::cos(a), c.y + outer * std::sin(a)});
      }
      // Walks back along the inner edge, so that the points form one closed outline around the
      // slice; going forwards would make it cross itself.
      for (int k = steps; k >= 0; --k) {
        const double a = start + sweep * k / steps;
        points.push_back({c.x + innerR * std::cos(a), c.y + innerR * std::sin(a)});
      }
      d.polygon(points.data(), static_cast<int>(points.size()), rgb);
      start += sweep;
    }
  }
  d.text({.text = std::to_string(total),
          .size = type::kButton * factor,
          .color = colour::kText,
          .bold = true},
         {c.x - innerR, c.y - 20 * factor, 2 * innerR, 40 * factor});
  // The legend, in two columns of three.
  const double legendX = side + 200 * factor, legendW = (inner - 200 * factor) / 2;
  // Fills the first column downwards, then the second: index 4 lands in the second column's second
  // row. Six entries fit; a seventh would start at the card's right edge.
  for (size_t i = 0; i < page.byCategory.size(); ++i) {
    const double lx = legendX + static_cast<double>(i / 3) * legendW;
    const double ly = y + 52 * factor + static_cast<double>(i % 3) * 44 * factor;
    d.circle({lx + 8 * factor, ly + 14 * factor}, 7 * factor,
             kSeries[i % (sizeof kSeries / sizeof kSeries[0])]);
    d.text({.text = page.byCategory[i].first + "  " + std::to_string(page.byCategory[i].second),
            .size = type::kSmall * factor,
            .color = colour::kText,
            .align = platform::TextAlign::Left},
           {lx + 22 * factor, ly, legendW - 26 * factor, 28 * factor});
  }
  y += ringH + gap;

  // Lines of 30 pixels, or as many fewer as it takes for every card to fit the page.
  int lines = 0;
  for (const std::string* line :
       {&page.bestValue, &page.worstValue, &page.neverWorn, &page.notLately})
    lines += line->empty() ? 0 : 1;
  // What does not depend on the line height: everything above, the three cards' headings and
  // padding (48 + 48 + 54 units) and the gaps.
  const double fixed = y + 3 * 48 * factor + 6 * factor + 4 * gap;
  const double count = static_cast<double>(std::max<size_t>(1, page.mostWorn.size()) +
                                           page.bySeason.size() + static_cast<size_t>(lines));
  // Shares the remaining height among all lines, between 18 and 30 units each. With 286 pixels
  // left for 13 lines at factor 1, each gets 22. The count is at least 1, because an empty
  // most-worn list still reserves a line for its message.
  const double lineH = std::min(30 * factor, std::max(18 * factor, (height - fixed) / count));
  const double mostH =
      48 * factor + lineH * static_cast<double>(std::max<size_t>(1, page.mostWorn.size()));
  const Rect mostCard{side, y, inner, mostH};
  card(d, mostCard, factor);
  heading(d, "Most worn", mostCard, factor);
  if (page.mostWorn.empty())
    d.text({.text = "Nothing worn yet.",
            .size = type::kSmall * factor,
            .color = colour::kGreyInk,
            .align = platform::TextAlign::Left},
           {side + 18 * factor, y + 42 * factor, inner - 36 * factor, lineH});
  bars(d, page.mostWorn, mostCard, y + 42 * factor, lineH, colour::kAccent, factor);
  y += mostH + gap;

  const double seasonH = 48 * factor + lineH * static_cast<double>(page.bySeason.size());
  const Rect seasonCard{side, y, inner, seasonH};
  card(d, seasonCard, factor);
  heading(d, "Wears by season", seasonCard, factor);
  bars(d, page.bySeason, seasonCard, y + 42 * factor, lineH, colour::kWarm, factor);
  y += seasonH + gap;

  // Limits the last card to the space above the bottom gap, and to zero if none is left, so its
  // height can't turn negative.
  const double linesH = std::max(0.0, std::min(height - y - gap, 54 * factor + lineH * lines));
  const Rect linesCard{side, y, inner, linesH};
  card(d, linesCard, factor);
  heading(d, "Value and what waits", linesCard, factor);
  double ly = y + 42 * factor;
  for (const std::string* line :
       {&page.bestValue, &page.worstValue, &page.neverWorn, &page.notLately}) {
    // Must skip the same strings as the count above, which sized this card.
    if (line->empty()) continue;
    d.text({.text = *line,
            .size = type::kSmall * factor,
            .color = colour::kText,
            .align = platform::TextAlign::Left},
           {side + 18 * factor, ly, inner - 36 * factor, lineH});
    ly += lineH;
  }
  return s.render();
}

}  // namespace kelmora::art
