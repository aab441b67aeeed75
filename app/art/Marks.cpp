#include "app/art/Marks.h"

#include <algorithm>
#include <cmath>

#include "app/art/Style.h"

namespace kelmora::art {

using platform::Point;
using platform::Rect;

void symbol(Drawing& d, char32_t glyph, Point centre, double size, uint32_t rgb, double alpha) {
  if (glyph == glyph::kEraser) {
    eraserMark(d, centre, size, rgb, alpha);
  } else {
    d.icon(glyph, centre, size, rgb, alpha);
  }
}

void eraserMark(Drawing& d, Point centre, double size, uint32_t rgb, double alpha) {
  // Drawn on the font's grid: a body of 16 x 8 units turned by 45 degrees, its tip filled
  // and its back outlined, resting on a base line near the bottom of the 24-unit square.
  const double unit = size / 24;
  const double length = 17 * unit, thick = 8.6 * unit, stroke = 2.2 * unit;
  const double tip = 7 * unit;
  Drawing body = d.group(centre.x + 0.6 * unit, centre.y - 1.6 * unit, 1, -45, alpha);
  const Rect whole{-length / 2, -thick / 2, length, thick};
  body.roundFrame(whole, 1.6 * unit, stroke, rgb);
  body.roundRect({whole.x, whole.y, tip, thick}, Corners::left(1.6 * unit), rgb);
  const double baseY = centre.y + 8.4 * unit;
  d.rect({centre.x - 3.2 * unit, baseY - stroke / 2, 11.2 * unit, stroke}, rgb, alpha);
}

void brandMark(Drawing& d, Point centre, double size) {
  const Rect tile{centre.x - size / 2, centre.y - size / 2, size, size};
  d.roundRect(tile, size * 0.28, colour::kAccent);
  // A warm dot in the tile's corner, like a tag on the hanger.
  d.circle({tile.right() - size * 0.2, tile.y + size * 0.2}, size * 0.07, colour::kWarmSoft);
  d.icon(glyph::kTryOn, {centre.x, centre.y + size * 0.03}, size * 0.66, colour::kWhite);
}

void missingPictureMark(Drawing& d, Point centre, double size) {
  const double w = size, h = size * 0.78;
  const Rect frame{centre.x - w / 2, centre.y - h / 2, w, h};
  const double stroke = std::max(1.5, size * 0.06);
  d.roundRect(frame, size * 0.1, colour::kWhite);
  // The landscape inside the frame: a sun and two hills, in the app's soft colours.
  const Rect inner = inset(frame, stroke * 1.6);
  d.circle({inner.x + inner.width * 0.3, inner.y + inner.height * 0.32}, size * 0.09,
           colour::kWarmSoft);
  const Point hills[] = {{inner.x, inner.bottom()},
                         {inner.x + inner.width * 0.34, inner.y + inner.height * 0.5},
                         {inner.x + inner.width * 0.55, inner.y + inner.height * 0.72},
                         {inner.x + inner.width * 0.74, inner.y + inner.height * 0.44},
                         {inner.right(), inner.y + inner.height * 0.7},
                         {inner.right(), inner.bottom()}};
  d.polygon(hills, 6, colour::kGreyLight);
  d.roundFrame(frame, size * 0.1, stroke, colour::kGrey);
  // The slash, with a gap of the tile's colour around it so that it reads over the hills.
  const Point from{frame.x - size * 0.06, frame.bottom() + size * 0.06};
  const Point to{frame.right() + size * 0.06, frame.y - size * 0.06};
  d.line(from, to, stroke * 2.6, colour::kSurfaceDeep);
  d.line(from, to, stroke, colour::kGrey);
}

uint32_t mix(uint32_t a, uint32_t b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  auto channel = [t](uint32_t x, uint32_t y, int shift) {
    const double cx = (x >> shift) & 0xFF, cy = (y >> shift) & 0xFF;
    return static_cast<uint32_t>(std::lround(cx + (cy - cx) * t)) << shift;
  };
  return channel(a, b, 16) | channel(a, b, 8) | channel(a, b, 0);
}

void verticalBlend(Drawing& d, const Rect& r, uint32_t top, uint32_t bottom) {
  // One band per 4 pixels, overlapping by a pixel so that no seam shows between them.
  const int bands = std::max(1, static_cast<int>(std::ceil(r.height / 4)));
  const double step = r.height / bands;
  for (int i = 0; i < bands; ++i) {
    const double t = bands == 1 ? 0 : static_cast<double>(i) / (bands - 1);
    const double h = i + 1 < bands ? step + 1 : step;
    d.rect({r.x, r.y + i * step, r.width, h}, mix(top, bottom, t));
  }
}

}  // namespace kelmora::art
