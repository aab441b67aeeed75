#pragma once

#include <array>
#include <vector>

#include "platform/display/Geometry.h"

namespace kelmora {

// The distort tool's envelope: a picture laid over a grid of kSide x kSide points whose
// edges and rows are cubic Bezier curves drawn by four corner controls, each with a
// horizontal and a vertical handle. UI-free: corners in, vertices out.
//
// With B(P0, P1, P2, P3; t) = (1-t)^3 P0 + 3t(1-t)^2 P1 + 3t^2(1-t) P2 + t^3 P3 and k, i, j
// running over 0..kSegments:
//   left[k]  = B(TL, TL + TL.v, BL + BL.v, BL; k / kSegments)
//   right[k] = B(TR, TR + TR.v, BR + BR.v, BR; k / kSegments)
//   f = (kSegments - i) / kSegments, hL = f TL.h + (1 - f) BL.h, hR = f TR.h + (1 - f) BR.h
//   vertex i * kSide + j = B(left[i], left[i] + hL, right[i] + hR, right[i]; j / kSegments)
// and the vertex's texture coordinates are (j / kSegments, i / kSegments). With every handle
// at a third of its side the curves are straight lines walked evenly: the picture unbent.
struct EnvelopeMesh {
  static constexpr int kSide = 15;
  static constexpr int kSegments = kSide - 1;
  static constexpr int kVertices = kSide * kSide;
  // Two per cell: 392.
  static constexpr int kTriangles = kSegments * kSegments * 2;

  // A corner control: its position and its two handles as offsets from it.
  struct Corner {
    platform::Point at;
    platform::Point anchorH;
    platform::Point anchorV;
  };
  enum CornerIndex { TL = 0, TR = 1, BL = 2, BR = 3 };
  using Corners = std::array<Corner, 4>;

  // The controls of an unbent rectangle: handles at a third of each side, pointing inwards.
  static Corners rectangle(const platform::Rect& r);

  // The vertex numbers, three per triangle: for each cell (i, j) the triangles
  // (i*15+j, i*15+j+1, (i+1)*15+j) and (i*15+j+1, (i+1)*15+j+1, (i+1)*15+j).
  static std::vector<int> triangles();
  // The texture coordinates (u, v pairs), one per vertex.
  static std::vector<double> uv();

  // Recomputes the edge samples and the vertices (x, y pairs) for `corners`.
  void update(const Corners& corners);

  std::array<platform::Point, kSide> left_arr{};
  std::array<platform::Point, kSide> right_arr{};
  std::vector<double> vertices = std::vector<double>(kVertices * 2);
};

}  // namespace kelmora
