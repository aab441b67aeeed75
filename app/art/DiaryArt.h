#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/display/PixelBuffer.h"

// The pictures of the wear diary and the piece editor. Unlike the registry's pictures they
// are drawn at the size they are shown at (device pixels, `factor` times the reference
// measures), so that small marks and swatches stay sharp on every screen.
namespace kelmora::art {

// A rounded action button of the items sheet's action bar: an icon and its words side by
// side; pressed, white on the accent.
platform::PixelBufferPtr drawActionButton(char32_t glyph, std::string_view words, int width,
                                          int height, bool down, double factor);
// The items sheet's action bar behind its buttons: a white rounded card with a soft shadow.
platform::PixelBufferPtr drawActionBar(int width, int height, double factor);
// A row of the piece editor that opens a pick list: the row's white face (pale accent while
// pressed) with a chevron at its right end.
platform::PixelBufferPtr drawChoiceRow(int width, int height, bool down, double factor);
// A colour swatch: a disc of `rgb` with a thin border; a chosen one has an accent ring round it.
platform::PixelBufferPtr drawSwatch(int side, uint32_t rgb, bool chosen, double factor);
// The editor's card behind its fields: white, rounded, with hairlines between `rows` rows of
// the heights given (reference pixels times factor are the caller's).
platform::PixelBufferPtr drawFieldCard(int width, const int* rowHeights, int rows, double factor);

// The calendar's month: one rounded cell a day of `rows` weeks of seven, each `cellW` by
// `cellH`, with the day's number at its top left; a day with records (`worn`, by day of the
// month from 1) on the pale accent, today ringed in the accent, the blank cells empty.
// `leading` blank cells come before the 1st.
platform::PixelBufferPtr drawMonthCells(int leading, int days, int rows, int today,
                                        const bool* worn, int cellW, int cellH, double factor);

// What the statistics page shows, as words and numbers; the page draws them as charts.
struct StatsPage {
  struct Tile {
    std::string figure;   // "1,249.90 EUR"
    std::string caption;  // "Spent"
  };
  using Bars = std::vector<std::pair<std::string, int>>;  // label and number
  std::vector<Tile> tiles;
  Bars byCategory;         // the ring
  Bars mostWorn;           // bars
  Bars bySeason;           // bars
  std::string bestValue;   // "Jeans: 2.50 a wear"
  std::string worstValue;  // "Gown: 180.00 a wear"
  std::string neverWorn;   // "3 never worn: Hat, Scarf, Tie"
  std::string notLately;   // "2 not worn in 90 days: Coat, Boots"
};
// The statistics page, `width` by `height` device pixels: number tiles, a ring of the
// wears by category with its legend, bars of the most worn pieces and of the wears by season,
// each bar with its number, and the lines of value and of what is not worn.
platform::PixelBufferPtr drawStatsPage(const StatsPage& page, int width, int height, double factor);

}  // namespace kelmora::art
