#include <cmath>

#include "app/art/Drawing.h"
#include "app/art/Families.h"
#include "app/art/Marks.h"
#include "app/art/Style.h"

namespace kelmora::art {

namespace {

// The working screens' background: a quiet grey with a faint grid of dots, so that large
// empty areas (an empty canvas, an empty wardrobe) do not look unfinished.
platform::PixelBufferPtr back(const AssetSpec& vars) {
  constexpr double kPitch = 32, kDot = 1.7;
  Sketch s(vars.width, vars.height);
  auto& g = s.draw().shape();
  g.beginFill(colour::kBackDot);
  for (double y = kPitch / 2; y < vars.height; y += kPitch) {
    for (double x = kPitch / 2; x < vars.width; x += kPitch) g.drawCircle(x, y, kDot);
  }
  g.endFill();
  return s.render(Opacity::Opaque, colour::kBack);
}

// The browsing screens' background: white fading to a cool light grey towards the bottom.
platform::PixelBufferPtr canvas(const AssetSpec& vars) {
  Sketch s(vars.width, vars.height);
  verticalBlend(s.draw(), s.bounds(), colour::kCanvasTop, colour::kCanvasBottom);
  return s.render(Opacity::Opaque, colour::kCanvasBottom);
}

platform::PixelBufferPtr scrim(const AssetSpec& vars, uint32_t rgb, double alpha) {
  Sketch s(vars.width, vars.height);
  s.draw().rect(s.bounds(), rgb, alpha);
  return s.render();
}

// The shadow the items sheet casts to its left: dark at the sheet's edge (the right side of
// the picture), fading out quadratically.
platform::PixelBufferPtr sheetShadow(const AssetSpec& vars) {
  Sketch s(vars.width, vars.height);
  for (int x = 0; x < vars.width; ++x) {
    const double t = (x + 1.0) / vars.width;
    s.draw().rect({static_cast<double>(x), 0, 1, static_cast<double>(vars.height)}, colour::kShadow,
                  alpha::kSheetShadow * t * t);
  }
  return s.render();
}

}  // namespace

platform::PixelBufferPtr drawBackdrop(const AssetSpec& vars) {
  switch (vars.variant) {
    case Variant::Back:
      return back(vars);
    case Variant::Canvas:
      return canvas(vars);
    case Variant::ScrimDeep:
      return scrim(vars, colour::kScrim, alpha::kScrimDeep);
    case Variant::ScrimSoft:
      return scrim(vars, colour::kText, alpha::kScrimSoft);
    case Variant::SheetShadow:
      return sheetShadow(vars);
    default:
      return nullptr;
  }
}

}  // namespace kelmora::art
