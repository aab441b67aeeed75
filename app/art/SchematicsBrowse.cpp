/*
 * Draws the help illustrations for the home screen, for adding a piece and cutting out its photo,
 * and for the items grid. The page number picks one function, which places one or two phones in
 * the page area through phoneIn and paints each slot's screen from back to front, since later
 * shapes cover earlier ones. Screen contents use miniature units, while arrows between phones and
 * the loose photo are drawn on the page itself in page pixels. Nothing is kept between calls; the
 * functions share just the constants and small helpers at the top.
 */
#include "app/art/Garments.h"
#include "app/art/Marks.h"
#include "app/art/Mini.h"
#include "app/art/Schematics.h"
#include "app/art/Style.h"

// Schematics of the browsing and capture screens, in miniature units (Mini.h).
namespace kelmora::art {

namespace {

using platform::Point;
using platform::Rect;

constexpr double kOne = 220;  // screen width of a lone phone
constexpr double kTwo = 176;  // screen width of each of two phones side by side

// Gives the centre of the left phone, a quarter of the way across: for an area at x 100 and 600
// wide it is 250, and its partner below gives 550. The centres lie half the area's width apart, so
// two screens of kTwo need an area wider than 352 to stay apart.
double leftOfTwo(const Rect& a) {
  return a.x + a.width * 0.25;
}
double rightOfTwo(const Rect& a) {
  return a.x + a.width * 0.75;
}

// Works on the page drawing because the slots' frames are in page pixels, so both phones must be
// placed first. The height comes from the left frame alone, and each end keeps 6 pixels clear of
// its phone.
void arrowBetween(Drawing& d, const PhoneSlot& left, const PhoneSlot& right) {
  const double y = left.frame.y + left.frame.height / 2;
  arrow(d, {left.frame.right() + 6, y}, {right.frame.x - 6, y}, colour::kAccent);
}

void headerIcons(Drawing& s, std::initializer_list<std::pair<double, char32_t>> icons,
                 double highlightX = -1) {
  for (const auto& [x, g] : icons) {
    // An exact comparison of doubles, so the caller must pass the very number used in the icon
    // list. The default of -1 lights nothing as long as no icon sits there.
    const bool lit = x == highlightX;
    if (lit) s.circle({x, kMiniHeader / 2}, 16, colour::kAccent);
    s.icon(g, {x, kMiniHeader / 2}, 20, lit ? colour::kWhite : colour::kText);
  }
}

// The home screen: header, categories, favourites and the parked items sheet at the right.
void home(Drawing& d, const Rect& area) {
  PhoneSlot p = phoneIn(d, area, kOne, area.x + area.width / 2);
  Drawing& s = p.screen;
  miniBackground(s, colour::kSurface);
  miniHeader(s);
  s.circle({28, 26}, 17, colour::kSurfaceDeep);
  s.icon(glyph::kPerson, {28, 27}, 24, colour::kGreyLight);
  miniText(s, {56, 21, 96, 11}, colour::kGreyLight);
  // The list's running top edge. Both lambdas below capture it by reference and move it on, so the
  // order of their calls is the order down the screen.
  double y = kMiniHeader;
  auto divider = [&](double width) {
    s.rect({0, y, kMiniWidth, 22}, colour::kText);
    miniText(s, {12, y + 8, width, 7}, colour::kGrey);
    // One unit more than the 22 drawn, which leaves a thin line of the background as a separator;
    // rowAt does the same with 37 for 36.
    y += 23;
  };
  auto rowAt = [&](double width, bool lit) {
    s.rect({0, y, kMiniWidth, 36}, colour::kWhite);
    miniText(s, {14, y + 13, width, 10}, lit ? colour::kAccent : colour::kGreyLight);
    y += 37;
  };
  divider(62);
  const double widths[] = {70, 52, 88, 64, 76, 58};
  // The second row is the lit one, and the finger at the end of this function points at it.
  for (int i = 0; i < 6; ++i) rowAt(widths[i], i == 1);
  divider(66);
  rowAt(96, false);
  rowAt(74, false);
  miniFooter(s);
  miniPill(s, {14, kMiniHeight - 40, 74, 26}, colour::kSurface, colour::kText);
  s.icon(glyph::kSettings, {30, kMiniHeight - 27}, 16, colour::kGrey);
  miniText(s, {42, kMiniHeight - 31, 36, 8}, colour::kGreyLight);
  // The items sheet, parked: its left strip lies over the list.
  const double sheet = kMiniWidth * 0.87;
  // Eight strips one unit wide form a soft shadow that darkens towards the sheet's edge, from
  // opacity 0 at i = 0 to 0.14 at i = 7.
  for (int i = 0; i < 8; ++i) s.rect({sheet - 8 + i, 0, 1, kMiniHeight}, 0x000000, 0.02 * i);
  s.rect({sheet, 0, kMiniWidth - sheet, kMiniHeight}, colour::kBack);
  s.rect({sheet, 0, kMiniWidth - sheet, kMiniHeader}, colour::kWhite);
  s.icon(glyph::kBack, {sheet + 18, kMiniHeader / 2}, 20, colour::kText);
  // The middle of the lit row: below the header come the first divider (23), the first row (37)
  // and half of a 36 high row (18). Changing the list's heights means changing this sum.
  finger(s, {150, kMiniHeader + 23 + 37 + 18}, 72);
}

// Adding a piece: the items sheet's add button leads to the form.
void addPiece(Drawing& d, const Rect& area) {
  PhoneSlot a = phoneIn(d, area, kTwo, leftOfTwo(area));
  Drawing& s = a.screen;
  miniBackground(s, colour::kBack);
  miniHeader(s);
  headerIcons(s,
              {{18, glyph::kBack},
               {48, glyph::kFilter},
               {246, glyph::kAdd},
               {274, glyph::kRemove},
               {302, glyph::kTryOn}},
              246);
  miniText(s, {112, 14, 96, 10}, colour::kGreyLight);
  miniText(s, {126, 31, 68, 7}, colour::kHairline);
  for (int i = 0; i < 4; ++i) {
    // i % 2 gives the column and the whole-number division i / 2 the row, so i = 3 lands at 168,
    // 226. The .0 makes the sums doubles, as a braced list does not accept a running int in place
    // of a double.
    miniThumb(s, {28.0 + (i % 2) * 140, 76.0 + (i / 2) * 150, 124, 124}, i + 1);
    miniText(s, {28.0 + (i % 2) * 140, 206.0 + (i / 2) * 150, 70, 8}, colour::kGreyLight);
  }
  finger(s, {246, 28}, 72);

  PhoneSlot b = phoneIn(d, area, kTwo, rightOfTwo(area));
  Drawing& f = b.screen;
  miniBackground(f, colour::kBack);
  miniHeader(f);
  headerIcons(f, {{18, glyph::kBack}});
  f.text({.text = "Describe Item", .size = 18, .color = colour::kText}, {60, 0, 200, kMiniHeader});
  const Rect name{36, 84, 248, 40};
  f.roundRect(name, 8, colour::kWhite);
  f.roundFrame(name, 8, 1.5, colour::kBorder);
  f.text({.text = "Enter Item Name", .size = 14, .color = colour::kGrey}, name);
  const char* selects[] = {"Select Type", "Select Occasion", "Select Season"};
  for (int i = 0; i < 3; ++i) {
    // The boxes start at 144, 200 and 256, leaving 12 units between them; the last ends at 300,
    // above the camera disc's top at 334.
    const Rect b2{36, 144.0 + i * 56, 248, 44};
    f.roundRect(b2, 9, colour::kWhite);
    f.roundFrame(b2, 9, 1.5, colour::kBorder);
    f.text({.text = selects[i], .size = 14, .color = colour::kText}, b2);
  }
  f.circle({160, 372}, 38, colour::kAccent);
  f.icon(glyph::kCamera, {160, 372}, 34, colour::kWhite);
  f.text({.text = "Take a photo", .size = 14, .color = colour::kText}, {60, 416, 200, 24});
  arrowBetween(d, a, b);
}

// The photo's background goes: a photo of a shirt on a table becomes a cut-out.
void background(Drawing& d, const Rect& area) {
  // In page pixels, not miniature units, as the photo lies loose on the page. It is centred where
  // the left phone of a pair would be.
  const Rect photo{area.x + area.width * 0.25 - 92, area.y + area.height / 2 - 120, 184, 240};
  d.roundRect({photo.x + 3, photo.y + 6, photo.width, photo.height}, 14, colour::kShadow, 0.08);
  d.roundRect(photo, 14, colour::kWhite);
  const Rect picture = inset(photo, 10);
  d.roundRect(picture, 8, 0xC7CFD4);
  // The strip starts 50 above the picture's bottom but is 8 shorter than that, so its square
  // corners stop where the picture's rounded ones, of radius 8, begin.
  d.rect({picture.x, picture.bottom() - 50, picture.width, 50 - 8}, 0xB9C2C8);
  shirt(d, {picture.x + picture.width / 2, picture.y + 38}, 150,
        {colour::kAccent, colour::kAccentDeep});
  const Point badge{photo.right() - 16, photo.y + 16};
  d.circle(badge, 22, colour::kAccent);
  d.icon(glyph::kCamera, badge, 24, colour::kWhite);

  PhoneSlot b = phoneIn(d, area, kTwo, rightOfTwo(area));
  Drawing& s = b.screen;
  miniChecks(s, {0, 0, kMiniWidth, kMiniHeight}, 20);
  miniHeader(s);
  miniPill(s, {12, 12, 118, 28}, colour::kWhite, colour::kAccent, "Recalculate");
  s.roundFrame({12, 12, 118, 28}, 14, 1.5, colour::kAccent);
  s.text({.text = "Threshold: 30", .size = 13, .color = colour::kText}, {176, 0, 132, kMiniHeader});
  // The same cloth as in the photo, so that the reader sees one shirt before and after.
  shirt(s, {160, 120}, 250, {colour::kAccent, colour::kAccentDeep});
  miniFooter(s);
  miniPill(s, {12, kMiniHeight - 40, 86, 28}, colour::kSurface, colour::kText, "Cancel");
  miniPill(s, {222, kMiniHeight - 40, 86, 28}, colour::kSurface, colour::kText, "Done");
  eraserMark(s, {160, kMiniHeight - 28}, 24, colour::kText);
  // Drawn by hand because arrowBetween needs two phone slots and the left side here is a photo.
  arrow(d, {photo.right() + 10, photo.y + photo.height / 2},
        {b.frame.x - 8, photo.y + photo.height / 2}, colour::kAccent);
}

// Threshold slider and eraser on the add-item editor.
void threshold(Drawing& d, const Rect& area) {
  PhoneSlot p = phoneIn(d, area, kOne, area.x + area.width / 2);
  Drawing& s = p.screen;
  miniChecks(s, {0, 0, kMiniWidth, kMiniHeight}, 20);
  tshirt(s, {160, 120}, 210, {colour::kWarm, colour::kWarmSoft});
  miniHeader(s);
  miniPill(s, {12, 12, 118, 28}, colour::kWhite, colour::kAccent, "Recalculate");
  s.roundFrame({12, 12, 118, 28}, 14, 1.5, colour::kAccent);
  s.text({.text = "Threshold: 42", .size = 13, .color = colour::kText}, {176, 0, 132, kMiniHeader});
  // The threshold knob on its track under the header, and the brush size knob above the
  // footer.
  for (double y : {kMiniHeader + 22, kMiniHeight - kMiniFooter - 22}) {
    s.roundRect({16, y - 2, kMiniWidth - 32, 4}, 2, colour::kGreyLight);
  }
  // Each knob is 24 high and starts 12 above its track's centre line, so the offsets 10 and 34
  // here belong to the 22 used for the tracks.
  s.roundRect({100, kMiniHeader + 10, 38, 24}, 12, colour::kAccent);
  s.roundRect({150, kMiniHeight - kMiniFooter - 34, 38, 24}, 12, colour::kWhite);
  s.roundFrame({150, kMiniHeight - kMiniFooter - 34, 38, 24}, 12, 1.5, colour::kAccent);
  // The eraser's guide above the finger.
  const Point disc{218, 236};
  s.circle(disc, 30, colour::kAccent, 0.2);
  s.ring(disc, 30, 2, colour::kAccent);
  miniFooter(s);
  miniPill(s, {12, kMiniHeight - 40, 86, 28}, colour::kSurface, colour::kText, "Cancel");
  miniPill(s, {222, kMiniHeight - 40, 86, 28}, colour::kSurface, colour::kText, "Done");
  // The accent tile goes between the footer and the mark, so that the white eraser shows on it as
  // the chosen tool.
  s.roundRect({136, kMiniHeight - 48, 48, 44}, 9, colour::kAccent);
  eraserMark(s, {160, kMiniHeight - 26}, 26, colour::kWhite);
  // The finger points 56 units below the disc's centre, which keeps the disc of radius 30 in view.
  finger(s, {disc.x, disc.y + 56}, 72);
}

// The items grid with a selected piece, and the filter popup.
void grid(Drawing& d, const Rect& area) {
  PhoneSlot a = phoneIn(d, area, kTwo, leftOfTwo(area));
  Drawing& s = a.screen;
  miniBackground(s, colour::kBack);
  for (int i = 0; i < 6; ++i) {
    // Columns start at 24 and 168, rows at 70, 206 and 342. The selected piece, i = 3, is the
    // right one of the middle row.
    const double x = 24.0 + (i % 2) * 144, y = 70.0 + (i / 2) * 136;
    miniThumb(s, {x, y, 128, 108}, i, i == 3);
    miniText(s, {x, y + 114, 64, 8}, colour::kGreyLight);
  }
  miniHeader(s);
  headerIcons(s,
              {{18, glyph::kBack},
               {48, glyph::kFilter},
               {246, glyph::kAdd},
               {274, glyph::kRemove},
               {302, glyph::kTryOn}},
              48);
  miniText(s, {112, 14, 96, 10}, colour::kGreyLight);
  miniText(s, {126, 31, 68, 7}, colour::kHairline);

  PhoneSlot b = phoneIn(d, area, kTwo, rightOfTwo(area));
  Drawing& f = b.screen;
  miniBackground(f, colour::kBack);
  miniScrim(f);
  const Rect panel{16, 50, 288, 380};
  f.roundRect(panel, 14, colour::kWhite);
  // Painting the whole panel shape again through a clip 5 units high gives an accent edge that
  // follows the rounded top corners, which a plain rectangle would overrun.
  Drawing strip = f.clipped({panel.x, panel.y, panel.width, 5});
  strip.roundRect(panel, 14, colour::kAccent);
  f.text({.text = "Tops", .size = 17, .color = colour::kText},
         {panel.x, panel.y + 8, panel.width, 30});
  const char* kinds[] = {"Type", "Occasion", "Season"};
  for (int i = 0; i < 3; ++i) {
    // Pills of 84 at steps of 92 leave gaps of 8, and 10 + 2 * 92 + 84 = 278 leaves the same
    // margin of 10 on the right of the 288 wide panel.
    const Rect pill{panel.x + 10 + i * 92, panel.y + 46, 84, 28};
    miniPill(f, pill, colour::kSurface, i == 0 ? colour::kAccent : colour::kText, kinds[i]);
  }
  const char* rows[] = {"All Items", "T-shirts", "Shirts", "Sweaters", "Blouses"};
  for (int i = 0; i < 5; ++i) {
    const Rect row{panel.x, panel.y + 86 + i * 44, panel.width, 43};
    const bool lit = i == 2;
    f.rect(row, lit ? colour::kAccent : colour::kWhite);
    f.text({.text = rows[i],
            .size = 15,
            .color = lit ? colour::kWhite : colour::kText,
            .align = platform::TextAlign::Left},
           {row.x + 14, row.y, 200, row.height});
  }
  miniPill(f, {panel.x + 12, panel.bottom() - 42, 100, 30}, colour::kSurface, colour::kText,
           "Cancel");
  miniPill(f, {panel.right() - 112, panel.bottom() - 42, 100, 30}, colour::kSurface, colour::kText,
           "Done");
  arrowBetween(d, a, b);
}

}  // namespace

// Page 4 is reached through the default, so any number outside 0 to 3 also draws the grid; the
// caller has to send the try-on pages to tryonSchematic.
void browseSchematic(Drawing& d, int page, const Rect& area) {
  switch (page) {
    case 0:
      home(d, area);
      break;
    case 1:
      addPiece(d, area);
      break;
    case 2:
      background(d, area);
      break;
    case 3:
      threshold(d, area);
      break;
    default:
      grid(d, area);
      break;
  }
}

}  // namespace kelmora::art
