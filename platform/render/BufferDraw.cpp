// PixelBuffer's drawing operations live with the renderer: they draw with the same code as
// the stage's frames, so that what is saved looks like what is shown.

#include <cairo.h>

#include "platform/display/DisplayObject.h"
#include "platform/display/PixelBuffer.h"
#include "platform/render/CairoRenderContext.h"
#include "platform/render/PictureCache.h"

namespace platform {

namespace {

// Runs `draw` with a context on `target` through `matrix`, clipped to `clip` (in the
// target's pixels). A one-off draw keeps no copies of pictures: scaled pictures are sampled
// at draw time (or taken from `copies` where one matches), colour-transformed ones from a
// copy dropped afterwards.
template <typename Draw>
void drawInto(PixelBuffer& target, const Matrix& matrix, const std::optional<Rect>& clip,
              bool smoothing, PictureCache* copies, Draw&& draw) {
  if (target.width() <= 0 || target.height() <= 0) return;
  const double det = matrix.a * matrix.d - matrix.b * matrix.c;
  if (!(det != 0) || !std::isfinite(det) || !std::isfinite(matrix.tx) || !std::isfinite(matrix.ty))
    return;
  if (clip && clip->isEmpty()) return;
  cairo_surface_flush(target.surface());
  cairo_t* cr = cairo_create(target.surface());
  if (clip) {
    cairo_rectangle(cr, clip->x, clip->y, clip->width, clip->height);
    cairo_clip(cr);
  }
  const cairo_matrix_t cm{matrix.a, matrix.b, matrix.c, matrix.d, matrix.tx, matrix.ty};
  cairo_transform(cr, &cm);
  {
    PictureCache cache;
    CairoRenderContext rc(cr, cache, smoothing);
    rc.drawOnce(copies);
    draw(rc);
  }
  cairo_destroy(cr);
  cairo_surface_flush(target.surface());
  target.markModified();
}

}  // namespace

void PixelBuffer::draw(const DisplayObject& source, const Matrix& matrix,
                       const ColorTransform* colorTransform, const std::optional<Rect>& clip,
                       bool smoothing, PictureCache* copies) {
  const ColorTransform ct = colorTransform ? *colorTransform : ColorTransform{};
  drawInto(*this, matrix, clip, smoothing, copies,
           [&](CairoRenderContext& rc) { rc.drawContent(source, ct); });
}

void PixelBuffer::draw(const PixelBuffer& source, const Matrix& matrix,
                       const ColorTransform* colorTransform, const std::optional<Rect>& clip,
                       bool smoothing) {
  const ColorTransform ct = colorTransform ? *colorTransform : ColorTransform{};
  drawInto(*this, matrix, clip, smoothing, nullptr,
           [&](CairoRenderContext& rc) { rc.drawBufferWith(source, ct, smoothing); });
}

}  // namespace platform
