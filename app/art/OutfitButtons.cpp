#include "app/art/Artwork.h"
#include "app/art/Families.h"
#include "app/art/Style.h"

// The pictures of opening an outfit again: the favourite viewer's Edit and Duplicate faces
// (caption icons of the tool bar's size), and the save popup's choice of replacing the outfit.
namespace kelmora::art {

platform::PixelBufferPtr drawOutfitButton(OutfitButton button, bool pressed) {
  const bool edit = button == OutfitButton::Edit;
  AssetSpec vars{edit ? "EDITFAV" : "DUPLICATEFAV",
                 Family::CaptionIcon,
                 measure::kToolBarWidth,
                 measure::kToolButtonHeight,
                 pressed ? Face::Down : Face::Up,
                 Variant::None,
                 edit ? glyph::kEdit : glyph::kDuplicate,
                 edit ? "Edit" : "Duplicate"};
  return drawCaptionIcon(vars);
}

platform::PixelBufferPtr drawSaveChoicePanel(int height) {
  return drawPanel(
      AssetSpec{"SAVEFAV_BACK", Family::Panel, 560, height, Face::Up, Variant::CardAccent});
}

platform::PixelBufferPtr drawWideButtonFace() {
  return drawFace(AssetSpec{"BUTTONSOC_BACK", Family::Face, 240, 64, Face::Up, Variant::Soft});
}

}  // namespace kelmora::art
