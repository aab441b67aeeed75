#include "app/apputils/Assets.h"

#include <cmath>
#include <optional>

#include "app/apputils/Device.h"
#include "app/art/Artwork.h"
#include "platform/Log.h"

namespace kelmora {

namespace {

// Device names without a title set of their own show the set drawn for the nearest screen.
struct TitleAlias {
  std::string_view device;
  std::string_view drawnSet;
};
constexpr TitleAlias kTitleAliases[] = {
    {"IPHONE_4", "ANDROID_2"},   // 640x960: nearest to 600x1024
    {"IPHONE_5", "ANDROID_2"},   // 640x1136
    {"ANDROID_6", "ANDROID_5"},  // 768x1280: nearest to 800x1280
};

// "IPHONE_4_1" -> "ANDROID_2_1"; any other name is itself.
std::string drawnName(std::string_view name) {
  for (const TitleAlias& a : kTitleAliases) {
    if (name.size() == a.device.size() + 2 && name.starts_with(a.device) &&
        name[a.device.size()] == '_')
      return std::string(a.drawnSet) + std::string(name.substr(a.device.size()));
  }
  return std::string(name);
}

// The scaling rule: device-sized names are drawn for their device and keep scale 1 unless no
// profile matched; everything else is drawn for the reference view and follows the factor.
double shownScale(std::string_view name, double factor, bool isDefault) {
  const bool deviceSized = name.find("ANDROID") != std::string_view::npos || name == "BACK_TRANS";
  return !deviceSized || isDefault ? factor : 1;
}

// Whole pixels that cover `length`; the small tolerance keeps an exact quotient that floating
// point misses by a hair (1080 / 1.6875) from gaining a pixel.
int coveringPixels(double length) {
  return static_cast<int>(std::ceil(length - 1e-6));
}

}  // namespace

platform::PixelBufferPtr Assets::buffer(std::string_view name, bool keep) {
  const double factor = Device::screenFactor();
  const bool isDefault = Device::isDefault();
  const std::string drawn = drawnName(name);
  std::string key = drawn;
  std::optional<art::TitleCanvas> canvas;
  // A title picture is drawn to cover the view at the scale the rule shows it at. Before the
  // view has been measured there is nothing to cover, and it is drawn at its set's size.
  const int viewW = Device::viewWidth(), viewH = Device::viewHeight();
  if (art::isTitlePicture(drawn) && viewW > 0 && viewH > 0 && factor > 0) {
    const double shown = shownScale(name, factor, isDefault);
    canvas = art::TitleCanvas{coveringPixels(viewW / shown), coveringPixels(viewH / shown),
                              factor / shown};
    key += "@" + std::to_string(canvas->width) + "x" + std::to_string(canvas->height) + "*" +
           std::to_string(canvas->factor);
  }
  if (auto it = _cache.find(key); it != _cache.end()) return it->second;
  platform::PixelBufferPtr pixels =
      canvas ? art::drawTitlePicture(drawn, *canvas) : art::drawAsset(drawn);
  if (!pixels) return nullptr;
  if (keep) _cache.emplace(std::move(key), pixels);
  return pixels;
}

std::shared_ptr<platform::Picture> Assets::getTexture(std::string_view name) {
  return texture(name, true);
}

std::shared_ptr<platform::Picture> Assets::getUnkeptTexture(std::string_view name) {
  return texture(name, false);
}

std::shared_ptr<platform::Picture> Assets::texture(std::string_view name, bool keep) {
  platform::PixelBufferPtr pixels = buffer(name, keep);
  if (!pixels) {
    platform::log::line("Asset not found: " + std::string(name));
    return std::make_shared<platform::Picture>();
  }
  // The registry's pictures are marked smoothed; the object handed out smooths only when
  // its caller asks.
  auto picture = std::make_shared<platform::Picture>(pixels, false);
  const double scale = shownScale(name, Device::screenFactor(), Device::isDefault());
  if (scale != 1) picture->setScale(scale);
  return picture;
}

}  // namespace kelmora
