/*
 * Draws the brand mark centred at 92 percent of a square's side, then copies the rendered picture
 * row by row into a flat array; a null picture gives an empty icon whose side stays 0.
 */
#include "desktop/AppIcon.h"

#include "app/art/Drawing.h"
#include "app/art/Marks.h"

platform::PixelBufferPtr drawAppIconPicture(int side) {
  kelmora::art::Sketch sketch(side, side);
  // A small margin, as icon themes draw their tiles.
  kelmora::art::brandMark(sketch.draw(), {side / 2.0, side / 2.0}, side * 0.92);
  return sketch.render();
}

AppIcon drawAppIcon(int side) {
  AppIcon icon;
  const platform::PixelBufferPtr pixels = drawAppIconPicture(side);
  if (!pixels) return icon;
  icon.side = side;
  icon.argb.reserve(static_cast<size_t>(side) * side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) icon.argb.push_back(pixels->getPixel32(x, y));
  return icon;
}
