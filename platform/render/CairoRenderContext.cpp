#include "platform/render/CairoRenderContext.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/display/DisplayObject.h"
#include "platform/display/PixelBuffer.h"
#include "platform/render/PictureCache.h"

namespace platform {

namespace {

// Coordinates beyond this are treated as "far off the target" rather than snapped to ints.
constexpr double kMaxPixelCoordinate = 1 << 28;

bool invertible(const Matrix& m) {
  const double det = m.a * m.d - m.b * m.c;
  return det != 0 && std::isfinite(det) && std::isfinite(m.tx) && std::isfinite(m.ty);
}

// Axis-aligned on the target: a scale (any sign) with or without a quarter turn.
bool axisAligned(const cairo_matrix_t& m) {
  return (m.xy == 0 && m.yx == 0) || (m.xx == 0 && m.yy == 0);
}

ColorTransform opacity(double alpha) {
  ColorTransform ct;
  ct.alphaMultiplier = alpha;
  return ct;
}

}  // namespace

CairoRenderContext::CairoRenderContext(cairo_t* cr, PictureCache& cache, bool smoothingAllowed)
    : _cr(cr), _cache(cache), _smoothingAllowed(smoothingAllowed) {}

bool CairoRenderContext::accumulate(const ColorTransform& full) {
  _state.full = full;
  _state.ct = full;
  _state.alpha = 1;
  // With no alpha offset the alpha multiplier commutes with everything after it, so it can
  // travel as opacity: pictures then blend at that opacity without a transformed copy.
  if (full.alphaOffset == 0 && full.alphaMultiplier >= 0 && full.alphaMultiplier <= 1) {
    _state.alpha = full.alphaMultiplier;
    _state.ct.alphaMultiplier = 1;
  }
  // Alpha out = alpha in * multiplier + offset for alpha in 0..255: its largest value.
  const double maxAlpha = std::max(0.0, 255 * full.alphaMultiplier) + full.alphaOffset;
  return maxAlpha > 0 && _state.alpha > 0;
}

bool CairoRenderContext::clipTo(const Rect& r) {
  if (r.isEmpty()) return false;
  cairo_matrix_t m;
  cairo_get_matrix(_cr, &m);
  if (axisAligned(m)) {
    double x0 = r.x, y0 = r.y, x1 = r.right(), y1 = r.bottom();
    cairo_user_to_device(_cr, &x0, &y0);
    cairo_user_to_device(_cr, &x1, &y1);
    const double l = std::round(std::min(x0, x1)), t = std::round(std::min(y0, y1));
    const double rr = std::round(std::max(x0, x1)), b = std::round(std::max(y0, y1));
    if (rr <= l || b <= t) return false;
    cairo_identity_matrix(_cr);
    cairo_rectangle(_cr, l, t, rr - l, b - t);
    cairo_clip(_cr);
    cairo_set_matrix(_cr, &m);
  } else {
    cairo_rectangle(_cr, r.x, r.y, r.width, r.height);
    cairo_clip(_cr);
  }
  _state.clipped = true;
  double cx0, cy0, cx1, cy1;
  cairo_clip_extents(_cr, &cx0, &cy0, &cx1, &cy1);
  return cx1 > cx0 && cy1 > cy0;
}

void CairoRenderContext::paintWithin(const DisplayObject& obj, const ColorTransform& full) {
  const Accumulated outer = _state;
  if ((!obj.clipRect() || clipTo(*obj.clipRect())) && accumulate(full)) obj.paint(*this);
  _state = outer;
}

void CairoRenderContext::drawChild(const DisplayObject& child) {
  if (!child.visible() || !(child.alpha() > 0)) return;
  if (_filter && !_filter->draws(child)) return;
  const Matrix m = child.transform();
  if (!invertible(m)) return;  // squashed flat: nothing to see, and Cairo refuses it
  cairo_save(_cr);
  const cairo_matrix_t cm{m.a, m.b, m.c, m.d, m.tx, m.ty};
  cairo_transform(_cr, &cm);
  paintWithin(child, child.colorTransform().then(opacity(child.alpha())).then(_state.full));
  cairo_restore(_cr);
}

void CairoRenderContext::drawContent(const DisplayObject& obj, const ColorTransform& ct) {
  cairo_save(_cr);
  paintWithin(obj, ct);
  cairo_restore(_cr);
}

void CairoRenderContext::drawBufferWith(const PixelBuffer& buffer, const ColorTransform& ct,
                                        bool smoothing) {
  const Accumulated outer = _state;
  if (accumulate(ct)) drawBuffer(buffer, smoothing);
  _state = outer;
}

void CairoRenderContext::clearFirst(uint32_t rgb) {
  _clearRgb = rgb & 0xFFFFFF;
  _clearPending = true;
}

void CairoRenderContext::flushClear() {
  if (!_clearPending) return;
  _clearPending = false;
  cairo_save(_cr);
  cairo_reset_clip(_cr);
  if (_rootClip) {
    cairo_identity_matrix(_cr);
    for (const IntRect& r : *_rootClip) cairo_rectangle(_cr, r.x, r.y, r.width, r.height);
    cairo_clip(_cr);
  }
  cairo_set_source_rgb(_cr, ((_clearRgb >> 16) & 0xFF) / 255.0, ((_clearRgb >> 8) & 0xFF) / 255.0,
                       (_clearRgb & 0xFF) / 255.0);
  cairo_set_operator(_cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(_cr);
  cairo_restore(_cr);
}

cairo_t* CairoRenderContext::cairo() {
  flushClear();  // the leaf is about to draw
  return _cr;
}

cairo_surface_t* CairoRenderContext::transformedSurface(const PixelBuffer& buffer) {
  return _cache.colorTransformed(buffer, _state.ct);
}

void CairoRenderContext::fillWithAlpha() {
  if (_state.alpha >= 1) {
    cairo_fill(_cr);
    return;
  }
  cairo_save(_cr);
  cairo_clip(_cr);
  cairo_paint_with_alpha(_cr, _state.alpha);
  cairo_restore(_cr);
}

cairo_surface_t* CairoRenderContext::sourceOf(const PixelBuffer& buffer, SurfaceRef& snapshot) {
  cairo_surface_t* source = _cache.colorTransformed(buffer, _state.ct);
  if (source != cairo_get_target(_cr)) return source;
  // Drawing a buffer into itself reads from a snapshot.
  snapshot.surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, buffer.width(), buffer.height());
  cairo_t* cr = cairo_create(snapshot.surface);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  return snapshot.surface;
}

void CairoRenderContext::drawBuffer(const PixelBuffer& buffer, bool smoothing) {
  const int w = buffer.width(), h = buffer.height();
  if (w <= 0 || h <= 0 || !(_state.alpha > 0)) return;
  const bool smooth = smoothing && _smoothingAllowed;
  cairo_save(_cr);
  cairo_matrix_t m;
  cairo_get_matrix(_cr, &m);
  bool aligned = m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0 &&
                 std::fabs(m.x0) < kMaxPixelCoordinate && std::fabs(m.y0) < kMaxPixelCoordinate &&
                 w * m.xx < kMaxPixelCoordinate && h * m.yy < kMaxPixelCoordinate;
  // The whole target pixels the picture covers; a picture thinner than half a pixel is
  // drawn transformed instead of vanishing.
  const double x0 = std::round(m.x0), y0 = std::round(m.y0);
  const double x1 = std::round(m.x0 + w * m.xx), y1 = std::round(m.y0 + h * m.yy);
  aligned = aligned && x1 > x0 && y1 > y0;
  if (aligned) {
    cairo_identity_matrix(_cr);
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(_cr, &cx0, &cy0, &cx1, &cy1);
    if (x0 < cx1 && y0 < cy1 && x1 > cx0 && y1 > cy0)
      drawAligned(buffer, static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                  static_cast<int>(y1 - y0), smooth);
  } else {
    // A turned or mirrored picture lands on whole target pixels too: its translation is
    // rounded, so that moving it by whole pixels (a drag) leaves its pixels, and its copy,
    // the same.
    if (std::fabs(m.x0) < kMaxPixelCoordinate && std::fabs(m.y0) < kMaxPixelCoordinate) {
      m.x0 = std::round(m.x0);
      m.y0 = std::round(m.y0);
      cairo_set_matrix(_cr, &m);
    }
    drawTransformed(buffer, smooth);
  }
  cairo_restore(_cr);
}

void CairoRenderContext::drawAligned(const PixelBuffer& buffer, int x, int y, int w, int h,
                                     bool smooth) {
  SurfaceRef snapshot;
  const bool unscaled = w == buffer.width() && h == buffer.height();
  cairo_surface_t* copy = nullptr;
  if (unscaled)
    copy = sourceOf(buffer, snapshot);
  else if (_lent)
    copy = _lent->scaled(buffer, _state.ct, w, h, smooth, PictureCache::CopyWhen::Now);
  if (!copy && !unscaled) copy = _cache.scaled(buffer, _state.ct, w, h, smooth);
  cairo_pattern_t* p = cairo_pattern_create_for_surface(copy ? copy : sourceOf(buffer, snapshot));
  cairo_matrix_t pm;
  if (copy) {
    cairo_matrix_init_translate(&pm, -x, -y);
    cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
  } else {
    // The same sampling the copy is made with, so that a picture looks the same before and
    // after its copy exists.
    cairo_matrix_init_scale(&pm, static_cast<double>(buffer.width()) / w,
                            static_cast<double>(buffer.height()) / h);
    cairo_matrix_translate(&pm, -x, -y);
    cairo_pattern_set_filter(p, smooth ? PictureCache::kSmoothFilter : CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  }
  cairo_pattern_set_matrix(p, &pm);
  cairo_set_source(_cr, p);
  cairo_pattern_destroy(p);
  // An opaque picture replaces what lies below: a copy instead of a blend. The colour
  // transform the leaves see keeps alpha unless it has an alpha offset. One that covers the
  // whole unclipped target first makes clearing it unnecessary.
  const bool opaque = !buffer.transparent() && _state.alpha >= 1 &&
                      _state.ct.alphaMultiplier == 1 && _state.ct.alphaOffset == 0;
  cairo_surface_t* target = cairo_get_target(_cr);
  int left = 0, top = 0, right = cairo_image_surface_get_width(target),
      bottom = cairo_image_surface_get_height(target);
  if (_rootClip && !_rootClip->empty()) {
    // What the frame draws into: the extent of its rectangles.
    left = top = std::numeric_limits<int>::max();
    right = bottom = std::numeric_limits<int>::min();
    for (const IntRect& r : *_rootClip) {
      left = std::min(left, r.x);
      top = std::min(top, r.y);
      right = std::max(right, r.right());
      bottom = std::max(bottom, r.bottom());
    }
  }
  if (opaque && !_state.clipped && x <= left && y <= top && x + w >= right && y + h >= bottom)
    _clearPending = false;
  flushClear();
  if (opaque) cairo_set_operator(_cr, CAIRO_OPERATOR_SOURCE);
  cairo_rectangle(_cr, x, y, w, h);
  fillWithAlpha();
}

void CairoRenderContext::drawTransformed(const PixelBuffer& buffer, bool smooth) {
  flushClear();
  const int w = buffer.width(), h = buffer.height();
  cairo_matrix_t m;
  cairo_get_matrix(_cr, &m);
  // The whole target pixels the turned picture's rectangle touches.
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const auto& [cx, cy] : {std::pair{0, 0}, {w, 0}, {0, h}, {w, h}}) {
    double x = cx, y = cy;
    cairo_matrix_transform_point(&m, &x, &y);
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  const double extent = std::max({std::fabs(x0), std::fabs(y0), std::fabs(x1), std::fabs(y1)});
  SurfaceRef snapshot;
  if ((_once && !_lent) || !(extent < kMaxPixelCoordinate)) {
    PictureCache::drawTurned(_cr, sourceOf(buffer, snapshot), w, h, m, smooth, _state.alpha);
    return;
  }
  const int left = static_cast<int>(std::floor(x0)), top = static_cast<int>(std::floor(y0));
  const int width = static_cast<int>(std::ceil(x1)) - left;
  const int height = static_cast<int>(std::ceil(y1)) - top;
  cairo_identity_matrix(_cr);
  double cx0, cy0, cx1, cy1;
  cairo_clip_extents(_cr, &cx0, &cy0, &cx1, &cy1);
  const int vx0 = std::max(left, static_cast<int>(std::floor(cx0)));
  const int vy0 = std::max(top, static_cast<int>(std::floor(cy0)));
  const int vx1 = std::min(left + width, static_cast<int>(std::ceil(cx1)));
  const int vy1 = std::min(top + height, static_cast<int>(std::ceil(cy1)));
  if (vx1 <= vx0 || vy1 <= vy0 || width <= 0 || height <= 0) return;
  // Drawn at its linear transform, sub-pixel offset and opacity into a picture of those
  // pixels, which is then composited without a transform: from the cache's copy once the
  // picture has been drawn so twice, otherwise from a scratch picture drawn the same way. Both
  // are drawn whole, never clipped, since Cairo's smooth sampling at a picture's edges depends
  // on how much of it is drawn: so a picture's pixels are the same in every frame, whatever
  // part of it the frame redraws.
  cairo_matrix_t local = m;
  local.x0 -= left;
  local.y0 -= top;
  if (_once) {
    // Drawn once: from the lent cache's copy for this drawing, made now if need be (a copy
    // too large for it is drawn straight).
    cairo_surface_t* lent = _lent->transformed(buffer, _state.ct, local, _state.alpha, width,
                                               height, smooth, PictureCache::CopyWhen::Now);
    if (!lent) {
      PictureCache::drawTurned(_cr, sourceOf(buffer, snapshot), w, h, m, smooth, _state.alpha);
      return;
    }
    cairo_set_source_surface(_cr, lent, left, top);
    cairo_pattern_set_filter(cairo_get_source(_cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(_cr, vx0, vy0, vx1 - vx0, vy1 - vy0);
    cairo_fill(_cr);
    return;
  }
  cairo_surface_t* copy =
      _cache.transformed(buffer, _state.ct, local, _state.alpha, width, height, smooth);
  SurfaceRef scratch;
  if (!copy) {
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    if (bytes > PictureCache::kDefaultMaxBytes) {
      cairo_set_matrix(_cr, &m);
      PictureCache::drawTurned(_cr, sourceOf(buffer, snapshot), w, h, m, smooth, _state.alpha);
      return;
    }
    scratch.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(scratch.surface);
    PictureCache::drawTurned(cr, sourceOf(buffer, snapshot), w, h, local, smooth, _state.alpha);
    cairo_destroy(cr);
    cairo_surface_flush(scratch.surface);
    copy = scratch.surface;
  }
  cairo_set_source_surface(_cr, copy, left, top);
  cairo_pattern_set_filter(cairo_get_source(_cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(_cr, vx0, vy0, vx1 - vx0, vy1 - vy0);
  cairo_fill(_cr);
}

}  // namespace platform
