/*
 * Builds three kinds of button by drawing a released and a pressed picture in code and handing
 * both to a UIButton. The worn and footer buttons share one drawing helper, while the calendar
 * chip has its own because it belongs to another family of pictures. Pictures are drawn in
 * reference pixels and then scaled by the device's screen factor.
 */
#include "app/apputils/WornButton.h"

#include "app/apputils/Device.h"
#include "app/art/AssetTable.h"
#include "app/art/Families.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "platform/display/Picture.h"

namespace kelmora {

namespace {

// A code point from Unicode's private use area: it has a shape only in a font that defines one,
// here the icon font.
constexpr char32_t kTick = 0xE876;

constexpr char32_t kCalendar = 0xE916;

// The defaults describe the worn button, so makeWornButton() passes nothing but the face.
std::shared_ptr<platform::Picture> face(art::Face face, char32_t glyph = kTick,
                                        std::string_view caption = "Worn",
                                        int width = art::measure::kTryonHeaderIcon,
                                        int height = art::measure::kTryonHeaderHeight) {
  // This name has no row in the asset table; the spec goes straight to the drawing function, so
  // findAsset() does not know it.
  const art::AssetSpec asset{.name = "DIARY_BUTTON",
                             .family = art::Family::CaptionIcon,
                             .width = width,
                             .height = height,
                             .face = face,
                             .glyph = glyph,
                             .caption = caption};
  auto picture = std::make_shared<platform::Picture>(art::drawCaptionIcon(asset), true);
  picture->setScale(Device::screenFactor());
  return picture;
}

}  // namespace

std::shared_ptr<UIButton> makeWornButton() {
  auto button = std::make_shared<UIButton>(face(art::Face::Up), face(art::Face::Down));
  button->setName("wornButton");
  button->access().description = "Worn";
  return button;
}

std::shared_ptr<UIButton> makeFooterButton(const std::string& name, char32_t glyph,
                                           std::string_view caption, int width) {
  const int side = art::measure::kFooterButton;
  // A width of 0 or less means the footer button's side plus 20; the height stays at the side.
  const int w = width > 0 ? width : side + 20;
  auto button = std::make_shared<UIButton>(face(art::Face::Up, glyph, caption, w, side),
                                           face(art::Face::Down, glyph, caption, w, side));
  button->setName(name);
  button->access().description = std::string(caption);
  return button;
}

std::shared_ptr<UIButton> makeCalendarButton() {
  // A chip like the settings button beside it.
  auto chip = [](art::Face face) {
    // Size, family and variant equal those of the SETTINGS_0 and SETTINGS_1 rows in the asset
    // table; change them together or the two chips stop matching.
    const art::AssetSpec asset{.name = "CALENDAR_CHIP",
                               .family = art::Family::LabelledButton,
                               .width = 180,
                               .height = 64,
                               .face = face,
                               .variant = art::Variant::Chip,
                               .glyph = kCalendar,
                               .caption = "Calendar"};
    auto picture = std::make_shared<platform::Picture>(art::drawLabelledButton(asset), true);
    picture->setScale(Device::screenFactor());
    return picture;
  };
  auto button = std::make_shared<UIButton>(chip(art::Face::Up), chip(art::Face::Down));
  button->setName("calendarButton");
  button->access().description = "Calendar";
  return button;
}

}  // namespace kelmora
