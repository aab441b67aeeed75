#include "app/apputils/TitledHeader.h"

#include <algorithm>
#include <cmath>

#include "app/apputils/Assets.h"
#include "app/apputils/Device.h"
#include "app/apputils/Layout.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"

namespace kelmora {

namespace {
// Reference pixels.
constexpr double kTitleWidth = 340;
constexpr double kTitleHeight = 48;
constexpr double kTitleSize = 41;
}  // namespace

TitledHeader makeTitledHeader(const std::string& name, const std::string& title,
                              const std::string& backName) {
  TitledHeader h;
  h.bar = std::make_shared<platform::Container>();
  h.bar->setName(name);
  std::shared_ptr<platform::Picture> back = Assets::getTexture("NEWITEM_HEADER");
  back->setName(name + "Back");
  back->setSmoothing(true);
  h.bar->addChild(back);
  h.height = back->height();

  const platform::TextFormat f =
      textFormat(scaled(kTitleSize), art::colour::kText, platform::TextAlign::Center);
  h.title = makeLabel(name + "Title", f);
  h.title->setEllipsize(true);
  // The title's box is 340 x 48 reference pixels, but never lower than one line of its face
  // (a 41-pixel line is taller than 48 pixels at some factors): descenders stay whole.
  const double boxH = std::max(scaled(kTitleHeight), std::ceil(lineBoxHeight(f)));
  h.title->setSize(scaled(kTitleWidth), boxH);
  h.title->setPosition(std::round((Device::viewWidth() - h.title->boxWidth()) / 2),
                       std::round((h.height - boxH) / 2) - 1);
  h.title->setText(title);
  h.bar->addChild(h.title);

  h.back = std::make_shared<UIButton>(Assets::getTexture("ITEM_BUTTON_UP"),
                                      Assets::getTexture("ITEM_BUTTON_DOWN"));
  h.back->setName(backName);
  h.back->access().description = "Back";
  h.bar->addChild(h.back);
  return h;
}

}  // namespace kelmora
