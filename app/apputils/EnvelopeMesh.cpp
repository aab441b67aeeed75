/*
 * Builds the vertex grid, triangle indices and texture coordinates that bend a picture between
 * four corner controls. The indices and texture coordinates depend only on the grid constants, so
 * they stay valid while the corners move. Each update samples the left and right edges first, then
 * joins every pair of samples with a row curve. All three outputs number vertices row by row, and
 * that shared order must be kept.
 */
#include "app/apputils/EnvelopeMesh.h"

namespace kelmora {

namespace {

using platform::Point;

Point bezier(Point p0, Point p1, Point p2, Point p3, double t) {
  const double s = 1 - t;
  const double a = s * s * s, b = 3 * t * s * s, c = 3 * t * t * s, d = t * t * t;
  return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

Point plus(Point a, Point b) {
  return {a.x + b.x, a.y + b.y};
}

}  // namespace

EnvelopeMesh::Corners EnvelopeMesh::rectangle(const platform::Rect& r) {
  const double w3 = r.width / 3, h3 = r.height / 3;
  const double right = r.x + r.width, bottom = r.y + r.height;
  // The order must follow CornerIndex, because update picks corners by position. The signs turn
  // each handle towards the opposite corner.
  return {Corner{{r.x, r.y}, {w3, 0}, {0, h3}}, Corner{{right, r.y}, {-w3, 0}, {0, h3}},
          Corner{{r.x, bottom}, {w3, 0}, {0, -h3}}, Corner{{right, bottom}, {-w3, 0}, {0, -h3}}};
}

std::vector<int> EnvelopeMesh::triangles() {
  std::vector<int> indices;
  indices.reserve(kTriangles * 3);
  for (int i = 0; i < kSegments; ++i)
    for (int j = 0; j < kSegments; ++j) {
      // For i = 1, j = 2 this gives a = 17, b = 18, c = 32, d = 33; both triangles share the
      // diagonal b-c.
      const int a = i * kSide + j, b = a + 1, c = (i + 1) * kSide + j, d = c + 1;
      indices.insert(indices.end(), {a, b, c, b, d, c});
    }
  return indices;
}

std::vector<double> EnvelopeMesh::uv() {
  std::vector<double> out;
  out.reserve(kVertices * 2);
  for (int i = 0; i < kSide; ++i)
    for (int j = 0; j < kSide; ++j) {
      out.push_back(static_cast<double>(j) / kSegments);
      out.push_back(static_cast<double>(i) / kSegments);
    }
  return out;
}

void EnvelopeMesh::update(const Corners& c) {
  const Corner &tl = c[TL], &tr = c[TR], &bl = c[BL], &br = c[BR];
  for (int k = 0; k < kSide; ++k) {
    const double t = static_cast<double>(k) / kSegments;
    left_arr[k] = bezier(tl.at, plus(tl.at, tl.anchorV), plus(bl.at, bl.anchorV), bl.at, t);
    right_arr[k] = bezier(tr.at, plus(tr.at, tr.anchorV), plus(br.at, br.anchorV), br.at, t);
  }
  for (int i = 0; i < kSide; ++i) {
    // Row 0 takes the top handles alone, row 14 the bottom ones, and row 7 half of each.
    const double f = static_cast<double>(kSegments - i) / kSegments;
    const Point hL{f * tl.anchorH.x + (1 - f) * bl.anchorH.x,
                   f * tl.anchorH.y + (1 - f) * bl.anchorH.y};
    const Point hR{f * tr.anchorH.x + (1 - f) * br.anchorH.x,
                   f * tr.anchorH.y + (1 - f) * br.anchorH.y};
    const Point l = left_arr[i], r = right_arr[i];
    const Point l1 = plus(l, hL), r1 = plus(r, hR);
    for (int j = 0; j < kSide; ++j) {
      const Point p = bezier(l, l1, r1, r, static_cast<double>(j) / kSegments);
      // Two doubles per vertex: the last one, i = j = 14, starts at 448, so vertices must keep its
      // 450 elements.
      const size_t v = static_cast<size_t>(i * kSide + j) * 2;
      vertices[v] = p.x;
      vertices[v + 1] = p.y;
    }
  }
}

}  // namespace kelmora
