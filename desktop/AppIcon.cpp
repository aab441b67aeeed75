/*
 * Draws one mark through a shared helper, either into pixels or as an SVG file, so both outputs
 * keep the same proportions.
 */
#include "desktop/AppIcon.h"

#include <cairo-svg.h>
#include <cairo.h>

#include "app/art/Drawing.h"
#include "app/art/Marks.h"
#include "platform/display/Container.h"
#include "platform/render/CairoRenderContext.h"
#include "platform/render/PictureCache.h"

namespace {

// At side 128 the mark is centred on (64, 64) with size 117.76.
void drawMark(kelmora::art::Drawing& d, int side) {
  // A small margin, as icon themes draw their tiles.
  kelmora::art::brandMark(d, {side / 2.0, side / 2.0}, side * 0.92);
}

}  // namespace

platform::PixelBufferPtr drawAppIconPicture(int side) {
  kelmora::art::Sketch sketch(side, side);
  drawMark(sketch.draw(), side);
  return sketch.render();
}

bool writeAppIconSvg(const std::filesystem::path& file, int side) {
  auto root = std::make_shared<platform::Container>();
  kelmora::art::Drawing drawing(root);
  drawMark(drawing, side);
  cairo_surface_t* svg = cairo_svg_surface_create(file.c_str(), side, side);
  if (cairo_surface_status(svg) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(svg);
    return false;
  }
  cairo_svg_surface_set_document_unit(svg, CAIRO_SVG_UNIT_PX);
  cairo_t* cr = cairo_create(svg);
  {
    // This scope ends the render context and its cache before the cairo context they draw through
    // is destroyed.
    platform::PictureCache cache;
    platform::CairoRenderContext rc(cr, cache, true);
    rc.drawOnce();
    rc.drawContent(*root, platform::ColorTransform{});
    rc.finish();
  }
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  // Finishing flushes the remaining output to the file, so a failed write may show only in the
  // status read after it, which must come before the destroy.
  cairo_surface_finish(svg);
  const bool written = drawn && cairo_surface_status(svg) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(svg);
  return written;
}

AppIcon drawAppIcon(int side) {
  AppIcon icon;
  const platform::PixelBufferPtr pixels = drawAppIconPicture(side);
  // Without pixels the result keeps side 0 and an empty list.
  if (!pixels) return icon;
  icon.side = side;
  icon.argb.reserve(static_cast<size_t>(side) * side);
  // Pixel (x, y) lands at index y * side + x.
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) icon.argb.push_back(pixels->getPixel32(x, y));
  return icon;
}
