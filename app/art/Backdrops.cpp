#include <cmath>

#include "app/art/Drawing.h"
#include "app/art/Families.h"
#include "app/art/Marks.h"
#include "app/art/Style.h"

namespace kelmora::art {

namespace {

// The working screens' background: a quiet grey with a faint grid of dots, so that large
// empty areas (an empty canvas, an empty wardrobe) do not look unfinished.
platform::PixelBufferPtr back(const AssetSpec& spec) {
  constexpr double kPitch = 32, kDot = 1.7;
  Sketch s(spec.width, spec.height);
  auto& g = s.draw().shape();
  g.beginFill(colour::kBackDot);
  for (double y = kPitch / 2; y < spec.height; y += kPitch) {
    for (double x = kPitch / 2; x < spec.width; x += kPitch) g.drawCircle(x, y, kDot);
  }
  g.endFill();
  return s.render(Opacity::Opaque, colour::kBack);
}

// The browsing screens' background: white fading to a cool light grey towards the bottom.
platform::PixelBufferPtr canvas(const AssetSpec& spec) {
  Sketch s(spec.width, spec.height);
  verticalBlend(s.draw(), s.bounds(), colour::kCanvasTop, colour::kCanvasBottom);
  return s.render(Opacity::Opaque, colour::kCanvasBottom);
}

platform::PixelBufferPtr scrim(const AssetSpec& spec, uint32_t rgb, double alpha) {
  Sketch s(spec.width, spec.height);
  s.draw().rect(s.bounds(), rgb, alpha);
  return s.render();
}

// The shadow the items sheet casts to its left: dark at the sheet's edge (the right side of
// the picture), fading out quadratically.
platform::PixelBufferPtr sheetShadow(const AssetSpec& spec) {
  Sketch s(spec.width, spec.height);
  for (int x = 0; x < spec.width; ++x) {
    const double t = (x + 1.0) / spec.width;
    s.draw().rect({static_cast<double>(x), 0, 1, static_cast<double>(spec.height)}, colour::kShadow,
                  alpha::kSheetShadow * t * t);
  }
  return s.render();
}

}  // namespace

platform::PixelBufferPtr drawBackdrop(const AssetSpec& spec) {
  switch (spec.variant) {
    case Variant::Back:
      return back(spec);
    case Variant::Canvas:
      return canvas(spec);
    case Variant::ScrimDeep:
      return scrim(spec, colour::kScrim, alpha::kScrimDeep);
    case Variant::ScrimSoft:
      return scrim(spec, colour::kText, alpha::kScrimSoft);
    case Variant::SheetShadow:
      return sheetShadow(spec);
    default:
      return nullptr;
  }
}

}  // namespace kelmora::art
