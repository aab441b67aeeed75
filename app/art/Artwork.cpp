#include "app/art/Artwork.h"

#include "app/art/AssetTable.h"
#include "app/art/Families.h"

namespace kelmora::art {

namespace {

// The splash's side: the size the app shows it at on the reference view.
constexpr int kSplashSide = 440;

platform::PixelBufferPtr drawFamily(const AssetSpec& spec) {
  switch (spec.family) {
    case Family::Backdrop:
      return drawBackdrop(spec);
    case Family::Bar:
      return drawBar(spec);
    case Family::Divider:
      return drawDivider(spec);
    case Family::Row:
      return drawRow(spec);
    case Family::Panel:
      return drawPanel(spec);
    case Family::Field:
      return drawField(spec);
    case Family::Face:
      return drawFace(spec);
    case Family::LabelledButton:
      return drawLabelledButton(spec);
    case Family::HeaderIcon:
      return drawHeaderIcon(spec);
    case Family::CaptionIcon:
      return drawCaptionIcon(spec);
    case Family::Tab:
      return drawTab(spec);
    case Family::RoundIcon:
      return drawRoundIcon(spec);
    case Family::Knob:
      return drawKnob(spec);
    case Family::Pointer:
      return drawPointer(spec);
    case Family::TakePhoto:
      return drawTakePhoto(spec);
    case Family::Wordmark:
      return drawWordmark(spec);
    case Family::Title:
      return drawTitle(spec);
    case Family::HelpPage:
      return drawHelpPage(spec);
    case Family::HelpHint:
      return drawHelpHint(spec);
  }
  return nullptr;
}

}  // namespace

const std::vector<std::string>& assetNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    out.reserve(assetTable().size());
    for (const AssetSpec& spec : assetTable()) out.emplace_back(spec.name);
    return out;
  }();
  return names;
}

bool hasAsset(std::string_view name) {
  return findAsset(name) != nullptr;
}

platform::PixelBufferPtr drawAsset(std::string_view name) {
  const AssetSpec* spec = findAsset(name);
  return spec ? drawFamily(*spec) : nullptr;
}

platform::PixelBufferPtr drawSplash() {
  return drawSplashPicture(kSplashSide);
}

}  // namespace kelmora::art
