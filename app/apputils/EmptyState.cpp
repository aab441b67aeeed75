/*
 * Lays out the picture and its line from the top down in one container. The given width centres
 * the picture, the picture's height places the line, and the line's bottom edge becomes the height
 * reported to the caller.
 */
#include "app/apputils/EmptyState.h"

#include <cmath>

#include "app/apputils/Device.h"
#include "app/apputils/Layout.h"
#include "app/art/Style.h"

namespace kelmora {

namespace {
// Reference pixels.
constexpr double kTextSize = 25;
constexpr double kGap = 14;
}  // namespace

EmptyState makeEmptyState(const std::string& name, art::EmptyScene scene, const std::string& text,
                          double width) {
  EmptyState e;
  e.holder = std::make_shared<platform::Container>();
  e.holder->setName(name);
  e.holder->setTakesTouches(false);
  e.holder->setChildrenTakeTouches(false);
  e.picture = platform::Picture::create(art::drawEmptyScene(scene, Device::screenFactor()), true);
  e.picture->setName(name + "Picture");
  // Whole pixels: a width of 600 and a picture 245 wide give 177.5, so x is 178.
  e.picture->setX(std::round((width - e.picture->width()) / 2));
  e.holder->addChild(e.picture);
  const platform::TextFormat f =
      textFormat(scaled(kTextSize), art::colour::kText, platform::TextAlign::Center);
  e.line = makeLabel(name + "Text", f);
  e.line->setWidth(width);
  // Rounded up, because a box rounded down could cut the line.
  e.line->setHeight(std::ceil(lineBoxHeight(f)));
  e.line->setText(text);
  e.line->setY(std::round(e.picture->height() + scaled(kGap)));
  e.holder->addChild(e.line);
  e.height = e.line->y() + e.line->height();
  return e;
}

}  // namespace kelmora
