#pragma once

#include <pango/pango.h>

#include <cstdint>
#include <filesystem>

namespace platform {

// The app's face names. Fonts and text formats refer to faces by these names only; what
// files stand behind them is registerAppFonts()'s business.
inline constexpr const char* kFontRegular = "Frutiger-Roman";
inline constexpr const char* kFontBold = "Frutiger-Bold";
inline constexpr const char* kFontIcons = "Material Icons";

// Adds the app's font files in `fontsDir` (OpenSans-Regular.ttf, OpenSans-Bold.ttf,
// MaterialIcons-Regular.ttf) to fontconfig's current configuration, maps kFontRegular to the
// regular face and kFontBold to the bold face of the shipped family, and replaces the text
// font map so that every text field laid out afterwards sees them. Characters the app's faces
// lack (emoji, CJK, Arabic, Hebrew, ...) still fall back per glyph to the system's fonts.
//
// Call once at start-up, before the first text field is shown. When a file is missing it logs
// one line, changes nothing and returns false; text then shows in the system's default
// faces. Otherwise it returns true, and calling again after a success changes nothing.
bool registerAppFonts(const std::filesystem::path& fontsDir);
bool appFontsRegistered();

// The Pango context that every text field lays out with: the text font map, grayscale
// antialiasing with slight hinting, 96 dpi (so that absolute sizes are pixels). Owned by this
// module; it is replaced (and textFontsGeneration() moves) when the fonts are registered, so
// holders of layouts compare generations and rebuild. Created on first use. UI thread only.
PangoContext* textContext();
uint64_t textFontsGeneration();

}  // namespace platform
