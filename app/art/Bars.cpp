#include "app/art/Drawing.h"
#include "app/art/Families.h"
#include "app/art/Marks.h"
#include "app/art/Style.h"

// Headers, footers, the tool bar's back, the home list's section dividers and list rows.
namespace kelmora::art {

namespace {

using platform::Point;
using platform::Rect;

// Where the categories header shows its user's photo (the app puts the photo there).
constexpr Rect kAvatar{30, 12, 79, 79};
// Where the home screen's rows and header show the mark at their right end: clear of the
// items sheet that lies parked over the screen's right edge.
constexpr double kMarkX = measure::kSheetParkedX - 44;
// The filter rows' marks, which nothing covers.
constexpr double kRowMarkInset = 40;

void hairline(Drawing& d, double y, double x0, double x1) {
  d.rect({x0, y, x1 - x0, static_cast<double>(measure::kHairline)}, colour::kHairline);
}

platform::PixelBufferPtr header(const AssetSpec& vars, bool withProfile) {
  Sketch s(vars.width, vars.height);
  Drawing& d = s.draw();
  d.rect(s.bounds(), colour::kWhite);
  hairline(d, vars.height - measure::kHairline, 0, vars.width);
  if (withProfile) {
    // A placeholder face that the user's photo covers once it has loaded, and a chevron
    // that says the header opens the profile.
    const Point c = centreOf(kAvatar);
    d.circle(c, kAvatar.width / 2, colour::kSurfaceDeep);
    d.icon(glyph::kPerson, c, kAvatar.width * 0.66, colour::kGreyLight);
    d.icon(glyph::kNext, {kMarkX, vars.height / 2.0}, type::kIcon, colour::kGreyLight);
  }
  return s.render();
}

platform::PixelBufferPtr footer(const AssetSpec& vars) {
  Sketch s(vars.width, vars.height);
  Drawing& d = s.draw();
  d.rect(s.bounds(), colour::kWhite);
  hairline(d, 0, 0, vars.width);
  return s.render();
}

// The tool bar: a white strip with a rounded lower-left corner and an edge line where it
// lies over the canvas.
platform::PixelBufferPtr toolBar(const AssetSpec& vars) {
  Sketch s(vars.width, vars.height);
  Drawing& d = s.draw();
  const Rect all = s.bounds();
  d.roundRect(all, Corners{0, 0, 0, measure::kRadiusPanel}, colour::kHairline);
  d.roundRect({all.x + measure::kHairline, all.y, all.width - measure::kHairline,
               all.height - measure::kHairline},
              Corners{0, 0, 0, measure::kRadiusPanel - measure::kHairline}, colour::kWhite);
  return s.render();
}

}  // namespace

platform::PixelBufferPtr drawBar(const AssetSpec& vars) {
  switch (vars.variant) {
    case Variant::HeaderProfile:
      return header(vars, true);
    case Variant::HeaderPlain:
      return header(vars, false);
    case Variant::Footer:
      return footer(vars);
    case Variant::ToolBar:
      return toolBar(vars);
    default:
      return nullptr;
  }
}

// A dark band with the section's light label (the app writes it at the left) and the
// section's icon at the right.
platform::PixelBufferPtr drawDivider(const AssetSpec& vars) {
  Sketch s(vars.width, vars.height);
  Drawing& d = s.draw();
  d.rect(s.bounds(), colour::kText);
  d.icon(vars.glyph, {kMarkX, vars.height / 2.0}, type::kIconSmall, colour::kAccentSoft);
  return s.render();
}

platform::PixelBufferPtr drawRow(const AssetSpec& vars) {
  Sketch s(vars.width, vars.height);
  Drawing& d = s.draw();
  if (vars.variant == Variant::CategoryRow) {
    d.rect(s.bounds(), colour::kWhite);
    d.icon(glyph::kNext, {kMarkX, vars.height / 2.0}, type::kIcon, colour::kGreyLight);
    return s.render();
  }
  const Point mark{vars.width - kRowMarkInset, vars.height / 2.0};
  // Filter rows: a radio ring that the selected row fills with a tick. The selected row is
  // accent, its label white.
  if (vars.face == Face::Down) {
    d.rect(s.bounds(), colour::kAccent);
    d.icon(glyph::kCheckCircle, mark, type::kIcon, colour::kWhite);
  } else {
    d.rect(s.bounds(), colour::kWhite);
    hairline(d, vars.height - measure::kHairline, 28, vars.width);
    d.icon(glyph::kRadio, mark, type::kIcon, colour::kGreyLight);
  }
  return s.render();
}

}  // namespace kelmora::art
