/*
 * Turns reference measures into device pixels and builds the basic labels, backgrounds and panels
 * from them. Sizes come from the device's screen factor and view at the time of the call, so what
 * is already built does not follow a later change.
 */
#include "app/apputils/Layout.h"

#include <cmath>

#include "app/apputils/Assets.h"
#include "app/apputils/Device.h"
#include "platform/text/Fonts.h"

namespace kelmora {

double scaled(double reference) {
  // With a factor of 1.5, 25 becomes 37.5 and then 38. Halves round away from zero, and a small
  // measure can round to 0.
  return std::round(reference * Device::screenFactor());
}

int scaledInt(double reference) {
  // The value is already whole, so the cast drops no fraction.
  return static_cast<int>(scaled(reference));
}

platform::TextFormat textFormat(double size, uint32_t color, platform::TextAlign align) {
  platform::TextFormat f;
  f.font = platform::kFontRegular;
  f.size = size;
  f.color = color;
  f.align = align;
  return f;
}

double lineBoxHeight(const platform::TextFormat& format) {
  return platform::lineHeight(format) + 2 * platform::TextField::kGutter;
}

std::shared_ptr<platform::TextField> makeLabel(const std::string& name,
                                               const platform::TextFormat& format) {
  auto tf = std::make_shared<platform::TextField>();
  tf->setName(name);
  tf->setTakesTouches(false);
  tf->setSelectable(false);
  tf->setMultiline(false);
  tf->setDefaultTextFormat(format);
  return tf;
}

std::shared_ptr<platform::Picture> fullViewPicture(std::string_view picture,
                                                   const std::string& name) {
  std::shared_ptr<platform::Picture> p = Assets::getTexture(picture);
  p->setName(name);
  // Width and height are set separately, so the picture's proportions give way to the view's.
  p->setWidth(Device::viewWidth());
  p->setHeight(Device::viewHeight());
  return p;
}

std::shared_ptr<platform::Container> centredPanel(const std::string& name,
                                                  std::string_view picture) {
  auto panel = std::make_shared<platform::Container>();
  panel->setName(name);
  std::shared_ptr<platform::Picture> face = Assets::getTexture(picture);
  face->setSmoothing(true);
  panel->addChild(face);
  // The face sits at the panel's origin, so its size alone decides the place: a 640 view and a 500
  // face give x = 70. A face larger than the view gives a negative position.
  panel->setPosition(std::round((Device::viewWidth() - face->width()) / 2),
                     std::round((Device::viewHeight() - face->height()) / 2));
  return panel;
}

}  // namespace kelmora
