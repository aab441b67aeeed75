#include "app/art/Drawing.h"
#include "app/art/Families.h"
#include "app/art/Marks.h"
#include "app/art/Style.h"

// Popup panels, input boxes, the profile photo's frame and the thumbnail highlight.
namespace kelmora::art {

namespace {

using platform::Point;
using platform::Rect;

namespace m = measure;

void rule(Drawing& d, double y, double width) {
  d.rect({0, y, width, static_cast<double>(m::kHairline)}, colour::kHairline);
}

// A white card with rounded corners; with `accent`, a strip of the accent colour along its
// top edge, following the card's corners.
void card(Drawing& d, const Rect& r, bool accent) {
  d.roundRect(r, m::kRadiusPanel, colour::kWhite);
  if (accent) {
    Drawing strip = d.clipped({r.x, r.y, r.width, static_cast<double>(m::kPanelAccentStrip)});
    strip.roundRect(r, m::kRadiusPanel, colour::kAccent);
  }
}

// The items filter: title, then the row of kind buttons, then the list, then Cancel and
// Done. The rules sit between those zones; the list's window starts 160 pixels down and
// ends 105 pixels above the bottom.
void filterItems(Drawing& d, const Rect& r) {
  card(d, r, true);
  rule(d, 72, r.width);
  rule(d, 156, r.width);
  rule(d, r.height - 104, r.width);
}

// The type, occasion and season picker: title, list (from 90 pixels down to 105 above the
// bottom), Cancel and Done.
void filterPick(Drawing& d, const Rect& r) {
  card(d, r, true);
  rule(d, 80, r.width);
  rule(d, r.height - 104, r.width);
}

// The share popup: a grey band for the three channel tabs above a white form area.
void share(Drawing& d, const Rect& r) {
  card(d, r, false);
  d.roundRect({r.x, r.y, r.width, static_cast<double>(m::kShareTabBand)},
              Corners::top(m::kRadiusPanel), colour::kSurface);
  rule(d, m::kShareTabBand - m::kHairline, r.width);
  rule(d, r.height - 104, r.width);
}

void box(Drawing& d, const Rect& r, double radius, uint32_t fill, uint32_t edge,
         double edgeWidth = m::kBorderWidth) {
  d.roundRect(r, radius, fill);
  d.roundFrame(r, radius, edgeWidth, edge);
}

// The profile photo's frame: a placeholder face with a camera badge saying that a touch
// chooses a photo. A photo covers all of it.
void photoFrame(Drawing& d, const Rect& r) {
  d.roundRect(r, m::kRadius, colour::kSurfaceDeep);
  d.icon(glyph::kPerson, {r.width / 2, r.height / 2 + 4}, r.width * 0.7, colour::kGreyLight);
  const double badge = r.width * 0.15;
  const Point c{r.right() - badge - 8, r.bottom() - badge - 8};
  d.circle(c, badge + 3, colour::kWhite);
  d.circle(c, badge, colour::kAccent);
  d.icon(glyph::kCamera, c, badge * 1.15, colour::kWhite);
}

// A selected thumbnail: a pale accent tile with an accent edge and a tick badge.
void selection(Drawing& d, const Rect& r) {
  constexpr double kEdge = 3;
  box(d, r, m::kRadius + 2, colour::kAccentPale, colour::kAccent, kEdge);
  const double badge = 17;
  const Point c{r.right() - badge - 10, r.y + badge + 10};
  d.circle(c, badge, colour::kAccent);
  d.icon(glyph::kCheck, c, badge * 1.4, colour::kWhite);
}

}  // namespace

platform::PixelBufferPtr drawPanel(const AssetSpec& vars) {
  Sketch s(vars.width, vars.height);
  Drawing& d = s.draw();
  const Rect r = s.bounds();
  switch (vars.variant) {
    case Variant::Card:
      card(d, r, false);
      break;
    case Variant::CardAccent:
      card(d, r, true);
      break;
    case Variant::FilterItems:
      filterItems(d, r);
      break;
    case Variant::FilterPick:
      filterPick(d, r);
      break;
    case Variant::Share:
      share(d, r);
      break;
    default:
      return nullptr;
  }
  return s.render();
}

platform::PixelBufferPtr drawField(const AssetSpec& vars) {
  Sketch s(vars.width, vars.height);
  Drawing& d = s.draw();
  const Rect r = s.bounds();
  switch (vars.variant) {
    case Variant::Input:
    case Variant::Message:
      box(d, r, m::kRadiusSmall + 2, colour::kWhite, colour::kBorder);
      break;
    case Variant::ProfileInput:
      box(d, r, m::kRadiusSmall, colour::kAccentMist, colour::kAccent);
      break;
    case Variant::PhotoFrame:
      photoFrame(d, r);
      break;
    case Variant::Selection:
      selection(d, r);
      break;
    default:
      return nullptr;
  }
  return s.render();
}

}  // namespace kelmora::art
