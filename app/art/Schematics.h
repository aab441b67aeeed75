#pragma once

#include "app/art/Drawing.h"

// The help pages' drawings: for each page a schematic of the screen it explains, drawn into
// `area` (page pixels) of the page's drawing.
namespace kelmora::art {

// Pages 0 to 4: the home screen, adding a piece, its photo and background, the threshold
// and eraser, the items grid and its filters.
void browseSchematic(Drawing& d, int page, const platform::Rect& area);
// Pages 5 to 10: the try-on screen, moving and resizing, rotating and distorting, eraser
// and wand, favourites, sharing and the profile.
void tryonSchematic(Drawing& d, int page, const platform::Rect& area);

}  // namespace kelmora::art
