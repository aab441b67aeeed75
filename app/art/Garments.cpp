/*
 * Draws flat clothes, a figure and a few props as stacked vector shapes. Most functions open a
 * group that maps 100 design units to the requested height and then use fixed coordinates with x =
 * 0 on the centre line; folded() and sparkle() work in the caller's coordinates instead. Clothes
 * seen from the front and the hanger extend downwards from the given point, while things that
 * stand on it extend upwards with negative y. Later shapes cover earlier ones, so the order of
 * calls decides what shows.
 */
#include "app/art/Garments.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/art/Marks.h"
#include "app/art/Style.h"

namespace kelmora::art {

using platform::Point;
using platform::Rect;

namespace {

// The design grid: 100 units to the garment's height.
constexpr double kGrid = 100;

// A height of 250 gives a scale of 2.5, so a t-shirt 124 units wide comes out 310 wide. Widths
// cannot be chosen separately.
Drawing onGrid(Drawing& d, Point at, double height) {
  return d.group(at.x, at.y, height / kGrid);
}

// The points must follow the outline in order; the last one joins the first without being
// repeated.
void poly(Drawing& d, std::initializer_list<Point> points, uint32_t rgb, double alpha = 1) {
  const std::vector<Point> p(points);
  d.polygon(p.data(), static_cast<int>(p.size()), rgb, alpha);
}

void seam(Drawing& d, Point a, Point b, uint32_t rgb, double width = 2.5, double alpha = 1) {
  d.line(a, b, width, rgb, alpha);
}

}  // namespace

void tshirt(Drawing& d, Point at, double height, Cloth cloth) {
  Drawing g = onGrid(d, at, height);
  auto& s = g.shape();
  s.beginFill(cloth.body);
  s.moveTo(-15, 0);
  s.lineTo(-40, 5);
  s.lineTo(-62, 27);
  s.lineTo(-49, 41);
  s.lineTo(-35, 31);
  s.lineTo(-35, 100);
  s.lineTo(35, 100);
  s.lineTo(35, 31);
  s.lineTo(49, 41);
  s.lineTo(62, 27);
  s.lineTo(40, 5);
  s.lineTo(15, 0);
  s.curveTo(0, 16, -15, 0);
  s.endFill();
  auto& neck = g.shape();
  // Retraces the body's neckline with the same control point, so the trim lies on the cut edge.
  // Change both curves together.
  neck.lineStyle(4, cloth.trim);
  neck.moveTo(-15, 0);
  neck.curveTo(0, 16, 15, 0);
  seam(g, {-62, 27}, {-49, 41}, cloth.trim, 4);
  seam(g, {62, 27}, {49, 41}, cloth.trim, 4);
  seam(g, {-35, 93}, {35, 93}, cloth.trim, 2.5, 0.6);
}

void shirt(Drawing& d, Point at, double height, Cloth cloth) {
  Drawing g = onGrid(d, at, height);
  poly(g,
       {{-12, 0},
        {-36, 4},
        {-46, 11},
        {-56, 86},
        {-43, 88},
        {-35, 40},
        {-35, 100},
        {35, 100},
        {35, 40},
        {43, 88},
        {56, 86},
        {46, 11},
        {36, 4},
        {12, 0}},
       cloth.body);
  // The cuffs' corners follow the sleeve's slant: at y = 78 the outer edge is at about x = -54.9,
  // hence the -55.
  poly(g, {{-56, 86}, {-43, 88}, {-42.3, 80}, {-55, 78}}, cloth.trim);
  poly(g, {{56, 86}, {43, 88}, {42.3, 80}, {55, 78}}, cloth.trim);
  // The collar halves each reach one unit past the centre line, so no gap opens between them.
  poly(g, {{-13, -1}, {1, 9}, {-7, 18}}, cloth.trim);
  poly(g, {{13, -1}, {-1, 9}, {7, 18}}, cloth.trim);
  seam(g, {0, 10}, {0, 100}, cloth.trim, 2, 0.8);
  for (double y : {28.0, 46.0, 64.0, 82.0}) g.circle({3.5, y}, 2.4, cloth.trim);
}

void dress(Drawing& d, Point at, double height, Cloth cloth) {
  Drawing g = onGrid(d, at, height);
  seam(g, {-13, 0}, {-14, 14}, cloth.trim, 3);
  seam(g, {13, 0}, {14, 14}, cloth.trim, 3);
  auto& s = g.shape();
  s.beginFill(cloth.body);
  s.moveTo(-19, 12);
  s.curveTo(-9, 18, 0, 13);
  s.curveTo(9, 18, 19, 12);
  s.lineTo(16, 40);
  s.lineTo(48, 100);
  s.curveTo(0, 108, -48, 100);
  s.lineTo(-16, 40);
  s.endFill();
  // The waist corners lie at y = 40, where the body is 32 wide; the belt is 34 wide and centred
  // there, so it covers both corners.
  g.rect({-17, 37, 34, 6}, cloth.trim);
  seam(g, {-6, 46}, {-17, 99}, cloth.trim, 2, 0.35);
  seam(g, {6, 46}, {17, 99}, cloth.trim, 2, 0.35);
}

void trousers(Drawing& d, Point at, double height, Cloth cloth) {
  Drawing g = onGrid(d, at, height);
  // The point at (0, 34) splits the outline into two legs.
  poly(g, {{-27, 8}, {27, 8}, {31, 100}, {6, 100}, {0, 34}, {-6, 100}, {-31, 100}}, cloth.body);
  // The waistband ends at 9 and the legs start at 8; the overlap prevents a gap when scaled.
  g.rect({-27, 0, 54, 9}, cloth.trim);
  seam(g, {-16, 20}, {-18, 98}, cloth.trim, 2, 0.4);
  seam(g, {16, 20}, {18, 98}, cloth.trim, 2, 0.4);
  // Belt loops in the body's colour, drawn last so that they show against the band.
  for (double x : {-18.0, 0.0, 18.0}) g.rect({x - 1.5, 0, 3, 11}, cloth.body);
}

void jacket(Drawing& d, Point at, double height, Cloth cloth) {
  Drawing g = onGrid(d, at, height);
  poly(g,
       {{-12, 0},
        {-38, 4},
        {-48, 12},
        {-57, 88},
        {-44, 90},
        {-37, 42},
        {-37, 100},
        {37, 100},
        {37, 42},
        {44, 90},
        {57, 88},
        {48, 12},
        {38, 4},
        {12, 0}},
       cloth.body);
  // The opening's filling goes down first; the lapels then cover its slanted edges.
  poly(g, {{-11, 0}, {11, 0}, {0, 44}}, cloth.trim);
  // Mixed from the body's colour, so that lapels, front edge and pockets follow whatever cloth is
  // passed.
  const uint32_t lapel = mix(cloth.body, 0x000000, 0.18);
  poly(g, {{-12, 0}, {-18, 14}, {-10, 20}, {-13, 26}, {0, 46}}, lapel);
  poly(g, {{12, 0}, {18, 14}, {10, 20}, {13, 26}, {0, 46}}, lapel);
  seam(g, {0, 46}, {0, 100}, lapel, 2.5);
  for (double y : {56.0, 72.0}) g.circle({5, y}, 2.6, cloth.trim);
  seam(g, {-30, 74}, {-14, 74}, lapel, 2.5);
  seam(g, {14, 74}, {30, 74}, lapel, 2.5);
}

// The hem's middle reaches only about 73 units, so a skirt is shorter than trousers drawn at the
// same height.
void skirt(Drawing& d, Point at, double height, Cloth cloth) {
  Drawing g = onGrid(d, at, height);
  auto& s = g.shape();
  s.beginFill(cloth.body);
  s.moveTo(-24, 8);
  s.lineTo(24, 8);
  s.lineTo(44, 70);
  s.curveTo(0, 76, -44, 70);
  s.endFill();
  g.rect({-24, 0, 48, 9}, cloth.trim);
  // The pleats fan out: the left one runs from x = -7.2 at the waist to -19.2 near the hem.
  for (double x : {-12.0, 0.0, 12.0}) seam(g, {x * 0.6, 12}, {x * 1.6, 71}, cloth.trim, 2, 0.35);
}

void hanger(Drawing& d, Point at, double height, uint32_t rgb) {
  Drawing g = onGrid(d, at, height);
  auto& hook = g.shape();
  hook.lineStyle(3.2, rgb);
  hook.moveTo(-5, 5);
  hook.cubicCurveTo(-6, -3, 6, -3, 5, 4);
  hook.cubicCurveTo(4, 8, 0, 9, 0, 14);
  auto& bar = g.shape();
  bar.lineStyle(3.6, rgb);
  // The bar starts and ends where the hook's stroke ends, which joins the two shapes. The whole
  // hanger is about 90 units wide but only some 35 deep.
  bar.moveTo(0, 14);
  bar.lineTo(-45, 32);
  bar.curveTo(-47, 35, -43, 35);
  bar.lineTo(43, 35);
  bar.curveTo(47, 35, 45, 32);
  bar.lineTo(0, 14);
}

// Sizes are shares of `r`, with a minimum of 1.5 for thin lines so that they do not vanish in
// small pictures. The collar rises above `r` by 12 percent of its height, so leave room there.
void folded(Drawing& d, const Rect& r, Cloth cloth) {
  d.roundRect(r, std::min(r.width, r.height) * 0.12, cloth.body);
  const double fold = r.y + r.height * 0.42;
  d.rect({r.x + r.width * 0.04, fold, r.width * 0.92, std::max(1.5, r.height * 0.06)}, cloth.trim,
         0.45);
  d.ellipse({r.x + r.width * 0.36, r.y - r.height * 0.12, r.width * 0.28, r.height * 0.3},
            cloth.trim);
  d.rect(
      {r.x + r.width * 0.14, r.y + r.height * 0.2, std::max(1.5, r.width * 0.015), r.height * 0.7},
      cloth.trim, 0.3);
  // Mirrors the left line: 0.155 is its offset of 0.14 plus its width of 0.015. Below a width of
  // 100 the minimum thickness makes the match approximate.
  d.rect({r.right() - r.width * 0.155, r.y + r.height * 0.2, std::max(1.5, r.width * 0.015),
          r.height * 0.7},
         cloth.trim, 0.3);
}

void sneaker(Drawing& d, Point at, double height, Cloth cloth, bool facingLeft) {
  Drawing g = onGrid(d, at, height);
  // Mirrors by negating x, since a group has one scale for both axes. The sole is symmetric and
  // needs no mirroring.
  const double f = facingLeft ? -1 : 1;
  g.roundRect({-50, -12, 100, 12}, 5, cloth.trim);
  poly(g,
       {{-48 * f, -12},
        {-46 * f, -34},
        {-22 * f, -42},
        {-2 * f, -30},
        {28 * f, -24},
        {50 * f, -16},
        {50 * f, -12}},
       cloth.body);
  for (double x : {-6.0, 4.0, 14.0})
    seam(g, {x * f, -34 + x * 0.2}, {(x + 6) * f, -27}, cloth.trim, 3);
}

void tote(Drawing& d, Point at, double height, Cloth cloth) {
  Drawing g = onGrid(d, at, height);
  // The handle goes first and starts 4 units below the bag's top edge, so the body hides its ends.
  auto& handle = g.shape();
  handle.lineStyle(5, cloth.trim);
  handle.moveTo(-22, -66);
  handle.cubicCurveTo(-22, -104, 22, -104, 22, -66);
  poly(g, {{-40, -70}, {40, -70}, {47, 0}, {-47, 0}}, cloth.body);
  g.rect({-41, -56, 83, 7}, cloth.trim, 0.6);
}

void hat(Drawing& d, Point at, double height, Cloth cloth) {
  Drawing g = onGrid(d, at, height);
  g.ellipse({-52, -14, 104, 16}, cloth.body);
  // The crown is 40 high, so its corner radius of 22 is cut to 20.
  g.roundRect({-28, -46, 56, 40}, Corners::top(22), cloth.body);
  g.rect({-28, -18, 56, 8}, cloth.trim);
}

void plant(Drawing& d, Point foot, double height) {
  Drawing g = onGrid(d, foot, height);
  for (double angle : {-38.0, -14.0, 10.0, 34.0}) {
    // Each leaf turns about a point 2 units below the pot's top edge; the pot, drawn afterwards,
    // hides where the leaves meet.
    Drawing leaf = g.group(0, -36, 1, angle);
    leaf.ellipse({-7, -62, 14, 60}, colour::kLeaf);
  }
  poly(g, {{-20, -38}, {20, -38}, {15, 0}, {-15, 0}}, colour::kWarm);
  g.rect({-21, -40, 42, 6}, mix(colour::kWarm, 0x000000, 0.15));
}

// The hair bun rises about 2 units above the nominal height, so a tight frame needs a margin at
// the top.
void figure(Drawing& d, Point foot, double height, Cloth top, Cloth legs) {
  Drawing g = onGrid(d, foot, height);
  // Legs and shoes.
  g.roundRect({-11.5, -48, 10.5, 46}, 3, legs.body);
  g.roundRect({1, -48, 10.5, 46}, 3, legs.body);
  g.ellipse({-14, -5, 13, 6}, colour::kText);
  g.ellipse({1, -5, 13, 6}, colour::kText);
  // Arms, then the torso over their tops.
  g.roundRect({-22.5, -75, 8, 31}, 4, top.body);
  g.roundRect({14.5, -75, 8, 31}, 4, top.body);
  g.circle({-18.5, -43}, 3.6, colour::kSkin);
  g.circle({18.5, -43}, 3.6, colour::kSkin);
  // The torso overlaps the arms by 1.5 units and the tops of the legs by 5, which hides the
  // joints.
  g.roundRect({-16, -77, 32, 34}, Corners{8, 8, 3, 3}, top.body);
  g.rect({-16, -50, 32, 4}, top.trim);
  // Neck and head, with hair gathered in a bun.
  g.rect({-3, -82, 6, 7}, colour::kSkin);
  g.circle({6.5, -98}, 4.2, colour::kText);
  // The hair is a full disc behind the face, so only its rim shows around the head.
  g.circle({0, -90}, 9.4, colour::kText);
  g.ellipse({-7.6, -93, 15.2, 15}, colour::kSkin);
}

void sparkle(Drawing& d, Point c, double r, uint32_t rgb) {
  // The inner corners set how slim the points are: r = 10 puts them 2.4 from the centre on each
  // axis. At half of r the outline would flatten into a diamond.
  const double k = 0.24 * r;
  poly(d,
       {{c.x, c.y - r},
        {c.x + k, c.y - k},
        {c.x + r, c.y},
        {c.x + k, c.y + k},
        {c.x, c.y + r},
        {c.x - k, c.y + k},
        {c.x - r, c.y},
        {c.x - k, c.y - k}},
       rgb);
}

}  // namespace kelmora::art
