#pragma once

#include <cairo.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

#include "platform/display/Geometry.h"
#include "platform/display/PixelBuffer.h"

namespace platform {

class RenderContext;

// Which textured triangles drawTriangles() leaves out, by the sign of their area on screen
// (y down): Positive drops those whose corners run clockwise, Negative the others.
enum class TriangleCulling { None, Positive, Negative };

// A vector drawing, recorded as commands and drawn by the shape that owns it.
//
// The conventions of the drawing API:
// - A fill applies to everything drawn since beginFill()/beginBitmapFill() until endFill(),
//   the next fill or clear(); every subpath of it is closed, and overlaps follow the
//   even-odd rule (a shape drawn twice inside one fill leaves a hole).
// - Lines are stroked with the line style in effect when they are drawn, with round caps
//   and joins; thickness 0 is a hairline of one target pixel whatever the scale. The lines
//   drawn while a fill is open appear above that fill.
// - drawRect() and the other shapes add a closed subpath: filled with the current fill and
//   stroked with the current line style. The pen starts at (0, 0) and ends where the last
//   command left it (shapes leave it at their starting corner or point).
// Every change asks for a redraw.
class Graphics {
 public:
  Graphics() = default;

  void clear();

  void beginFill(uint32_t rgb, double alpha = 1);
  // Fills with `buffer`, mapped through `matrix` (buffer pixels to the shape's coordinates),
  // tiled when `repeat`, else with its edge pixels extended; smoothed when `smooth` and the
  // renderer allows it. A null buffer ends the fill.
  void beginBitmapFill(PixelBufferPtr buffer, std::optional<Matrix> matrix = {}, bool repeat = true,
                       bool smooth = false);
  void endFill();

  void lineStyle(double thickness, uint32_t rgb = 0, double alpha = 1);
  // No line.
  void lineStyle();

  void moveTo(double x, double y);
  void lineTo(double x, double y);
  // A quadratic curve with control point (cx, cy).
  void curveTo(double cx, double cy, double x, double y);
  void cubicCurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y);

  void drawRect(double x, double y, double w, double h);
  // Corners are quarter ellipses of ellipseWidth x ellipseHeight (NaN: the same as the
  // width), limited to the rectangle's size.
  void drawRoundRect(double x, double y, double w, double h, double ellipseWidth,
                     double ellipseHeight = std::numeric_limits<double>::quiet_NaN());
  void drawCircle(double x, double y, double radius);
  // The ellipse inscribed in the rectangle (x, y, w, h).
  void drawEllipse(double x, double y, double w, double h);

  // Triangles over `vertices` (x, y pairs): `indices` name three vertices per triangle
  // (empty: consecutive vertices). With a bitmap fill and `uvtData` (u, v pairs, or u, v, t
  // triples whose t is ignored, one per vertex, 0..1 across the bitmap) each triangle shows
  // its part of the bitmap, mapped affinely; adjacent triangles meet without seams. Without
  // uv data the triangles are filled like a path. Triangles of both windings are drawn
  // unless `culling` says otherwise; the line style strokes their edges.
  void drawTriangles(std::vector<double> vertices, std::vector<int> indices = {},
                     std::vector<double> uvtData = {},
                     TriangleCulling culling = TriangleCulling::None);

  // Extent of fills and strokes (half the line thickness around the lines), in the shape's
  // coordinates; empty when nothing is drawn.
  Rect bounds() const;
  // Whether `local` lies inside a filled area: a fill of any alpha, 0 included (invisible
  // hit areas are made that way); lines do not count. Edges are half-open like Rect's.
  // Culled triangles do not count, culling judged in the shape's own coordinates.
  bool hitFill(Point local) const;
  bool empty() const;

  // Bumped by every command.
  uint64_t version() const { return _version; }
  // The sum of the versions of the buffers that bitmap fills show: grows whenever one of
  // their pixels change while the commands stay the same.
  uint64_t bitmapVersions() const;
  // When the whole drawing is one opaque solid fill of one axis-aligned rectangle: that
  // rectangle, in the shape's coordinates.
  std::optional<Rect> opaqueRect() const;

  // Draws into the context's current transform with its opacity and colour transform.
  void paint(RenderContext& rc) const;

 private:
  struct Fill {
    uint32_t rgb = 0;
    double alpha = 1;
    PixelBufferPtr buffer;  // null: a solid fill
    Matrix matrix;
    bool repeat = true;
    bool smooth = false;
  };
  struct Line {
    double thickness = 0;
    uint32_t rgb = 0;
    double alpha = 1;
  };
  struct PathOp {
    enum class Type : uint8_t { Move, Line, Cubic, Close } type;
    double p[6];
  };
  using Path = std::vector<PathOp>;
  struct FillItem {
    Fill fill;
    Path path;
  };
  struct StrokeItem {
    Line line;
    Path path;
  };
  struct TrianglesItem {
    std::optional<Fill> fill;
    std::optional<Line> line;
    std::vector<double> vertices;
    std::vector<int> indices;  // three per triangle, validated
    std::vector<double> uv;    // u, v per vertex in bitmap pixels; empty: none
    TriangleCulling culling = TriangleCulling::None;
  };
  using Item = std::variant<FillItem, StrokeItem, TrianglesItem>;

  // Polygons that hit-testing and bounds work on, flattened from the commands on demand.
  struct Geometry {
    std::vector<std::vector<std::vector<Point>>> fills;  // per fill: closed subpaths
    std::vector<std::array<Point, 3>> triangles;         // filled, culling applied
    Rect bounds;
  };

  void changed();
  void flushStroke();
  // Appends one segment (or a whole closed subpath) to the open fill and stroke.
  void addSegment(const PathOp& op, Point end);
  void addSubpath(const Path& sub);
  void forEachItem(auto&& f) const;
  const Geometry& geometry() const;

  // Sets the fill's colour or pattern as the source; false when it cannot be drawn.
  static bool setFillSource(cairo_t* cr, RenderContext& rc, const Fill& fill);
  static void fillPath(cairo_t* cr, RenderContext& rc, const Fill& fill);
  static void strokePath(cairo_t* cr, RenderContext& rc, const Line& line);
  static void paintTriangles(cairo_t* cr, RenderContext& rc, const TrianglesItem& t);

  std::vector<Item> _items;
  std::optional<FillItem> _openFill;
  std::vector<Item> _afterFill;  // strokes and triangles drawn while the fill is open
  std::optional<StrokeItem> _openStroke;
  std::optional<Line> _line;
  Point _pen;
  mutable std::optional<Geometry> _geometry;
  uint64_t _version = 1;
};

}  // namespace platform
