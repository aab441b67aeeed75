#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/display/Picture.h"
#include "platform/display/PixelBuffer.h"

namespace kelmora {

class Main;

// Hands out the app's pictures by name, already scaled for the device. Each picture is drawn
// once, on its first request; every picture object handed out for a name shows the same
// pixels.
class Assets {
 public:
  // Captures the screen factor and the default flag of the device profile.
  explicit Assets(Main& main);

  // A new picture object for the name. Names containing "ANDROID", and "BACK_TRANS", are
  // scaled by the screen factor only when no device profile matched; every other name
  // always is. An unknown name logs one line and gives an empty picture.
  static std::shared_ptr<platform::Picture> getTexture(std::string_view name);

  static double screenFactor() { return _screenFactor; }
  static bool defaultValue() { return _defaultValue; }
  // How many names have been drawn so far.
  static size_t cachedCount() { return _cache.size(); }

 private:
  static platform::PixelBufferPtr buffer(std::string_view name);

  static inline double _screenFactor = 1;
  static inline bool _defaultValue = false;
  static inline std::map<std::string, platform::PixelBufferPtr, std::less<>> _cache;
};

}  // namespace kelmora
