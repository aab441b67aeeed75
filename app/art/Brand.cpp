/*
 * Lays out the brand mark beside or above the app's name and renders each layout from its own
 * sketch. The two pictures share only the name's text and the mark.
 */
#include "app/art/Drawing.h"
#include "app/art/Families.h"
#include "app/art/Marks.h"
#include "app/art/Style.h"

// The app's name with its mark: the start screen's title and the splash.
namespace kelmora::art {

namespace {

using platform::Point;
using platform::Rect;
using platform::TextAlign;

constexpr std::string_view kName = "Kelmora";
constexpr std::string_view kTagline = "Your wardrobe, tried on.";

}  // namespace

// The mark and its two gaps together take the picture's height: at height 100 the gaps are 10, the
// mark is 80 and the name starts at 108. The type size does not follow the height.
platform::PixelBufferPtr drawWordmark(const AssetSpec& vars) {
  Sketch s(vars.width, vars.height);
  Drawing& d = s.draw();
  const double mark = vars.height * 0.8;
  const double gap = vars.height * 0.1;
  brandMark(d, {gap + mark / 2, vars.height / 2.0}, mark);
  const double x = 2 * gap + mark + 8;
  d.text({.text = kName,
          .size = type::kWordmark,
          .color = colour::kText,
          .align = TextAlign::Left,
          .bold = true},
         {x, 0, vars.width - x, static_cast<double>(vars.height)});
  return s.render();
}

platform::PixelBufferPtr drawSplashPicture(int side) {
  Sketch s(side, side);
  Drawing& d = s.draw();
  // Offsets and type sizes are laid out for a side of 440; at 880 the unit is 2 and the name's
  // size 124.
  const double unit = side / 440.0;
  const Point c{side / 2.0, side / 2.0};
  d.circle(c, side * 0.48, colour::kAccentMist);
  d.circle({c.x + 120 * unit, c.y - 130 * unit}, 26 * unit, colour::kWarmPale);
  d.circle({c.x - 138 * unit, c.y - 118 * unit}, 16 * unit, colour::kAccentPale);
  brandMark(d, {c.x, c.y - 72 * unit}, 150 * unit);
  const double w = side;
  d.text({.text = kName, .size = 62 * unit, .color = colour::kText, .bold = true},
         {0, c.y + 34 * unit, w, 70 * unit});
  d.text({.text = kTagline, .size = type::kSmall * unit, .color = colour::kGrey},
         {0, c.y + 108 * unit, w, 34 * unit});
  return s.render();
}

}  // namespace kelmora::art
