#include <algorithm>

#include "app/art/Drawing.h"
#include "app/art/Families.h"
#include "app/art/Marks.h"
#include "app/art/Style.h"

// Icon buttons: bare header icons, icons with captions for footers and the tool bar, the
// share popup's tabs, the lock, the slider knobs and the tab marker. Released faces show a
// dark icon on the bar behind them; pressed faces put it in white on an accent disc or tile.
namespace kelmora::art {

namespace {

using platform::Point;
using platform::Rect;

namespace m = measure;

bool pressed(const AssetSpec& vars) {
  return vars.face == Face::Down;
}

}  // namespace

platform::PixelBufferPtr drawHeaderIcon(const AssetSpec& vars) {
  Sketch s(vars.width, vars.height);
  Drawing& d = s.draw();
  const Point c = centreOf(s.bounds());
  const double disc = std::min<double>(m::kPressedCircle, vars.width - 4);
  if (pressed(vars)) d.circle(c, disc / 2, colour::kAccent);
  d.icon(vars.glyph, c, type::kIcon, pressed(vars) ? colour::kWhite : colour::kText);
  return s.render();
}

platform::PixelBufferPtr drawCaptionIcon(const AssetSpec& vars) {
  Sketch s(vars.width, vars.height);
  Drawing& d = s.draw();
  // Footer buttons (100 high) get the larger icon; the tool bar's (72 high) a smaller one.
  const bool large = vars.height >= m::kFooterButton;
  const double iconSize = large ? type::kIcon : type::kIconSmall + 4;
  const double captionSize = large ? type::kCaption : type::kCaption - 2;
  const double iconY = vars.height * (large ? 0.40 : 0.39);
  const double captionY = vars.height * (large ? 0.77 : 0.79);
  const bool down = pressed(vars);
  if (down) {
    d.roundRect(inset(s.bounds(), m::kPressedInset), m::kRadius - 2, colour::kAccent);
  }
  symbol(d, vars.glyph, {vars.width / 2.0, iconY}, iconSize, down ? colour::kWhite : colour::kText);
  d.text({.text = vars.caption,
          .size = captionSize,
          .color = down ? colour::kWhite : colour::kGreyInk},
         {0, captionY - captionSize, static_cast<double>(vars.width), 2 * captionSize});
  return s.render();
}

// A channel tab of the share popup. The released tab is drawn on the popup's grey band; the
// chosen one becomes a white tab joined to the white form below it, with an accent edge.
platform::PixelBufferPtr drawTab(const AssetSpec& vars) {
  Sketch s(vars.width, vars.height);
  Drawing& d = s.draw();
  const bool down = pressed(vars);
  const uint32_t ink = down ? colour::kAccent : colour::kGrey;
  if (down) {
    const Rect tab{4, 6, vars.width - 8.0, vars.height - 6.0};
    d.roundRect(tab, Corners::top(m::kRadius), colour::kWhite);
    Drawing edge = d.clipped({tab.x, tab.y, tab.width, 5});
    edge.roundRect(tab, Corners::top(m::kRadius), colour::kAccent);
  }
  d.icon(vars.glyph, {vars.width / 2.0, 44}, type::kIcon, ink);
  // The words are small: they take the deeper shades, which keep 4.5:1 on the band and the tab.
  d.text({.text = vars.caption,
          .size = type::kSmall - 2,
          .color = down ? colour::kAccentDeep : colour::kGreyInk},
         {0, 74, static_cast<double>(vars.width), 24});
  return s.render();
}

// The resize tool's lock: open and grey when the sides scale apart, closed on accent when
// they scale together.
platform::PixelBufferPtr drawRoundIcon(const AssetSpec& vars) {
  Sketch s(vars.width, vars.height);
  Drawing& d = s.draw();
  const Point c = centreOf(s.bounds());
  const double r = std::min(vars.width, vars.height) / 2.0;
  d.circle(c, r, colour::kShadow, 0.14);
  if (pressed(vars)) {
    d.circle(c, r - 1, colour::kAccent);
  } else {
    d.circle(c, r - 1, colour::kWhite);
    d.ring(c, r - 1, m::kBorderWidth, colour::kBorder);
  }
  d.icon(vars.glyph, c, type::kIconSmall + 2, pressed(vars) ? colour::kWhite : colour::kGrey);
  return s.render();
}

// A slider knob: a pill along its direction of travel with arrows at both ends. It floats
// over photos, so a faint dark rim keeps it visible on light pictures. It looks the same
// turned by 180 degrees, as the add-item screen shows it.
platform::PixelBufferPtr drawKnob(const AssetSpec& vars) {
  Sketch s(vars.width, vars.height);
  Drawing& d = s.draw();
  const Rect all = s.bounds();
  const bool down = pressed(vars);
  const bool horizontal = vars.variant == Variant::Horizontal;
  const double radius = std::min(all.width, all.height) / 2;
  d.roundRect(all, radius, colour::kShadow, 0.16);
  const Rect body = inset(all, 1);
  d.roundRect(body, radius - 1, down ? colour::kAccent : colour::kWhite);
  if (!down) d.roundFrame(body, radius - 1, m::kBorderWidth, colour::kAccent);
  const uint32_t ink = down ? colour::kWhite : colour::kAccent;
  const double size = type::kIconSmall;
  const Point c = centreOf(all);
  const double offset = (horizontal ? all.width : all.height) * 0.2;
  if (horizontal) {
    d.icon(glyph::kPrevious, {c.x - offset, c.y}, size, ink);
    d.icon(glyph::kNext, {c.x + offset, c.y}, size, ink);
  } else {
    d.icon(glyph::kLess, {c.x, c.y - offset}, size, ink);
    d.icon(glyph::kMore, {c.x, c.y + offset}, size, ink);
  }
  return s.render();
}

// The marker under the chosen share tab: an accent notch pointing up at the tab.
platform::PixelBufferPtr drawPointer(const AssetSpec& vars) {
  Sketch s(vars.width, vars.height);
  const double w = vars.width, h = vars.height;
  const Point notch[] = {{0, h}, {w / 2, 0}, {w, h}};
  s.draw().polygon(notch, 3, colour::kAccent);
  return s.render();
}

}  // namespace kelmora::art
