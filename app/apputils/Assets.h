#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/display/Picture.h"
#include "platform/display/PixelBuffer.h"

namespace kelmora {

// Hands out the app's pictures by name, already scaled for the device. Each picture is drawn
// once, on its first request; every picture object handed out for a name shows the same
// pixels.
//
// The start screen's title pictures ("ANDROID_5_0" and the like) are drawn for the view in
// use rather than at one fixed size: one set serves several screens (the 480x800 phone and
// the 768x1024 tablet share "ANDROID_1", and "ANDROID_5" is also what every screen without a
// profile shows, scaled by its factor), and no one size fits them all. They are drawn at the
// view's size divided by the scale the rule below gives them, so that they cover the view
// exactly, neither cropped nor stretched.
class Assets {
 public:
  // The registry reads the device profile (Device) when it draws: the screen factor, the
  // default flag and the view size the title pictures are drawn for.
  Assets() = default;

  // A new picture object for the name. Names containing "ANDROID", and "BACK_TRANS", are
  // scaled by the screen factor only when no device profile matched; every other name
  // always is. An unknown name logs one line and gives an empty picture.
  static std::shared_ptr<platform::Picture> getTexture(std::string_view name);
  // The same, drawn afresh and not kept by the registry: for big pictures a screen holds only
  // while it is shown, whose memory goes with the last picture object.
  static std::shared_ptr<platform::Picture> getUnkeptTexture(std::string_view name);

 private:
  static platform::PixelBufferPtr buffer(std::string_view name, bool keep = true);
  static std::shared_ptr<platform::Picture> texture(std::string_view name, bool keep);

  // Keyed by the drawn name; a title picture's key also names the view it was drawn for, so
  // that an app started again at another size (as tests do) never shows pictures drawn for
  // the earlier one.
  static inline std::map<std::string, platform::PixelBufferPtr, std::less<>> _cache;
};

}  // namespace kelmora
