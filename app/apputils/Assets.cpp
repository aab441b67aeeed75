#include "app/apputils/Assets.h"

#include "app/Model.h"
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

}  // namespace

Assets::Assets(Main&) {
  _screenFactor = Model::getscreenFactor();
  _defaultValue = Model::getDefault();
}

platform::PixelBufferPtr Assets::buffer(std::string_view name) {
  const std::string drawn = drawnName(name);
  if (auto it = _cache.find(drawn); it != _cache.end()) return it->second;
  platform::PixelBufferPtr pixels = art::drawAsset(drawn);
  if (!pixels) return nullptr;
  _cache.emplace(drawn, pixels);
  return pixels;
}

std::shared_ptr<platform::Picture> Assets::getTexture(std::string_view name) {
  platform::PixelBufferPtr pixels = buffer(name);
  if (!pixels) {
    platform::log::line("Asset not found: " + std::string(name));
    return std::make_shared<platform::Picture>();
  }
  // The registry's pictures are marked smoothed; the object handed out smooths only when
  // its caller asks.
  auto picture = std::make_shared<platform::Picture>(pixels, false);
  const bool deviceSized = name.find("ANDROID") != std::string_view::npos || name == "BACK_TRANS";
  if (!deviceSized || _defaultValue) picture->setScale(_screenFactor);
  return picture;
}

}  // namespace kelmora
