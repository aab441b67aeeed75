#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/display/PixelBuffer.h"

// The program's icon: the app's mark (the hanger on its accent tile) on a clear square. The
// window shows it, and the icon theme's PNG is drawn from it at build time.
// The app's fonts must be registered first (the hanger is a glyph of the icon font).

// The side of the window's icon in pixels.
inline constexpr int kIconSide = 128;

platform::PixelBufferPtr drawAppIconPicture(int side);

// The same drawing as an SVG document `side` pixels square, its shapes and the hanger's glyph
// kept as paths: the icon theme's scalable icon. False when the file cannot be written.
bool writeAppIconSvg(const std::filesystem::path& file, int side);

// The same as unpremultiplied 0xAARRGGBB pixels, row by row.
struct AppIcon {
  std::vector<uint32_t> argb;
  int side = 0;
};
AppIcon drawAppIcon(int side);
