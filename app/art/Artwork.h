#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/display/PixelBuffer.h"

// The app's pictures, drawn in code: every picture the asset registry hands out, and the
// splash. Each is drawn at the reference size of the 640-pixel-wide view; button faces come
// in released and pressed pairs of equal size.
//
// Drawing uses the app's text faces and the icon font, so the fonts must be registered
// (platform::registerAppFonts) before the first picture is drawn.
namespace kelmora::art {

// Every asset name the registry knows, in a stable order.
const std::vector<std::string>& assetNames();
bool hasAsset(std::string_view name);
// Draws the named picture at reference size; nullptr for an unknown name. Each call draws
// anew (the registry keeps what it has drawn).
platform::PixelBufferPtr drawAsset(std::string_view name);
// The splash picture (square; shown scaled to the stage by the app).
platform::PixelBufferPtr drawSplash();

}  // namespace kelmora::art
