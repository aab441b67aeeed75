#pragma once

#include <cstdint>

#include "app/art/Drawing.h"

// A miniature of the app's own screens for the help pages' schematic drawings. A miniature
// screen is drawn in units of half a reference pixel: kMiniWidth x kMiniHeight units for the
// 640 x 960 view, so the proportions are those of the real screens.
namespace kelmora::art {

inline constexpr double kMiniWidth = 320;
inline constexpr double kMiniHeight = 480;
inline constexpr double kMiniHeader = 52;
inline constexpr double kMiniFooter = 52;

// Draws a phone whose screen is `screenWidth` pixels wide with its top-left corner of the
// frame at `at`, and answers a drawing in miniature units clipped to the screen.
Drawing phone(Drawing& d, platform::Point at, double screenWidth);
// The outer size of the phone drawn for a screen width.
platform::Rect phoneFrame(platform::Point at, double screenWidth);

// A phone centred vertically in `area`, its centre at page x `centreX`: its screen's
// drawing and its frame's rectangle on the page.
struct PhoneSlot {
  Drawing screen;
  platform::Rect frame;
};
PhoneSlot phoneIn(Drawing& d, const platform::Rect& area, double screenWidth, double centreX);

// Pieces of miniature screens, in miniature units.
void miniBackground(Drawing& s, uint32_t rgb);
void miniHeader(Drawing& s, double height = kMiniHeader);
void miniFooter(Drawing& s, double height = kMiniFooter);
// A grey bar standing for a line of text.
void miniText(Drawing& s, const platform::Rect& r, uint32_t rgb = 0xDCE3E8);
// A pill with a few words on it.
void miniPill(Drawing& s, const platform::Rect& r, uint32_t fill, uint32_t ink,
              std::string_view words = {});
// A square of the grey and white checks that stand for transparent pixels.
void miniChecks(Drawing& s, const platform::Rect& r, double cell);
// The dimmed backdrop behind a popup.
void miniScrim(Drawing& s);
// A selected layer's frame: an accent outline with corner squares.
void miniLayerFrame(Drawing& s, const platform::Rect& r);

// A small card with one of the illustrations' garments, for grids of pieces; `kind` picks
// the garment and its colours.
void miniThumb(Drawing& s, const platform::Rect& r, int kind, bool selected = false);

// Callouts drawn over the phones, in the page's pixels.
// A finger touching at `tip`, with a ring where it touches.
void finger(Drawing& d, platform::Point tip, double size);
// A straight arrow with a head at `to`.
void arrow(Drawing& d, platform::Point from, platform::Point to, uint32_t rgb);

}  // namespace kelmora::art
