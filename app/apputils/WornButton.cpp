#include "app/apputils/WornButton.h"

#include "app/apputils/Device.h"
#include "app/art/AssetTable.h"
#include "app/art/Families.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "platform/display/Picture.h"

namespace kelmora {

namespace {

constexpr char32_t kTick = 0xE876;

std::shared_ptr<platform::Picture> face(art::Face face) {
  const art::AssetSpec spec{.name = "WORN_BUTTON",
                            .family = art::Family::CaptionIcon,
                            .width = art::measure::kTryonHeaderIcon,
                            .height = art::measure::kTryonHeaderHeight,
                            .face = face,
                            .glyph = kTick,
                            .caption = "Worn"};
  auto picture = std::make_shared<platform::Picture>(art::drawCaptionIcon(spec), true);
  picture->setScale(Device::screenFactor());
  return picture;
}

}  // namespace

std::shared_ptr<UIButton> makeWornButton() {
  auto button = std::make_shared<UIButton>(face(art::Face::Up), face(art::Face::Down));
  button->setName("wornButton");
  return button;
}

}  // namespace kelmora
