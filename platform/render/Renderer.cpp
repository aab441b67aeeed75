/*
 * Redraws a stage into a pixel buffer, limited to the damaged rectangles where possible. render()
 * decides whether to draw and whether the whole frame is needed, turns the plan's damage into
 * disjoint rectangles and passes control to draw(), which clips to them and walks the tree from
 * the stage. Both work on the same plan, rectangles and picture cache, so in damaged mode the plan
 * must be built before draw() filters objects through it.
 */
#include "platform/render/Renderer.h"

#include <cairo.h>

#include <algorithm>

#include "platform/display/Stage.h"
#include "platform/render/CairoRenderContext.h"

namespace platform {

namespace {

// Beyond this many rectangles a damaged frame is drawn within their extent instead.
constexpr int kMaxRects = 48;

// Holds references only, so the plan and the rectangles must outlive it.
class PlanFilter final : public DrawFilter {
 public:
  PlanFilter(FramePlan& plan, const std::vector<IntRect>& rects) : _plan(plan), _rects(rects) {}
  bool draws(const DisplayObject& obj) override { return _plan.draws(obj, _rects); }

 private:
  FramePlan& _plan;
  const std::vector<IntRect>& _rects;
};

// The damage as disjoint rectangles within the frame.
std::vector<IntRect> disjoint(const std::vector<IntRect>& damage, int w, int h) {
  // The region merges overlaps: two 10 x 10 rectangles at x 0 and x 5 on the same rows become one
  // of 15 x 10, so 150 pixels are counted rather than 200.
  cairo_region_t* region = cairo_region_create();
  for (const IntRect& r : damage) {
    const cairo_rectangle_int_t cr{r.x, r.y, r.width, r.height};
    cairo_region_union_rectangle(region, &cr);
  }
  const cairo_rectangle_int_t frame{0, 0, w, h};
  cairo_region_intersect_rectangle(region, &frame);
  std::vector<IntRect> out;
  const int n = cairo_region_num_rectangles(region);
  if (n > kMaxRects) {
    cairo_rectangle_int_t e;
    cairo_region_get_extents(region, &e);
    out.push_back({e.x, e.y, e.width, e.height});
  } else {
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(region, i, &r);
      out.push_back({r.x, r.y, r.width, r.height});
    }
  }
  cairo_region_destroy(region);
  return out;
}

}  // namespace

Renderer::Renderer() : _frame(PixelBuffer::create(0, 0, false, 0)) {}

Renderer::~Renderer() = default;

void Renderer::setFrameMode(FrameMode mode) {
  if (mode == _mode) return;
  _mode = mode;
  // Whole mode builds no plan, so the one kept may describe an older frame; the next frame drawn
  // is therefore a full one.
  _planValid = false;
}

bool Renderer::render(Stage& stage, bool force) {
  const int w = std::max(0, stage.stageWidth()), h = std::max(0, stage.stageHeight());
  const bool resized = _frame->width() != w || _frame->height() != h;
  stage.setPictureCopies(_cache);
  if (!force && !resized && !stage.needsRedraw()) return false;
  if (resized) _frame = PixelBuffer::create(w, h, false, 0);
  const int quality = static_cast<int>(stage.quality());
  const bool whole = force || resized || !_planValid || _mode == FrameMode::Whole ||
                     stage.backgroundColor() != _background || quality != _quality;
  _background = stage.backgroundColor();
  _quality = quality;

  if (_mode == FrameMode::Whole) {
    _drawn.assign(1, IntRect{0, 0, w, h});
  } else {
    if (whole) _plan.forget();
    _plan.build(stage, w, h);
    _planValid = true;
    _drawn = whole ? std::vector<IntRect>{IntRect{0, 0, w, h}} : disjoint(_plan.damage(), w, h);
  }
  _pixelsDrawn = 0;
  // Widened before multiplying, so that a large area does not overflow int.
  for (const IntRect& r : _drawn) _pixelsDrawn += static_cast<int64_t>(r.width) * r.height;
  if (_pixelsDrawn == 0 && !whole) {
    // Something changed that shows nowhere.
    stage.markDrawn();
    return false;
  }
  draw(stage, whole);
  // A whole frame drew from every copy it needs; a damaged one keeps those of the pictures
  // still in view too.
  static const std::vector<const void*> kNone;
  // Must precede endFrame(), since it spares the copies drawn from in the current frame; the empty
  // list leaves only those.
  _cache->keepOnly(_mode == FrameMode::Damaged ? _plan.shownPictures() : kNone);
  _cache->endFrame();
  // Tells whoever shows the frame that its pixels are new. That also counts as a visible
  // change, which markDrawn() below absorbs.
  _frame->markModified();
  stage.markDrawn();
  return true;
}

void Renderer::draw(Stage& stage, bool whole) {
  cairo_surface_t* target = _frame->surface();
  cairo_surface_flush(target);
  cairo_t* cr = cairo_create(target);
  if (!whole) {
    // All rectangles go into one path, since successive clips intersect and disjoint ones would
    // leave nothing to draw.
    for (const IntRect& r : _drawn) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_clip(cr);
  }
  {
    CairoRenderContext rc(cr, *_cache, stage.quality() == RenderQuality::High);
    PlanFilter filter(_plan, _drawn);
    if (_mode == FrameMode::Damaged) rc.limitTo(whole ? nullptr : &_drawn, &filter);
    rc.clearFirst(stage.backgroundColor());
    rc.drawChild(stage);
    rc.finish();
  }
  cairo_destroy(cr);
  cairo_surface_flush(target);
}

}  // namespace platform
