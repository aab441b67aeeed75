/*
 * Draws the small square pictures for empty screens: a pale disc, a scene of clothes or a figure,
 * and a badge on top. The scene is laid out in reference units inside one scaled group, so its
 * coordinates stay the same for every factor.
 */
#include "app/art/EmptyScenes.h"

#include <algorithm>
#include <cmath>

#include "app/art/Drawing.h"
#include "app/art/Garments.h"
#include "app/art/Marks.h"
#include "app/art/Style.h"

namespace kelmora::art {

namespace {

using platform::Point;

// A small accent disc with a white glyph, the badge in the picture's lower right.
void badge(Drawing& d, char32_t glyph) {
  // The white disc under the accent one leaves a 4-unit rim that sets the badge off from the
  // scene.
  const Point c{112, 112};
  d.circle(c, 24, colour::kWhite);
  d.circle(c, 20, colour::kAccent);
  symbol(d, glyph, c, 26, colour::kWhite);
}

}  // namespace

platform::PixelBufferPtr drawEmptyScene(EmptyScene scene, double factor) {
  // The lower bounds keep the scale positive and the picture at least one pixel wide, even for a
  // factor of zero or less.
  const double f = std::max(0.1, factor);
  const int side = std::max(1, static_cast<int>(std::lround(kEmptySceneSide * f)));
  Sketch s(side, side);
  Drawing d = s.draw().group(0, 0, f);
  const Point c{kEmptySceneSide / 2.0, kEmptySceneSide / 2.0};
  d.circle(c, 66, colour::kAccentPale);
  switch (scene) {
    case EmptyScene::Category:
      hanger(d, {c.x, 30}, 58, colour::kGrey);
      tshirt(d, {c.x, 62}, 62, {colour::kWhite, colour::kAccentSoft});
      badge(d, glyph::kAdd);
      break;
    case EmptyScene::Favourites:
      figure(d, {c.x - 8, 130}, 104, {colour::kWarm, colour::kWarmSoft},
             {colour::kAccentSoft, colour::kAccent});
      sparkle(d, {40, 44}, 9, colour::kAccent);
      badge(d, glyph::kFavourite);
      break;
    case EmptyScene::Canvas:
      figure(d, {c.x - 8, 130}, 104, {colour::kWhite, colour::kGreyLight},
             {colour::kGreyLight, colour::kGrey});
      badge(d, glyph::kCamera);
      break;
  }
  return s.render();
}

}  // namespace kelmora::art
