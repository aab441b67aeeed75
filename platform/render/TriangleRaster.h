#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/display/Geometry.h"

namespace platform {

// Textured triangles drawn straight into a Cairo image surface, for meshes of hundreds of
// triangles redrawn every frame (the distort tool's): Cairo's own path costs a fill with its
// set-up per triangle, about four times this.
//
// Pixels follow Cairo's unsmoothed fill: a pixel belongs to a triangle when its centre lies
// inside, centres on a left or top edge counted in and on a right or bottom edge left out,
// so triangles that share an edge share its pixels exactly once. Each pixel samples the
// texture at its centre mapped through the triangle's own device-to-texture transform,
// nearest or bilinear (premultiplied), with the texture's edge pixels extended or the
// texture tiled, and is composited over the target with an opacity.

// A premultiplied ARGB32 (or RGB24) image's pixels, rows `stride` pixels apart.
struct RasterImage {
  uint32_t* data = nullptr;
  int stride = 0;
  int width = 0;
  int height = 0;
  bool opaque = false;  // RGB24: every pixel counts as opaque
};

struct RasterTriangle {
  Point a, b, c;           // target pixels
  Matrix targetToTexture;  // target pixel coordinates to texture pixel coordinates
};

struct RasterStyle {
  bool smooth = false;  // bilinear, else nearest
  bool repeat = false;  // tiled, else edge pixels extended
  double alpha = 1;     // opacity, 0..1
};

// Draws the triangles, each clipped to every rectangle of `clip` (target pixels; one
// rectangle covering the target when empty).
//
// The target is cut into `bands` runs of rows drawn on a few worker threads, each drawing every
// triangle in order within its rows, so the pixels are the same whatever the number of bands.
// 0 chooses: one band for a small draw, a few on a mesh of many pixels. The call returns when
// every band is drawn; the target and texture must not change meanwhile.
void rasterTexturedTriangles(const RasterImage& target, const RasterImage& texture,
                             const std::vector<RasterTriangle>& triangles,
                             const std::vector<IntRect>& clip, const RasterStyle& style,
                             int bands = 0);

// The same through a Cairo context: its group target, transform, clip and operator. Answers
// false, drawing nothing, when the context is not one this can serve exactly (not an image
// target, not the OVER operator, a clip that is not rectangles, a texture surface that is
// not an image); the caller then draws through Cairo. `uv` gives each triangle's three
// texture points (pixels) and `corners` its three points in user space.
bool rasterTexturedTriangles(cairo_t* cr, cairo_surface_t* texture,
                             const std::vector<std::array<Point, 3>>& corners,
                             const std::vector<std::array<Point, 3>>& uv, const RasterStyle& style);

}  // namespace platform
