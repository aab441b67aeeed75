#include "app/art/Artwork.h"
#include "app/art/Families.h"
#include "app/art/Style.h"

// The favourite viewer's Edit and Duplicate faces: caption icons of the tool bar's size.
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

}  // namespace kelmora::art
