/*
 * Traces another object's rectangle on the shared stage and strokes it twice, a wide pale line
 * under a narrow coloured one. Bounds, look stamp and painting all start from corners(), which
 * asks the target function anew at each call, so no position is stored for drawing. When corners()
 * gives nothing, the bounds are empty and paint draws nothing.
 */
#include "app/objects/SelectionOutline.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/display/Container.h"
#include "platform/render/RenderContext.h"

namespace kelmora {

namespace {
constexpr uint32_t kHalo = 0xFFFFFF;
constexpr double kHaloAlpha = 0.85;
}  // namespace

SelectionOutline::SelectionOutline(Target target, uint32_t rgb, double width)
    : _target(std::move(target)), _rgb(rgb), _width(width) {
  setTakesTouches(false);
}

std::optional<std::array<platform::Point, 4>> SelectionOutline::corners() const {
  const platform::DisplayObject* target = _target ? _target() : nullptr;
  // Both objects must be on the same stage, or their concatenated transforms would have no common
  // space to meet in.
  if (!target || !target->stage() || stage() != target->stage()) return std::nullopt;
  // Every ancestor of the target must be shown for the outline to mean anything.
  for (const platform::DisplayObject* o = target; o; o = o->parent())
    if (!o->visible()) return std::nullopt;
  const platform::Rect r = target->localBounds();
  if (r.isEmpty()) return std::nullopt;
  // Up from the target's space to the shared one, then down into this object's.
  const platform::Matrix toHere =
      target->concatenatedTransform().then(concatenatedTransform().inverted());
  return std::array<platform::Point, 4>{
      toHere.transformPoint({r.x, r.y}), toHere.transformPoint({r.right(), r.y}),
      toHere.transformPoint({r.right(), r.bottom()}), toHere.transformPoint({r.x, r.bottom()})};
}

platform::Rect SelectionOutline::localBounds() const {
  const auto c = corners();
  if (!c) return {};
  double x0 = c->front().x, x1 = x0, y0 = c->front().y, y1 = y0;
  for (const platform::Point& p : *c) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  // The halo reaches `_width` outside the path, and about 1.41 times that at a right-angled mitred
  // corner. With a width of 2 that is 2.83, inside the pad of 4.
  const double pad = _width * 1.5 + 1;
  return {x0 - pad, y0 - pad, x1 - x0 + 2 * pad, y1 - y0 + 2 * pad};
}

// The count goes up only when the corners differ from those of the last call, so an unmoved target
// keeps its stamp.
std::pair<uint64_t, uint64_t> SelectionOutline::lookStamp() const {
  const auto c = corners();
  if (c != _seen) {
    _seen = c;
    ++_changes;
  }
  return {0, _changes};
}

void SelectionOutline::paint(platform::RenderContext& rc) const {
  const auto c = corners();
  if (!c) return;
  cairo_t* cr = rc.cairo();
  cairo_save(cr);
  // cairo_save does not cover the current path, so one left by earlier drawing must be dropped
  // here.
  cairo_new_path(cr);
  cairo_move_to(cr, (*c)[0].x, (*c)[0].y);
  for (size_t i = 1; i < c->size(); ++i) cairo_line_to(cr, (*c)[i].x, (*c)[i].y);
  cairo_close_path(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  auto channel = [](uint32_t rgb, int shift) { return ((rgb >> shift) & 0xFF) / 255.0; };
  cairo_set_source_rgba(cr, channel(kHalo, 16), channel(kHalo, 8), channel(kHalo, 0),
                        kHaloAlpha * rc.alpha());
  cairo_set_line_width(cr, _width * 2);
  // Keeps the path for the second stroke.
  cairo_stroke_preserve(cr);
  cairo_set_source_rgba(cr, channel(_rgb, 16), channel(_rgb, 8), channel(_rgb, 0), rc.alpha());
  cairo_set_line_width(cr, _width);
  cairo_stroke(cr);
  cairo_restore(cr);
}

}  // namespace kelmora
