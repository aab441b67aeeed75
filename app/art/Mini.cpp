/*
 * Draws small phones and the simplified screen parts shown on them. Control starts at phone or
 * phoneIn, which paint the phone's body in page pixels and return a scaled, clipped drawing of its
 * screen. The screen parts are then painted on that drawing in 320 x 480 units, in back-to-front
 * order, so a background comes first and a popup after its scrim. The finger and the arrow go on
 * the page's own drawing instead, where the clip does not cut them off.
 */
#include "app/art/Mini.h"

#include <algorithm>
#include <cmath>

#include "app/art/Garments.h"
#include "app/art/Marks.h"
#include "app/art/Style.h"

namespace kelmora::art {

using platform::Point;
using platform::Rect;

namespace {

// The phone's frame around its screen, per pixel of screen width.
constexpr double kBezelSide = 0.045;
constexpr double kBezelEnd = 0.09;
constexpr double kCornerRound = 0.14;

}  // namespace

// The bezels are fractions of the screen's width, even at the top and bottom. A screen 200 wide is
// 300 high, and its frame is 218 x 336.
Rect phoneFrame(Point at, double screenWidth) {
  const double screenHeight = screenWidth * kMiniHeight / kMiniWidth;
  return {at.x, at.y, screenWidth * (1 + 2 * kBezelSide),
          screenHeight + 2 * kBezelEnd * screenWidth};
}

Drawing phone(Drawing& d, Point at, double screenWidth) {
  const Rect frame = phoneFrame(at, screenWidth);
  d.roundRect({frame.x + 3, frame.y + 6, frame.width, frame.height}, kCornerRound * screenWidth,
              colour::kShadow, 0.08);
  d.roundRect(frame, kCornerRound * screenWidth, colour::kText);
  const double side = kBezelSide * screenWidth, end = kBezelEnd * screenWidth;
  d.roundRect({frame.x + frame.width / 2 - 0.1 * screenWidth, frame.y + end * 0.4,
               0.2 * screenWidth, end * 0.2},
              end * 0.1, colour::kGrey);
  // Has to undo exactly the bezels phoneFrame added, so both use the same constants. For a width
  // of 200 the screen starts 9 right of and 18 below the frame's corner.
  const Rect screen{frame.x + side, frame.y + end, screenWidth, frame.height - 2 * end};
  // The group maps miniature units to pixels, 200 / 320 = 0.625 for a width of 200. Clipping comes
  // after it, so the clip is given in miniature units.
  Drawing inner = d.group(screen.x, screen.y, screenWidth / kMiniWidth);
  return inner.clipped({0, 0, kMiniWidth, kMiniHeight});
}

PhoneSlot phoneIn(Drawing& d, const Rect& area, double screenWidth, double centreX) {
  // Placed at the origin just to learn the size, which the centring needs; the frame is then
  // computed again at its real place.
  Rect frame = phoneFrame({0, 0}, screenWidth);
  const Point at{centreX - frame.width / 2, area.y + (area.height - frame.height) / 2};
  frame = phoneFrame(at, screenWidth);
  return {phone(d, at, screenWidth), frame};
}

void miniBackground(Drawing& s, uint32_t rgb) {
  s.rect({0, 0, kMiniWidth, kMiniHeight}, rgb);
}

void miniHeader(Drawing& s, double height) {
  s.rect({0, 0, kMiniWidth, height}, colour::kWhite);
  s.rect({0, height - 1.5, kMiniWidth, 1.5}, colour::kHairline);
}

void miniFooter(Drawing& s, double height) {
  s.rect({0, kMiniHeight - height, kMiniWidth, height}, colour::kWhite);
  s.rect({0, kMiniHeight - height, kMiniWidth, 1.5}, colour::kHairline);
}

void miniText(Drawing& s, const Rect& r, uint32_t rgb) {
  s.roundRect(r, r.height / 2, rgb);
}

void miniPill(Drawing& s, const Rect& r, uint32_t fill, uint32_t ink, std::string_view words) {
  s.roundRect(r, r.height / 2, fill);
  if (!words.empty()) s.text({.text = words, .size = r.height * 0.5, .color = ink}, r);
}

void miniChecks(Drawing& s, const Rect& r, double cell) {
  s.rect(r, colour::kWhite);
  auto& g = s.shape();
  g.beginFill(colour::kSurfaceDeep);
  // Rounding up counts a cut-off cell at the edge, and the min calls below trim it: with a width
  // of 100 and cells of 30, the fourth column is 10 wide. The cell size must be above zero.
  const int cols = static_cast<int>(std::ceil(r.width / cell));
  const int rows = static_cast<int>(std::ceil(r.height / cell));
  for (int j = 0; j < rows; ++j) {
    // Starting odd rows one cell further in makes the checks alternate; the white ones are the
    // base showing through.
    for (int i = (j % 2); i < cols; i += 2) {
      const double w = std::min(cell, r.right() - (r.x + i * cell));
      const double h = std::min(cell, r.bottom() - (r.y + j * cell));
      g.drawRect(r.x + i * cell, r.y + j * cell, w, h);
    }
  }
  g.endFill();
}

void miniScrim(Drawing& s) {
  s.rect({0, 0, kMiniWidth, kMiniHeight}, colour::kScrim, 0.6);
}

void miniLayerFrame(Drawing& s, const Rect& r) {
  auto& g = s.shape();
  g.lineStyle(1.5, colour::kAccent);
  g.drawRect(r.x, r.y, r.width, r.height);
  for (Point c : {Point{r.x, r.y}, Point{r.right(), r.y}, Point{r.x, r.bottom()},
                  Point{r.right(), r.bottom()}}) {
    s.rect({c.x - 5, c.y - 5, 10, 10}, colour::kAccent);
  }
}

void miniThumb(Drawing& s, const Rect& r, int kind, bool selected) {
  if (selected) {
    s.roundRect(r, 8, colour::kAccentPale);
    s.roundFrame(r, 8, 2, colour::kAccent);
  } else {
    s.roundRect(r, 8, colour::kWhite);
  }
  const Point top{r.x + r.width / 2, r.y + r.height * 0.16};
  const double h = r.height * 0.66;
  // Kinds repeat after six, so 6 is the T-shirt again; 5 and any negative remainder give the
  // jacket.
  switch (kind % 6) {
    case 0:
      tshirt(s, top, h * 0.8, {colour::kAccentSoft, colour::kWhite});
      break;
    case 1:
      dress(s, top, h, {colour::kWarm, colour::kWarmSoft});
      break;
    case 2:
      trousers(s, top, h, {colour::kText, colour::kGreyLight});
      break;
    case 3:
      shirt(s, top, h * 0.85, {colour::kAccent, colour::kAccentDeep});
      break;
    case 4:
      skirt(s, top, h, {colour::kWarmSoft, colour::kWarm});
      break;
    default:
      jacket(s, top, h * 0.85, {colour::kGrey, colour::kWhite});
      break;
  }
  if (selected) {
    // Drawn after the garment so that it stays on top; a radius of 7 around a centre 9 units in
    // leaves 2 units to the card's edges.
    const Point c{r.right() - 9, r.y + 9};
    s.circle(c, 7, colour::kAccent);
    s.icon(glyph::kCheck, c, 11, colour::kWhite);
  }
}

void finger(Drawing& d, Point tip, double size) {
  d.circle(tip, size * 0.24, colour::kAccent, 0.25);
  d.circle(tip, size * 0.09, colour::kWhite);
  // The glyph's finger tip, inside its touch ring, lies at (0.49, 0.33) of its square.
  d.icon(glyph::kTouch, {tip.x + size * 0.01, tip.y + size * 0.17}, size, colour::kText);
}

void arrow(Drawing& d, Point from, Point to, uint32_t rgb) {
  const double dx = to.x - from.x, dy = to.y - from.y;
  const double len = std::hypot(dx, dy);
  // Equal points have no direction, and dividing by a zero length would spoil the coordinates.
  if (len <= 0) return;
  const double ux = dx / len, uy = dy / len;
  constexpr double kHead = 14;
  // The shaft stops where the head begins, so its 4-pixel width does not blunt the point. From (0,
  // 0) to (100, 0) the base is (86, 0) and the head's back corners lie 8.4 to either side.
  const Point base{to.x - ux * kHead, to.y - uy * kHead};
  d.line(from, base, 4, rgb);
  const Point head[] = {to,
                        {base.x - uy * kHead * 0.6, base.y + ux * kHead * 0.6},
                        {base.x + uy * kHead * 0.6, base.y - ux * kHead * 0.6}};
  d.polygon(head, 3, rgb);
}

}  // namespace kelmora::art
