#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform {

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

// An axis-aligned rectangle. Containment is half-open: [x, x + width) x [y, y + height).
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double left() const { return x; }
  double top() const { return y; }
  double right() const { return x + width; }
  double bottom() const { return y + height; }
  bool isEmpty() const { return !(width > 0) || !(height > 0); }
  bool contains(double px, double py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
  bool contains(Point p) const { return contains(p.x, p.y); }
  bool operator==(const Rect&) const = default;

  // The smallest rectangle holding both; an empty rectangle adds nothing.
  Rect united(const Rect& o) const {
    if (o.isEmpty()) return *this;
    if (isEmpty()) return o;
    const double l = std::min(x, o.x), t = std::min(y, o.y);
    return {l, t, std::max(right(), o.right()) - l, std::max(bottom(), o.bottom()) - t};
  }
  // The common part; an empty rectangle (width and height 0) when they do not overlap.
  Rect intersected(const Rect& o) const {
    const double l = std::max(x, o.x), t = std::max(y, o.y);
    const double r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
    if (r <= l || b <= t) return {};
    return {l, t, r - l, b - t};
  }
};

// Integer pixel position, used by pixel buffers.
struct IntPoint {
  int x = 0;
  int y = 0;
  bool operator==(const IntPoint&) const = default;
};

// Integer pixel rectangle, used by pixel buffers.
struct IntRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool isEmpty() const { return width <= 0 || height <= 0; }
  int right() const { return x + width; }
  int bottom() const { return y + height; }
  bool operator==(const IntRect&) const = default;
  IntRect intersected(const IntRect& o) const {
    const int l = std::max(x, o.x), t = std::max(y, o.y);
    const int r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
    if (r <= l || b <= t) return {};
    return {l, t, r - l, b - t};
  }
};

// A 2D affine transform mapping (x, y) to (a x + c y + tx, b x + d y + ty).
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  bool operator==(const Matrix&) const = default;
  bool isIdentity() const { return *this == Matrix{}; }

  Point transformPoint(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Point deltaTransformPoint(Point p) const { return {a * p.x + c * p.y, b * p.x + d * p.y}; }

  // The transform that applies this one first and then `outer`.
  Matrix then(const Matrix& outer) const {
    return {outer.a * a + outer.c * b,
            outer.b * a + outer.d * b,
            outer.a * c + outer.c * d,
            outer.b * c + outer.d * d,
            outer.a * tx + outer.c * ty + outer.tx,
            outer.b * tx + outer.d * ty + outer.ty};
  }

  // The inverse; a singular matrix (zero scale) inverts to one that maps everything to the
  // translation's negative, which keeps callers free of NaNs.
  Matrix inverted() const {
    const double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det)) return {0, 0, 0, 0, -tx, -ty};
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
  }

  // These append a step after the current transform.
  void translate(double dx, double dy) {
    tx += dx;
    ty += dy;
  }
  void scale(double sx, double sy) { *this = then(Matrix{sx, 0, 0, sy, 0, 0}); }
  void rotate(double radians) {
    const double cs = std::cos(radians), sn = std::sin(radians);
    *this = then(Matrix{cs, sn, -sn, cs, 0, 0});
  }

  // The axis-aligned bounding box of `r` after the transform.
  Rect transformRect(const Rect& r) const {
    const Point p[4] = {transformPoint({r.x, r.y}), transformPoint({r.right(), r.y}),
                        transformPoint({r.x, r.bottom()}), transformPoint({r.right(), r.bottom()})};
    double l = p[0].x, t = p[0].y, rr = p[0].x, bb = p[0].y;
    for (const Point& q : p) {
      l = std::min(l, q.x);
      t = std::min(t, q.y);
      rr = std::max(rr, q.x);
      bb = std::max(bb, q.y);
    }
    return {l, t, rr - l, bb - t};
  }
};

// Per-channel colour multipliers and offsets: c' = c * multiplier + offset, offsets in 0..255.
struct ColorTransform {
  double redMultiplier = 1, greenMultiplier = 1, blueMultiplier = 1, alphaMultiplier = 1;
  double redOffset = 0, greenOffset = 0, blueOffset = 0, alphaOffset = 0;

  bool operator==(const ColorTransform&) const = default;
  bool isIdentity() const { return *this == ColorTransform{}; }

  // The transform that applies this one first and then `outer`.
  ColorTransform then(const ColorTransform& outer) const {
    return {redMultiplier * outer.redMultiplier,
            greenMultiplier * outer.greenMultiplier,
            blueMultiplier * outer.blueMultiplier,
            alphaMultiplier * outer.alphaMultiplier,
            redOffset * outer.redMultiplier + outer.redOffset,
            greenOffset * outer.greenMultiplier + outer.greenOffset,
            blueOffset * outer.blueMultiplier + outer.blueOffset,
            alphaOffset * outer.alphaMultiplier + outer.alphaOffset};
  }

  // Applies the transform to an unpremultiplied 0xAARRGGBB value.
  uint32_t apply(uint32_t argb) const {
    auto ch = [](uint32_t v, int shift, double m, double o) -> uint32_t {
      const double r = std::round(static_cast<double>((v >> shift) & 0xFF) * m + o);
      return static_cast<uint32_t>(std::clamp(r, 0.0, 255.0)) << shift;
    };
    return ch(argb, 24, alphaMultiplier, alphaOffset) | ch(argb, 16, redMultiplier, redOffset) |
           ch(argb, 8, greenMultiplier, greenOffset) | ch(argb, 0, blueMultiplier, blueOffset);
  }

  // Moves the colour channels `amount` (0..1) of the way to the solid colour `rgb`, keeping
  // alpha: amount 1 paints every pixel in that colour.
  static ColorTransform tint(uint32_t rgb, double amount) {
    const double k = 1 - amount;
    return {k,
            k,
            k,
            1,
            ((rgb >> 16) & 0xFF) * amount,
            ((rgb >> 8) & 0xFF) * amount,
            (rgb & 0xFF) * amount,
            0};
  }
};

}  // namespace platform
