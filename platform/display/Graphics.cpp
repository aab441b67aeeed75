/*
 * Records drawing commands as a list of fills, strokes and triangle sets, replays them through
 * Cairo, and answers bounds, hit and opacity questions from the same list. While a fill is open
 * its path grows in _openFill, and finished strokes and triangles wait in _afterFill, so that they
 * come out above the fill; endFill() moves both to _items. forEachItem() walks finished and open
 * parts in paint order, so a shape shows and counts before its fill is ended. Recording calls end
 * in changed(), which drops the cached geometry that geometry() rebuilds at the next question.
 */
#include "platform/display/Graphics.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/display/Changes.h"
#include "platform/render/RenderContext.h"
#include "platform/render/TriangleRaster.h"

namespace platform {

namespace {

// Control point distance of a cubic quarter ellipse, as a fraction of the radius.
constexpr double kKappa = 0.5522847498307936;
constexpr cairo_filter_t kSmoothFilter = CAIRO_FILTER_GOOD;

// Joins several lambdas into one callable, so that overload resolution picks the handler for an
// item's type, both through std::visit and in direct calls.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// Twice the triangle's area, which is enough because callers use only the sign, a test for zero or
// a test for finiteness. (0, 0), (1, 0), (0, 1) gives +1.
double signedArea(Point a, Point b, Point c) {
  return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

// Whether a triangle of signed area `area` (positive: clockwise with y down) is dropped.
bool culled(TriangleCulling culling, double area) {
  switch (culling) {
    case TriangleCulling::None:
      return false;
    case TriangleCulling::Positive:
      return area > 0;
    case TriangleCulling::Negative:
      return area < 0;
  }
  // Reached only for a value that no case names; such a triangle is kept.
  return false;
}

// Even-odd, half-open like Rect::contains: a point on a left or top edge is inside, one on
// a right or bottom edge outside, and of two polygons sharing an edge exactly one holds it.
bool insideEvenOdd(const std::vector<std::vector<Point>>& subpaths, Point p) {
  bool in = false;
  for (const std::vector<Point>& s : subpaths) {
    const size_t n = s.size();
    // j starts at the last point, so the closing edge is tested without the first point being
    // repeated. For an empty polyline n - 1 wraps, but the body never runs.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      const Point a = s[i], b = s[j];
      // Only edges with ends on different sides of the horizontal through p count. A level edge
      // never passes, so the division below cannot be by zero.
      if ((a.y > p.y) != (b.y > p.y)) {
        // Counts crossings to the right of p. In a square from 0 to 10, (0, 5) has only the right
        // edge beyond it and is inside; (10, 5) has none and is outside.
        const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (p.x < x) in = !in;
      }
    }
  }
  return in;
}

// The colour transform works on 0..255 values, so alpha is scaled to 255 to share the unit of its
// offset. The context's opacity is multiplied in after clamping: a fill alpha of 0.5 under an
// opacity of 0.5 gives 0.25 with an identity transform.
void setColor(cairo_t* cr, uint32_t rgb, double alpha, const RenderContext& rc) {
  const ColorTransform& ct = rc.colorTransform();
  auto ch = [](double v, double m, double o) { return std::clamp(v * m + o, 0.0, 255.0) / 255.0; };
  cairo_set_source_rgba(
      cr, ch((rgb >> 16) & 0xFF, ct.redMultiplier, ct.redOffset),
      ch((rgb >> 8) & 0xFF, ct.greenMultiplier, ct.greenOffset),
      ch(rgb & 0xFF, ct.blueMultiplier, ct.blueOffset),
      ch(std::clamp(alpha, 0.0, 1.0) * 255, ct.alphaMultiplier, ct.alphaOffset) * rc.alpha());
}

// Fills the current path with the current source at the context's opacity.
void fillWithAlpha(cairo_t* cr, double alpha) {
  if (alpha >= 1) {
    cairo_fill(cr);
    return;
  }
  // cairo_fill() takes no opacity, so the path becomes a clip and the source is painted through
  // it. The restore lifts that clip again; the path itself is used up, as it is by cairo_fill().
  cairo_save(cr);
  cairo_clip(cr);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
}

// Local to bitmap for a triangle: T = Ta + B * A^-1 * (P - Pa), A and B the matrices of the
// edges from the first corner, A^-1 = adj(A) / area.
cairo_matrix_t textureMatrix(const std::array<Point, 3>& c, const std::array<Point, 3>& t) {
  // The corners must not lie on one line, or the division by area fails; paintTriangles() skips
  // such triangles beforehand. Corners (0, 0), (10, 0), (0, 10) with texture points (0, 0), (20,
  // 0), (0, 20) give an area of 100 and xx = yy = 2, two texture pixels per local unit.
  const double a11 = c[1].x - c[0].x, a12 = c[2].x - c[0].x, a21 = c[1].y - c[0].y,
               a22 = c[2].y - c[0].y;
  const double area = a11 * a22 - a12 * a21;
  const double b11 = t[1].x - t[0].x, b12 = t[2].x - t[0].x, b21 = t[1].y - t[0].y,
               b22 = t[2].y - t[0].y;
  const double i11 = a22 / area, i12 = -a12 / area, i21 = -a21 / area, i22 = a11 / area;
  cairo_matrix_t pm;
  pm.xx = b11 * i11 + b12 * i21;
  pm.xy = b11 * i12 + b12 * i22;
  pm.yx = b21 * i11 + b22 * i21;
  pm.yy = b21 * i12 + b22 * i22;
  // The offset is what remains so that the first corner lands exactly on its texture point.
  pm.x0 = t[0].x - (pm.xx * c[0].x + pm.xy * c[0].y);
  pm.y0 = t[0].y - (pm.yx * c[0].x + pm.yy * c[0].y);
  return pm;
}

// Texture pixels per target pixel beyond which Cairo's smoothed sampling averages boxes.
constexpr double kBilinearShrink = 1 / 0.75;

bool invertible(const Matrix& m) {
  const double det = m.a * m.d - m.b * m.c;
  // A NaN determinant passes the test against zero, so the finite test is needed as well.
  return det != 0 && std::isfinite(det) && std::isfinite(m.tx) && std::isfinite(m.ty);
}

}  // namespace

// --- recording ------------------------------------------------------------------------------

void Graphics::changed() {
  ++_version;
  // hitFill() and bounds() answer from this cache, so a recording change that skipped this reset
  // would leave them with the old shape.
  _geometry.reset();
  markDisplayChanged();
}

void Graphics::clear() {
  _items.clear();
  _openFill.reset();
  _afterFill.clear();
  _openStroke.reset();
  // The line style and the pen go too: after clear() segments leave no stroke until lineStyle() is
  // called with a thickness, and they start from the origin.
  _line.reset();
  _pen = {};
  changed();
}

// Closes the stroke being recorded and puts it behind the open fill's earlier followers, or
// straight into _items when no fill is open. Its place in the walk of forEachItem() stays the
// same, so no changed() is needed here.
void Graphics::flushStroke() {
  if (!_openStroke) return;
  const bool drawsSomething =
      std::any_of(_openStroke->path.begin(), _openStroke->path.end(),
                  [](const PathOp& op) { return op.type != PathOp::Type::Move; });
  // A stroke made of moves alone is dropped, as it has nothing to draw.
  if (drawsSomething) (_openFill ? _afterFill : _items).push_back(std::move(*_openStroke));
  // Moving out of an optional leaves it engaged, so it has to be emptied explicitly.
  _openStroke.reset();
}

void Graphics::beginFill(uint32_t rgb, double alpha) {
  endFill();
  _openFill =
      FillItem{Fill{rgb & 0xFFFFFF, std::clamp(alpha, 0.0, 1.0), nullptr, {}, true, false}, {}};
  changed();
}

void Graphics::beginBitmapFill(PixelBufferPtr buffer, std::optional<Matrix> matrix, bool repeat,
                               bool smooth) {
  // Runs before the null test, so a null buffer still ends the previous fill and leaves none open.
  endFill();
  if (!buffer) return;
  _openFill =
      FillItem{Fill{0, 1, std::move(buffer), matrix.value_or(Matrix{}), repeat, smooth}, {}};
  changed();
}

void Graphics::endFill() {
  // Has to happen while the fill is still open: flushStroke() then queues the stroke in
  // _afterFill, behind the items recorded before it.
  flushStroke();
  if (!_openFill) return;
  _items.push_back(std::move(*_openFill));
  _openFill.reset();
  for (Item& it : _afterFill) _items.push_back(std::move(it));
  _afterFill.clear();
  changed();
}

void Graphics::lineStyle(double thickness, uint32_t rgb, double alpha) {
  // An open stroke holds a copy of the style it began with, so it is closed before the style
  // changes. The next segment opens a new one at the pen.
  flushStroke();
  // A thickness that is NaN, infinite or negative becomes 0, which strokePath() draws as a
  // hairline.
  _line = Line{std::isfinite(thickness) ? std::max(0.0, thickness) : 0, rgb & 0xFFFFFF,
               std::clamp(alpha, 0.0, 1.0)};
  changed();
}

void Graphics::lineStyle() {
  flushStroke();
  // Without a line style, later segments go to the open fill only.
  _line.reset();
  changed();
}

void Graphics::moveTo(double x, double y) {
  _pen = {x, y};
  const PathOp op{PathOp::Type::Move, {x, y, 0, 0, 0, 0}};
  // Only paths already open get the move. Otherwise the pen alone remembers it, and addSegment()
  // writes the move when a path begins.
  if (_openFill) _openFill->path.push_back(op);
  if (_openStroke) _openStroke->path.push_back(op);
  changed();
}

// Appends one segment to the open fill and, when a line style is set, to the open stroke, which is
// created here on first use with a copy of that style.
void Graphics::addSegment(const PathOp& op, Point end) {
  auto append = [&](Path& path) {
    // A path that is empty or has just been closed needs a starting point. After drawRect(0, 0,
    // 10, 10), lineTo(20, 20) records a move to (0, 0) and then the line.
    if (path.empty() || path.back().type == PathOp::Type::Close)
      path.push_back({PathOp::Type::Move, {_pen.x, _pen.y, 0, 0, 0, 0}});
    path.push_back(op);
  };
  if (_openFill) append(_openFill->path);
  if (_line) {
    if (!_openStroke) _openStroke = StrokeItem{*_line, {}};
    append(_openStroke->path);
  }
  // Updated last, because append() reads the old pen as the segment's start.
  _pen = end;
  changed();
}

// Adds a complete shape to the open fill and stroke. `sub` must begin with a move, since its first
// point becomes the pen; with neither a fill nor a line style, moving the pen is all that remains.
void Graphics::addSubpath(const Path& sub) {
  if (_openFill) _openFill->path.insert(_openFill->path.end(), sub.begin(), sub.end());
  if (_line) {
    if (!_openStroke) _openStroke = StrokeItem{*_line, {}};
    _openStroke->path.insert(_openStroke->path.end(), sub.begin(), sub.end());
  }
  _pen = {sub.front().p[0], sub.front().p[1]};
  changed();
}

void Graphics::lineTo(double x, double y) {
  addSegment({PathOp::Type::Line, {x, y, 0, 0, 0, 0}}, {x, y});
}

void Graphics::curveTo(double cx, double cy, double x, double y) {
  // The quadratic as a cubic: control points two thirds of the way to the quadratic's.
  const Point p0 = _pen;
  // From pen (0, 0) with control (3, 3) and end (6, 0) the cubic's control points are (2, 2) and
  // (4, 2).
  addSegment({PathOp::Type::Cubic,
              {p0.x + 2.0 / 3 * (cx - p0.x), p0.y + 2.0 / 3 * (cy - p0.y), x + 2.0 / 3 * (cx - x),
               y + 2.0 / 3 * (cy - y), x, y}},
             {x, y});
}

void Graphics::cubicCurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
  addSegment({PathOp::Type::Cubic, {c1x, c1y, c2x, c2y, x, y}}, {x, y});
}

void Graphics::drawRect(double x, double y, double w, double h) {
  using T = PathOp::Type;
  // opaqueRect() recognises this exact sequence of five operations and this order of corners, so
  // the two have to change together.
  addSubpath({{T::Move, {x, y}},
              {T::Line, {x + w, y}},
              {T::Line, {x + w, y + h}},
              {T::Line, {x, y + h}},
              {T::Close, {}}});
}

void Graphics::drawRoundRect(double x, double y, double w, double h, double ellipseWidth,
                             double ellipseHeight) {
  // A NaN height stands for corners as high as they are wide.
  if (std::isnan(ellipseHeight)) ellipseHeight = ellipseWidth;
  // Half the side is the limit, where the corners of one side meet: a width of 10 with an ellipse
  // width of 30 gives a radius of 5.
  const double rx = std::min(std::fabs(ellipseWidth) / 2, std::fabs(w) / 2);
  const double ry = std::min(std::fabs(ellipseHeight) / 2, std::fabs(h) / 2);
  // Written as a negated comparison so that a NaN radius also ends in a plain rectangle.
  if (!(rx > 0) || !(ry > 0)) {
    drawRect(x, y, w, h);
    return;
  }
  // Written for w, h > 0; negative sizes mirror the corners with them.
  const double sx = w < 0 ? -1 : 1, sy = h < 0 ? -1 : 1;
  const double ax = rx * sx, ay = ry * sy, kx = ax * kKappa, ky = ay * kKappa;
  const double r = x + w, b = y + h;
  using T = PathOp::Type;
  // Starts just after the first corner and goes round with a straight edge and a quarter ellipse
  // in turn. The pen is left at (x + ax, y), not at (x, y).
  addSubpath({{T::Move, {x + ax, y}},
              {T::Line, {r - ax, y}},
              {T::Cubic, {r - ax + kx, y, r, y + ay - ky, r, y + ay}},
              {T::Line, {r, b - ay}},
              {T::Cubic, {r, b - ay + ky, r - ax + kx, b, r - ax, b}},
              {T::Line, {x + ax, b}},
              {T::Cubic, {x + ax - kx, b, x, b - ay + ky, x, b - ay}},
              {T::Line, {x, y + ay}},
              {T::Cubic, {x, y + ay - ky, x + ax - kx, y, x + ax, y}},
              {T::Close, {}}});
}

void Graphics::drawCircle(double x, double y, double radius) {
  // Zero, negative and NaN radii draw nothing and leave the pen where it was.
  if (!(radius > 0)) return;
  drawEllipse(x - radius, y - radius, 2 * radius, 2 * radius);
}

void Graphics::drawEllipse(double x, double y, double w, double h) {
  // Only a zero size is turned away. A negative one makes rx or ry negative, which gives the same
  // outline walked from another point.
  if (!(w != 0) || !(h != 0)) return;
  const double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
  const double kx = rx * kKappa, ky = ry * kKappa;
  using T = PathOp::Type;
  // Four quarter arcs from the point at cx + rx, which is also where the pen ends up.
  addSubpath({{T::Move, {cx + rx, cy}},
              {T::Cubic, {cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry}},
              {T::Cubic, {cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy}},
              {T::Cubic, {cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry}},
              {T::Cubic, {cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy}},
              {T::Close, {}}});
}

void Graphics::drawTriangles(std::vector<double> vertices, std::vector<int> indices,
                             std::vector<double> uvtData, TriangleCulling culling) {
  // An odd last coordinate has no partner and is cut off.
  const size_t n = vertices.size() / 2;
  vertices.resize(n * 2);
  if (indices.empty()) {
    // Without indices the vertices are taken three at a time and a rest is ignored: 8 vertices
    // give indices 0 to 5, two triangles.
    for (size_t i = 0; i < n / 3 * 3; ++i) indices.push_back(static_cast<int>(i));
  }
  // A triangle with an index out of range is dropped whole. What is stored holds only valid
  // indices in full triples, and geometry() and paintTriangles() rely on that when they index the
  // vertices unchecked.
  std::vector<int> valid;
  valid.reserve(indices.size());
  for (size_t t = 0; t + 3 <= indices.size(); t += 3) {
    const bool ok = std::all_of(indices.begin() + static_cast<ptrdiff_t>(t),
                                indices.begin() + static_cast<ptrdiff_t>(t + 3),
                                [n](int i) { return i >= 0 && static_cast<size_t>(i) < n; });
    if (ok)
      valid.insert(valid.end(), indices.begin() + static_cast<ptrdiff_t>(t),
                   indices.begin() + static_cast<ptrdiff_t>(t + 3));
  }
  // u, v pairs or u, v, t triples; anything else is no mapping.
  std::vector<double> uv;
  // Three values per vertex are recognised by size alone, and the third is not kept. An empty uv
  // list later means that the triangles are not textured.
  const size_t stride = uvtData.size() == n * 3 ? 3 : uvtData.size() == n * 2 ? 2 : 0;
  if (stride != 0 && n > 0) {
    uv.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
      uv.push_back(uvtData[i * stride]);
      uv.push_back(uvtData[i * stride + 1]);
    }
  }
  // Closes the current stroke first, so that the triangles paint above lines drawn before them.
  flushStroke();
  std::optional<Fill> fill;
  // The triangles carry their own copy of the fill, since _openFill is still to be moved away by
  // endFill().
  if (_openFill) fill = _openFill->fill;
  (_openFill ? _afterFill : _items)
      .push_back(TrianglesItem{fill, _line, std::move(vertices), std::move(valid), std::move(uv),
                               culling});
  changed();
}

// --- geometry -------------------------------------------------------------------------------

namespace {

// Subpaths as closed polylines, curves cut into short chords.
template <typename Path>
std::vector<std::vector<Point>> flatten(const Path& path) {
  std::vector<std::vector<Point>> out;
  Point cur, start;
  // Gives the polyline being built, or starts one at the current point when the path does not
  // begin with a move.
  auto open = [&]() -> std::vector<Point>& {
    if (out.empty()) out.push_back({cur});
    return out.back();
  };
  for (const auto& op : path) {
    using T = std::decay_t<decltype(op.type)>;
    switch (op.type) {
      case T::Move:
        cur = start = {op.p[0], op.p[1]};
        // A lone point, left by repeated moves or by a preceding close, encloses nothing and makes
        // way for the new start.
        if (!out.empty() && out.back().size() <= 1) out.pop_back();
        out.push_back({cur});
        break;
      case T::Line:
        cur = {op.p[0], op.p[1]};
        open().push_back(cur);
        break;
      case T::Cubic: {
        const Point p0 = cur, p1{op.p[0], op.p[1]}, p2{op.p[2], op.p[3]}, p3{op.p[4], op.p[5]};
        const double len = std::hypot(p1.x - p0.x, p1.y - p0.y) +
                           std::hypot(p2.x - p1.x, p2.y - p1.y) +
                           std::hypot(p3.x - p2.x, p3.y - p2.y);
        // One chord for every 4 units of the control polygon, which is never shorter than the
        // curve, within 8 to 256: a length of 100 gives 25 chords, a length of 10 gives 8.
        const int steps = std::clamp(static_cast<int>(std::ceil(len / 4)), 8, 256);
        std::vector<Point>& poly = open();
        for (int i = 1; i <= steps; ++i) {
          const double t = static_cast<double>(i) / steps, u = 1 - t;
          const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
          poly.push_back({b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x,
                          b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y});
        }
        cur = p3;
        break;
      }
      case T::Close:
        cur = start;
        // Segments may go on from the start point after a close, so a new polyline waits there; it
        // is removed if nothing follows. The closing edge is not stored, as insideEvenOdd() joins
        // last to first.
        out.push_back({cur});
        break;
    }
  }
  if (!out.empty() && out.back().size() <= 1) out.pop_back();
  return out;
}

struct Extent {
  // Starts inside out, so the first point sets all four sides and an extent without points is
  // recognised by l > r.
  double l = INFINITY, t = INFINITY, r = -INFINITY, b = -INFINITY;
  void add(Point p, double pad) {
    l = std::min(l, p.x - pad);
    t = std::min(t, p.y - pad);
    r = std::max(r, p.x + pad);
    b = std::max(b, p.y + pad);
  }
  Rect rect() const { return l <= r && t <= b ? Rect{l, t, r - l, b - t} : Rect{}; }
};

}  // namespace

// Visits everything in paint order: finished items, the open fill, what lies above that fill, then
// the open stroke. `f` has to accept all three item types, and the painting order depends on this
// sequence.
void Graphics::forEachItem(auto&& f) const {
  for (const Item& it : _items) std::visit(f, it);
  if (_openFill) f(*_openFill);
  for (const Item& it : _afterFill) std::visit(f, it);
  if (_openStroke) f(*_openStroke);
}

// Built on the first question after a change and kept until changed() drops it, so the reference
// must not be held across a recording call.
const Graphics::Geometry& Graphics::geometry() const {
  if (_geometry) return *_geometry;
  Geometry g;
  Extent ext;
  // Round caps and joins make a stroke's extent the line's, grown by half the thickness; a
  // hairline is taken as one unit wide.
  auto halfWidth = [](const Line& line) { return line.thickness > 0 ? line.thickness / 2 : 0.5; };
  forEachItem(Overloaded{[&](const FillItem& f) {
                           // Each fill item keeps its own set of polylines, so that even-odd
                           // counting makes holes within one fill but never between two.
                           g.fills.push_back(flatten(f.path));
                           for (const auto& sub : g.fills.back())
                             for (Point p : sub) ext.add(p, 0);
                         },
                         [&](const StrokeItem& s) {
                           // Strokes widen the bounds but leave no shape behind, so hitFill() does
                           // not see them.
                           for (const auto& sub : flatten(s.path))
                             for (Point p : sub) ext.add(p, halfWidth(s.line));
                         },
                         [&](const TrianglesItem& t) {
                           for (size_t i = 0; i + 3 <= t.indices.size(); i += 3) {
                             std::array<Point, 3> tri;
                             for (size_t k = 0; k < 3; ++k) {
                               const size_t v = static_cast<size_t>(t.indices[i + k]);
                               tri[k] = {t.vertices[v * 2], t.vertices[v * 2 + 1]};
                             }
                             const double area = signedArea(tri[0], tri[1], tri[2]);
                             if (t.fill && area != 0 && !culled(t.culling, area)) {
                               g.triangles.push_back(tri);
                               for (Point p : tri) ext.add(p, 0);
                             }
                             // The outline counts for culled and flat triangles too, because
                             // paintTriangles() strokes all of them.
                             if (t.line)
                               for (Point p : tri) ext.add(p, halfWidth(*t.line));
                           }
                         }});
  g.bounds = ext.rect();
  _geometry = std::move(g);
  return *_geometry;
}

Rect Graphics::bounds() const {
  return geometry().bounds;
}

// Tests the fills and the kept triangles one by one, so overlapping items add to each other. The
// fill's alpha plays no part: a fully transparent fill is still hit.
bool Graphics::hitFill(Point local) const {
  const Geometry& g = geometry();
  for (const auto& fill : g.fills)
    if (insideEvenOdd(fill, local)) return true;
  for (const auto& tri : g.triangles)
    if (insideEvenOdd({{tri[0], tri[1], tri[2]}}, local)) return true;
  return false;
}

// An open fill counts even before it has a path.
bool Graphics::empty() const {
  return _items.empty() && !_openFill && _afterFill.empty() && !_openStroke;
}

// Adds up the versions of the buffers that fills and triangles use, so a redraw inside a bitmap
// shows in the sum although no command changed. A buffer used by two items counts twice.
uint64_t Graphics::bitmapVersions() const {
  uint64_t sum = 0;
  auto add = [&sum](const std::optional<Fill>& f) {
    if (f && f->buffer) sum += f->buffer->version();
  };
  forEachItem(Overloaded{[&](const FillItem& f) { add(f.fill); }, [](const StrokeItem&) {},
                         [&](const TrianglesItem& t) { add(t.fill); }});
  return sum;
}

// Answers the rectangle when the whole drawing is one solid, opaque, axis-aligned fill, else
// nothing. The context's opacity and colour transform are not considered here.
std::optional<Rect> Graphics::opaqueRect() const {
  const FillItem* only = nullptr;
  int count = 0;
  forEachItem(Overloaded{[&](const FillItem& f) {
                           only = &f;
                           ++count;
                         },
                         [&](const StrokeItem&) { count += 2; },
                         [&](const TrianglesItem&) { count += 2; }});
  // A count of 1 means exactly one fill was seen, so `only` is set by the time it is read.
  if (count != 1 || only->fill.buffer || only->fill.alpha < 1) return std::nullopt;
  const Path& p = only->path;
  using T = PathOp::Type;
  // Only drawRect() leaves this pattern; a rectangle traced with lineTo() has no close and does
  // not qualify.
  if (p.size() != 5 || p[0].type != T::Move || p[4].type != T::Close) return std::nullopt;
  for (size_t i = 1; i < 4; ++i)
    if (p[i].type != T::Line) return std::nullopt;
  // Corners in drawRect()'s order: each edge runs along one axis.
  const double x0 = p[0].p[0], y0 = p[0].p[1], x1 = p[2].p[0], y1 = p[2].p[1];
  if (p[1].p[0] != x1 || p[1].p[1] != y0 || p[3].p[0] != x0 || p[3].p[1] != y1) return std::nullopt;
  // Negative sizes are put upright: drawRect(10, 10, -4, -4) gives the rectangle at (6, 6) with
  // size 4 by 4.
  const Rect r{std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)};
  if (!(r.width > 0) || !(r.height > 0) || !std::isfinite(r.width) || !std::isfinite(r.height))
    return std::nullopt;
  return r;
}

// --- drawing --------------------------------------------------------------------------------

namespace {

// Adds to Cairo's current path without starting a new one, so callers clear the old path first.
template <typename Path>
void appendPath(cairo_t* cr, const Path& path) {
  for (const auto& op : path) {
    using T = std::decay_t<decltype(op.type)>;
    switch (op.type) {
      case T::Move:
        cairo_move_to(cr, op.p[0], op.p[1]);
        break;
      case T::Line:
        cairo_line_to(cr, op.p[0], op.p[1]);
        break;
      case T::Cubic:
        cairo_curve_to(cr, op.p[0], op.p[1], op.p[2], op.p[3], op.p[4], op.p[5]);
        break;
      case T::Close:
        cairo_close_path(cr);
        break;
    }
  }
}

}  // namespace

// Makes the fill Cairo's source. False means that the bitmap cannot be laid out, and the caller
// must then skip the item, as the source is still that of an earlier one.
bool Graphics::setFillSource(cairo_t* cr, RenderContext& rc, const Fill& fill) {
  if (!fill.buffer) {
    setColor(cr, fill.rgb, fill.alpha, rc);
    return true;
  }
  if (!invertible(fill.matrix) || fill.buffer->width() <= 0 || fill.buffer->height() <= 0)
    return false;
  cairo_pattern_t* p = cairo_pattern_create_for_surface(rc.transformedSurface(*fill.buffer));
  // Cairo's pattern matrix leads from user space to the bitmap, the opposite way to the fill's
  // matrix.
  const Matrix inv = fill.matrix.inverted();
  const cairo_matrix_t pm{inv.a, inv.b, inv.c, inv.d, inv.tx, inv.ty};
  cairo_pattern_set_matrix(p, &pm);
  // Without repeat the bitmap's edge pixels continue outwards, so the path is still covered beyond
  // the bitmap.
  cairo_pattern_set_extend(p, fill.repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(
      p, fill.smooth && rc.smoothingAllowed() ? kSmoothFilter : CAIRO_FILTER_NEAREST);
  cairo_set_source(cr, p);
  // The context holds its own reference by now, so this one can go.
  cairo_pattern_destroy(p);
  return true;
}

void Graphics::fillPath(cairo_t* cr, RenderContext& rc, const Fill& fill) {
  // Solid colours carry the opacity in their alpha; patterns get it when painted.
  if (fill.buffer)
    fillWithAlpha(cr, rc.alpha());
  else
    cairo_fill(cr);
}

void Graphics::strokePath(cairo_t* cr, RenderContext& rc, const Line& line) {
  setColor(cr, line.rgb, line.alpha, rc);
  if (line.thickness > 0) {
    cairo_set_line_width(cr, line.thickness);
    cairo_stroke(cr);
    return;
  }
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  // The path was fixed in device space as it was built, so changing the matrix now affects only
  // the width of the pen.
  cairo_identity_matrix(cr);  // one target pixel, whatever the transform
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // Later items are given in local coordinates and need the transform back.
  cairo_set_matrix(cr, &ctm);
}

// Fills either as one joined path or triangle by triangle with a texture, then strokes the
// outlines on top. Indices are used unchecked, since drawTriangles() has already removed bad ones.
void Graphics::paintTriangles(cairo_t* cr, RenderContext& rc, const TrianglesItem& t) {
  auto corner = [&](size_t i) {
    const size_t v = static_cast<size_t>(t.indices[i]);
    return Point{t.vertices[v * 2], t.vertices[v * 2 + 1]};
  };
  auto addTriangle = [&](Point a, Point b, Point c) {
    cairo_move_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
    cairo_line_to(cr, c.x, c.y);
    cairo_close_path(cr);
  };
  // The sign of the target's area is the local one times the transform's determinant's.
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  // Negative under a mirroring transform: with scaleX -1 a triangle of local area 50 counts as
  // negative on the target, and culling goes by that side.
  const double det = ctm.xx * ctm.yy - ctm.xy * ctm.yx;
  // A bitmap fill without uv values takes the first branch and is laid out by its own matrix, as
  // under a path.
  const bool textured = t.fill && t.fill->buffer && !t.uv.empty();

  if (t.fill && !textured && setFillSource(cr, rc, *t.fill)) {
    // One path, every triangle turned the same way round and filled by winding: the
    // triangles' union, without seams or double blending where they meet.
    cairo_new_path(cr);
    for (size_t i = 0; i + 3 <= t.indices.size(); i += 3) {
      Point a = corner(i), b = corner(i + 1), c = corner(i + 2);
      const double area = signedArea(a, b, c);
      if (area == 0 || culled(t.culling, area * det)) continue;
      // With mixed directions the windings of overlapping triangles could cancel and leave holes.
      if (area < 0) std::swap(b, c);
      addTriangle(a, b, c);
    }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    fillPath(cr, rc, *t.fill);
    // The items that follow expect the even-odd rule that paint() set.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  } else if (textured && setFillSource(cr, rc, *t.fill)) {
    // Each triangle maps its corners' uv (in bitmap pixels) onto its corners. Unsmoothed
    // edges make neighbours share every pixel exactly once: no seams, no overlaps.
    cairo_pattern_t* p = cairo_pattern_reference(cairo_get_source(cr));
    // Cairo lends this surface without adding a reference, so p has to be kept until the last
    // triangle is drawn.
    cairo_surface_t* texture = nullptr;
    cairo_pattern_get_surface(p, &texture);
    const double bw = t.fill->buffer->width(), bh = t.fill->buffer->height();
    auto uvOf = [&](size_t i) {
      const size_t v = static_cast<size_t>(t.indices[i]);
      // uv values are fractions of the bitmap: u 0.5 on a width of 64 is pixel 32.
      return Point{t.uv[v * 2] * bw, t.uv[v * 2 + 1] * bh};
    };
    RasterStyle style;
    style.smooth = t.fill->smooth && rc.smoothingAllowed();
    style.repeat = t.fill->repeat;
    style.alpha = rc.alpha();
    // Triangles go to the direct rasteriser in runs, in their order (folded meshes overlap),
    // except those Cairo's smoothing would shrink with more than a bilinear look-up, and all
    // of them when the context is not one the rasteriser serves.
    cairo_matrix_t deviceToUser = ctm;
    // A buffer drawn into itself stays with Cairo, and so does a transform without an inverse. The
    // inversion happens in place and gives the device-to-user matrix used below.
    const bool fastAllowed = texture != cairo_get_target(cr) &&
                             cairo_matrix_invert(&deviceToUser) == CAIRO_STATUS_SUCCESS;
    // Cleared the first time the rasteriser declines, after which the remaining triangles go
    // through Cairo.
    bool fastWorks = fastAllowed;
    std::vector<std::array<Point, 3>> runCorners, runUv;
    auto drawThroughCairo = [&](const std::array<Point, 3>& c, const cairo_matrix_t& pm) {
      cairo_pattern_set_matrix(p, &pm);
      cairo_set_source(cr, p);
      cairo_new_path(cr);
      addTriangle(c[0], c[1], c[2]);
      fillWithAlpha(cr, rc.alpha());
    };
    // Draws the collected triangles. If the rasteriser answers false the whole run is repeated
    // through Cairo, so it must not have drawn part of the run by then.
    auto flushRun = [&] {
      if (runCorners.empty()) return;
      if (fastWorks && !rasterTexturedTriangles(cr, texture, runCorners, runUv, style))
        fastWorks = false;
      if (!fastWorks)
        for (size_t k = 0; k < runCorners.size(); ++k)
          drawThroughCairo(runCorners[k], textureMatrix(runCorners[k], runUv[k]));
      runCorners.clear();
      runUv.clear();
    };
    // Set for the Cairo route, where smoothed edges would show as seams between neighbours.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    for (size_t i = 0; i + 3 <= t.indices.size(); i += 3) {
      const std::array<Point, 3> c{corner(i), corner(i + 1), corner(i + 2)};
      const double area = signedArea(c[0], c[1], c[2]);
      if (area == 0 || culled(t.culling, area * det)) continue;
      const std::array<Point, 3> uv{uvOf(i), uvOf(i + 1), uvOf(i + 2)};
      const double uvArea = signedArea(uv[0], uv[1], uv[2]);
      // Texture points on one line give a matrix without an inverse, which would put the Cairo
      // pattern into an error state.
      if (uvArea == 0 || !std::isfinite(uvArea)) continue;
      const cairo_matrix_t pm = textureMatrix(c, uv);
      bool fast = fastWorks;
      if (fast && style.smooth) {
        // Cairo's smoothing is bilinear until the texture shrinks below 3/4 of its size.
        cairo_matrix_t deviceToTexture;
        // Cairo applies the first factor first: device to local, then local to texture.
        cairo_matrix_multiply(&deviceToTexture, &deviceToUser, &pm);
        // Each length tells how many texture pixels one device pixel steps over. At full size it
        // is 1 and the triangle stays with the rasteriser; drawn at half size it is 2, above 1.33,
        // and goes to Cairo.
        fast = std::hypot(deviceToTexture.xx, deviceToTexture.xy) < kBilinearShrink &&
               std::hypot(deviceToTexture.yx, deviceToTexture.yy) < kBilinearShrink;
      }
      if (fast) {
        runCorners.push_back(c);
        runUv.push_back(uv);
        continue;
      }
      // Earlier triangles must be on the target before this one, or overlapping parts of the mesh
      // would change places.
      flushRun();
      drawThroughCairo(c, pm);
    }
    flushRun();
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_pattern_destroy(p);
  }
  if (t.line) {
    // All outlines form a single path and a single stroke, so a translucent line does not darken
    // where two triangles share an edge.
    cairo_new_path(cr);
    for (size_t i = 0; i + 3 <= t.indices.size(); i += 3)
      addTriangle(corner(i), corner(i + 1), corner(i + 2));
    strokePath(cr, rc, *t.line);
  }
}

void Graphics::paint(RenderContext& rc) const {
  cairo_t* cr = rc.cairo();
  // Keeps the fill rule, caps, joins and source set below from reaching the caller's later
  // drawing.
  cairo_save(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  forEachItem(Overloaded{[&](const FillItem& f) {
                           // Leaves only this handler: the one fill is skipped and the walk goes
                           // on.
                           if (!setFillSource(cr, rc, f.fill)) return;
                           cairo_new_path(cr);
                           appendPath(cr, f.path);
                           fillPath(cr, rc, f.fill);
                         },
                         [&](const StrokeItem& s) {
                           cairo_new_path(cr);
                           appendPath(cr, s.path);
                           strokePath(cr, rc, s.line);
                         },
                         [&](const TrianglesItem& t) { paintTriangles(cr, rc, t); }});
  // The current path is not part of what cairo_restore() brings back, so it is cleared by hand.
  cairo_new_path(cr);
  cairo_restore(cr);
}

}  // namespace platform
