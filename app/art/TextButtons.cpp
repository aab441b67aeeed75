#include "app/art/Drawing.h"
#include "app/art/Families.h"
#include "app/art/Marks.h"
#include "app/art/Style.h"

// Button faces with text: the text-less backgrounds whose labels the app sets, and the
// buttons that carry their own words. A pressed face is filled with the accent colour (or a
// deeper accent where the released face is accent already) and shows its content in white.
namespace kelmora::art {

namespace {

using platform::Point;
using platform::Rect;
using platform::TextAlign;

namespace m = measure;

constexpr double kIconGap = 14;

bool pressed(const AssetSpec& vars) {
  return vars.face == Face::Down;
}

void pill(Drawing& d, const Rect& r, uint32_t fill) {
  d.roundRect(r, r.height / 2, fill);
}

void pillFrame(Drawing& d, const Rect& r, double width, uint32_t rgb) {
  d.roundFrame(r, r.height / 2, width, rgb);
}

// An optional icon followed by one line of text, centred together in `box`.
void iconAndText(Drawing& d, const Rect& box, char32_t glyph, double iconSize, Label label) {
  const double width = textWidth(label);
  const double total = glyph ? iconSize + kIconGap + width : width;
  double x = box.x + (box.width - total) / 2;
  const double cy = box.y + box.height / 2;
  if (glyph) {
    symbol(d, glyph, {x + iconSize / 2, cy}, iconSize, label.color);
    x += iconSize + kIconGap;
  }
  label.align = TextAlign::Left;
  d.text(label, {x, box.y, width + 2, box.height});
}

// Text-less faces.

// The wide button of the add-item form and the settings screen: a white box whose chevron
// says that it leads on.
void wide(Drawing& d, const Rect& r, bool down) {
  d.roundRect(r, m::kRadius, down ? colour::kAccent : colour::kWhite);
  if (!down) d.roundFrame(r, m::kRadius, m::kBorderWidth, colour::kBorder);
  d.icon(glyph::kNext, {r.right() - 34, r.height / 2}, type::kIcon,
         down ? colour::kWhite : colour::kGreyLight);
}

// The soft button of popups and forms. One picture serves both states (the label changes
// colour while pressed), so it stays light.
void soft(Drawing& d, const Rect& r) {
  pill(d, r, colour::kSurface);
  pillFrame(d, r, m::kBorderWidth, colour::kBorder);
}

// The confirmation buttons, shown on the dark backdrop without a panel.
void confirm(Drawing& d, const Rect& r, bool down) {
  pill(d, r, down ? colour::kAccent : colour::kWhite);
}

// Buttons with their own words.

void primary(Drawing& d, const Rect& r, const AssetSpec& vars) {
  pill(d, r, pressed(vars) ? colour::kAccentDeep : colour::kAccent);
  iconAndText(d, r, vars.glyph, type::kIconLarge,
              {.text = vars.caption, .size = type::kButton, .color = colour::kWhite});
}

void outline(Drawing& d, const Rect& r, const AssetSpec& vars) {
  const bool down = pressed(vars);
  pill(d, r, down ? colour::kAccent : colour::kWhite);
  if (!down) pillFrame(d, r, 3, colour::kAccent);
  iconAndText(d, r, vars.glyph, type::kIcon,
              {.text = vars.caption,
               .size = type::kButton,
               .color = down ? colour::kWhite : colour::kAccent});
}

void dark(Drawing& d, const Rect& r, const AssetSpec& vars) {
  pill(d, r, pressed(vars) ? colour::kAccent : colour::kText);
  iconAndText(d, r, vars.glyph, type::kIcon,
              {.text = vars.caption, .size = type::kButton, .color = colour::kWhite});
}

// A row of the photo source sheet: icon and words from the left.
void sheetRow(Drawing& d, const Rect& r, const AssetSpec& vars) {
  const bool down = pressed(vars);
  d.roundRect(r, m::kRadius, down ? colour::kAccent : colour::kWhite);
  if (!down) d.roundFrame(r, m::kRadius, m::kBorderWidth, colour::kBorder);
  const double iconX = 52;
  d.icon(vars.glyph, {iconX, r.height / 2}, type::kIconLarge,
         down ? colour::kWhite : colour::kAccent);
  d.text({.text = vars.caption,
          .size = type::kButton,
          .color = down ? colour::kWhite : colour::kText,
          .align = TextAlign::Left},
         {iconX + type::kIconLarge / 2 + 20, 0, r.width - 120, r.height});
}

void sheetCancel(Drawing& d, const Rect& r, const AssetSpec& vars) {
  const bool down = pressed(vars);
  d.roundRect(r, m::kRadius, down ? colour::kAccent : colour::kSurface);
  d.text(
      {.text = vars.caption, .size = type::kButton, .color = down ? colour::kWhite : colour::kGrey},
      r);
}

// The log-out button of the profile header: icon and words, pressed on an accent pill.
void headerText(Drawing& d, const Rect& r, const AssetSpec& vars) {
  const bool down = pressed(vars);
  const Rect chip{r.x + 6, r.height / 2 - 28, r.width - 12, 56};
  if (down) pill(d, chip, colour::kAccent);
  iconAndText(
      d, chip, vars.glyph, type::kIconSmall + 4,
      {.text = vars.caption, .size = type::kSmall, .color = down ? colour::kWhite : colour::kText});
}

void chip(Drawing& d, const Rect& r, const AssetSpec& vars) {
  const bool down = pressed(vars);
  pill(d, r, down ? colour::kAccent : colour::kSurface);
  iconAndText(d, r, vars.glyph, type::kIcon - 2,
              {.text = vars.caption,
               .size = type::kSmall + 2,
               .color = down ? colour::kWhite : colour::kText});
}

void outlineSmall(Drawing& d, const Rect& r, const AssetSpec& vars) {
  pill(d, r, colour::kWhite);
  pillFrame(d, r, m::kBorderWidth, colour::kAccent);
  iconAndText(d, r, vars.glyph, type::kIconSmall + 4,
              {.text = vars.caption, .size = type::kSmall + 2, .color = colour::kAccent});
}

}  // namespace

platform::PixelBufferPtr drawFace(const AssetSpec& vars) {
  Sketch s(vars.width, vars.height);
  Drawing& d = s.draw();
  const Rect r = s.bounds();
  switch (vars.variant) {
    case Variant::Wide:
      wide(d, r, pressed(vars));
      break;
    case Variant::Soft:
      soft(d, r);
      break;
    case Variant::Pill:
      confirm(d, r, pressed(vars));
      break;
    default:
      return nullptr;
  }
  return s.render();
}

platform::PixelBufferPtr drawLabelledButton(const AssetSpec& vars) {
  Sketch s(vars.width, vars.height);
  Drawing& d = s.draw();
  const Rect r = s.bounds();
  switch (vars.variant) {
    case Variant::Primary:
      primary(d, r, vars);
      break;
    case Variant::Outline:
      outline(d, r, vars);
      break;
    case Variant::Dark:
      dark(d, r, vars);
      break;
    case Variant::SheetRow:
      sheetRow(d, r, vars);
      break;
    case Variant::SheetCancel:
      sheetCancel(d, r, vars);
      break;
    case Variant::HeaderText:
      headerText(d, r, vars);
      break;
    case Variant::Chip:
      chip(d, r, vars);
      break;
    case Variant::OutlineSmall:
      outlineSmall(d, r, vars);
      break;
    default:
      return nullptr;
  }
  return s.render();
}

// The add-item form's photo button: a large accent disc with a camera, and its words under
// it.
platform::PixelBufferPtr drawTakePhoto(const AssetSpec& vars) {
  Sketch s(vars.width, vars.height);
  Drawing& d = s.draw();
  const double radius = 68;
  const Point c{vars.width / 2.0, radius + 10};
  d.circle(c, radius + 10, colour::kAccentPale);
  d.circle(c, radius, colour::kAccent);
  d.icon(vars.glyph, c, 64, colour::kWhite);
  d.text({.text = vars.caption, .size = type::kBody + 3, .color = colour::kText},
         {0, c.y + radius + 14, static_cast<double>(vars.width), 40});
  return s.render();
}

}  // namespace kelmora::art
