#include "platform/render/Renderer.h"

#include <algorithm>

#include "platform/display/Stage.h"
#include "platform/render/CairoRenderContext.h"

namespace platform {

Renderer::Renderer() : _frame(PixelBuffer::create(0, 0, false, 0)) {}

Renderer::~Renderer() = default;

bool Renderer::render(Stage& stage, bool force) {
  const int w = std::max(0, stage.stageWidth()), h = std::max(0, stage.stageHeight());
  const bool resized = _frame->width() != w || _frame->height() != h;
  if (!force && !resized && !stage.needsRedraw()) return false;
  if (resized) _frame = PixelBuffer::create(w, h, false, 0);

  cairo_surface_t* target = _frame->surface();
  cairo_surface_flush(target);
  cairo_t* cr = cairo_create(target);
  {
    CairoRenderContext rc(cr, _cache, stage.quality() == RenderQuality::High);
    rc.clearFirst(stage.backgroundColor());
    rc.drawChild(stage);
    rc.finish();
  }
  cairo_destroy(cr);
  cairo_surface_flush(target);
  _cache.endFrame();
  // Tells whoever shows the frame that its pixels are new. That also counts as a visible
  // change, which markDrawn() below absorbs.
  _frame->markModified();
  stage.markDrawn();
  return true;
}

}  // namespace platform
