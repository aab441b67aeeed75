/*
 * Turns a picture's name into pixels: the name is looked up in the asset table and the row's
 * family picks the drawing function. The splash and the missing-picture tile have no row and are
 * drawn directly. Title pictures can also be drawn for a given screen, from a copy of their row
 * with the size and factor replaced. Nothing drawn is kept here, so a caller that wants a picture
 * twice has to hold on to it.
 */
#include "app/art/Artwork.h"

#include <algorithm>

#include "app/art/AssetTable.h"
#include "app/art/Drawing.h"
#include "app/art/Families.h"
#include "app/art/Marks.h"
#include "app/art/Style.h"

namespace kelmora::art {

namespace {

// The splash's side: the size the app shows it at on the reference view.
constexpr int kSplashSide = 440;

// There is no default case, which lets a compiler warn when a new family is left out of the
// switch.
platform::PixelBufferPtr drawFamily(const AssetSpec& vars) {
  switch (vars.family) {
    case Family::Backdrop:
      return drawBackdrop(vars);
    case Family::Bar:
      return drawBar(vars);
    case Family::Divider:
      return drawDivider(vars);
    case Family::Row:
      return drawRow(vars);
    case Family::Panel:
      return drawPanel(vars);
    case Family::Field:
      return drawField(vars);
    case Family::Face:
      return drawFace(vars);
    case Family::LabelledButton:
      return drawLabelledButton(vars);
    case Family::HeaderIcon:
      return drawHeaderIcon(vars);
    case Family::CaptionIcon:
      return drawCaptionIcon(vars);
    case Family::Tab:
      return drawTab(vars);
    case Family::RoundIcon:
      return drawRoundIcon(vars);
    case Family::Knob:
      return drawKnob(vars);
    case Family::Pointer:
      return drawPointer(vars);
    case Family::TakePhoto:
      return drawTakePhoto(vars);
    case Family::Wordmark:
      return drawWordmark(vars);
    case Family::Title:
      return drawTitle(vars);
    case Family::HelpPage:
      return drawHelpPage(vars);
    case Family::HelpHint:
      return drawHelpHint(vars);
  }
  return nullptr;
}

}  // namespace

const std::vector<std::string>& assetNames() {
  // Built on the first call and kept, so the returned reference stays valid and the order is the
  // table's.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    out.reserve(assetTable().size());
    for (const AssetSpec& vars : assetTable()) out.emplace_back(vars.name);
    return out;
  }();
  return names;
}

bool hasAsset(std::string_view name) {
  return findAsset(name) != nullptr;
}

platform::PixelBufferPtr drawAsset(std::string_view name) {
  const AssetSpec* vars = findAsset(name);
  return vars ? drawFamily(*vars) : nullptr;
}

platform::PixelBufferPtr drawSplash() {
  return drawSplashPicture(kSplashSide);
}

platform::PixelBufferPtr drawMissingPicture(int width, int height) {
  // An empty size is refused before a Sketch is made for it.
  if (width <= 0 || height <= 0) return nullptr;
  Sketch s(width, height);
  Drawing& d = s.draw();
  const platform::Rect r = s.bounds();
  const double side = std::min(width, height);
  // The floor of one pixel keeps a margin on small tiles: a side of 10 would otherwise give 0.4.
  const platform::Rect tile = inset(r, std::max(1.0, side * 0.04));
  d.roundRect(tile, side * 0.08, colour::kSurfaceDeep);
  d.roundFrame(tile, side * 0.08, std::max(1.0, side * 0.012), colour::kBorder);
  // The words come below the mark when the tile is tall enough to hold them legibly.
  const double textSize = side * 0.085;
  // The words appear from a shorter side of 165 pixels (165 * 0.085 = 14.025); at 164 the size is
  // 13.94 and the mark stands alone.
  const bool words = textSize >= 14;
  const double markSize = std::min(side * 0.42, 220.0);
  const platform::Point centre = centreOf(tile);
  // With words the mark moves up to make room. For 200 x 300 the text size is 17 and the centre
  // 150, so the mark's middle lies at 150 - 15.3 = 134.7.
  const double markY = words ? centre.y - textSize * 0.9 : centre.y;
  missingPictureMark(d, {centre.x, markY}, markSize);
  if (words)
    d.text({.text = "Picture missing", .size = textSize, .color = colour::kGrey},
           {tile.x, markY + markSize * 0.39 + textSize * 0.5, tile.width, textSize * 1.4});
  return s.render();
}

bool isTitlePicture(std::string_view name) {
  const AssetSpec* vars = findAsset(name);
  return vars && vars->family == Family::Title;
}

platform::PixelBufferPtr drawTitlePicture(std::string_view name, const TitleCanvas& canvas) {
  const AssetSpec* vars = findAsset(name);
  if (!vars || vars->family != Family::Title) return nullptr;
  // Writing the test as !(factor > 0) also turns away NaN, which `factor <= 0` would let through.
  if (canvas.width <= 0 || canvas.height <= 0 || !(canvas.factor > 0)) return nullptr;
  // The table's row is const and shared, so the screen's measures go into a copy; name and scene
  // index carry over.
  AssetSpec forScreen = *vars;
  forScreen.width = canvas.width;
  forScreen.height = canvas.height;
  forScreen.factor = canvas.factor;
  return drawTitle(forScreen);
}

}  // namespace kelmora::art
