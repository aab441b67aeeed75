#include "app/apputils/EnvelopeMesh.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

using kelmora::EnvelopeMesh;

namespace {

TEST(EnvelopeMesh, TrianglesCoverEveryCellTwiceWithTheGivenCorners) {
  const std::vector<int> t = EnvelopeMesh::triangles();
  ASSERT_EQ(t.size(), 392u * 3);
  // The first cell and the last one, as the grid numbers them.
  EXPECT_EQ((std::vector<int>(t.begin(), t.begin() + 6)), (std::vector<int>{0, 1, 15, 1, 16, 15}));
  const int a = 13 * 15 + 13;
  EXPECT_EQ((std::vector<int>(t.end() - 6, t.end())),
            (std::vector<int>{a, a + 1, a + 15, a + 1, a + 16, a + 15}));
  // Every inner edge is shared by exactly two triangles, every border edge by one.
  std::multiset<std::pair<int, int>> edges;
  for (size_t i = 0; i < t.size(); i += 3)
    for (int k = 0; k < 3; ++k) {
      const int p = t[i + k], q = t[i + (k + 1) % 3];
      edges.insert({std::min(p, q), std::max(p, q)});
    }
  for (const auto& e : edges) {
    const bool border = (e.first < 15 && e.second < 15) || (e.first >= 210 && e.second >= 210) ||
                        (e.first % 15 == 0 && e.second % 15 == 0) ||
                        (e.first % 15 == 14 && e.second % 15 == 14);
    EXPECT_EQ(edges.count(e), border ? 1u : 2u) << e.first << "-" << e.second;
  }
}

TEST(EnvelopeMesh, HandlesAtTheThirdsLayTheRectangleOutEvenly) {
  EnvelopeMesh mesh;
  mesh.update(EnvelopeMesh::rectangle({10, 20, 280, 140}));
  const std::vector<double> uv = EnvelopeMesh::uv();
  for (int i = 0; i < 15; ++i)
    for (int j = 0; j < 15; ++j) {
      const size_t v = static_cast<size_t>(i * 15 + j) * 2;
      EXPECT_NEAR(mesh.vertices[v], 10 + 280.0 * j / 14, 1e-9);
      EXPECT_NEAR(mesh.vertices[v + 1], 20 + 140.0 * i / 14, 1e-9);
      EXPECT_DOUBLE_EQ(uv[v], j / 14.0);
      EXPECT_DOUBLE_EQ(uv[v + 1], i / 14.0);
    }
}

TEST(EnvelopeMesh, EdgesAndRowsFollowTheCubicCurvesOfTheirHandles) {
  // The unit square with the top-left corner's vertical handle pulled out to the left and
  // the top-right corner's horizontal handle pulled up.
  EnvelopeMesh::Corners c = EnvelopeMesh::rectangle({0, 0, 3, 3});
  c[EnvelopeMesh::TL].anchorV = {-6, 1};
  c[EnvelopeMesh::TR].anchorH = {-1, -3};
  EnvelopeMesh mesh;
  mesh.update(c);
  // Left edge at t = 1/2: B((0,0), (-6,1), (0,2), (0,3)) = (-2.25, 1.5).
  EXPECT_NEAR(mesh.left_arr[7].x, -2.25, 1e-12);
  EXPECT_NEAR(mesh.left_arr[7].y, 1.5, 1e-12);
  // The right edge is untouched: straight.
  EXPECT_NEAR(mesh.right_arr[7].x, 3, 1e-12);
  // The top row: B((0,0), (1,0), (2,-3), (3,0)) at t = 1/2 = (1.5, -1.125).
  EXPECT_NEAR(mesh.vertices[7 * 2], 1.5, 1e-12);
  EXPECT_NEAR(mesh.vertices[7 * 2 + 1], -1.125, 1e-12);
  // The bottom row takes only the bottom corners' handles: straight.
  const size_t bottomMiddle = static_cast<size_t>(14 * 15 + 7) * 2;
  EXPECT_NEAR(mesh.vertices[bottomMiddle], 1.5, 1e-12);
  EXPECT_NEAR(mesh.vertices[bottomMiddle + 1], 3, 1e-12);
  // Row 7 (f = 1/2) blends the two: hR = (-1, -1.5) between (-1, -3) and (-1, 0).
  const platform::Point l = mesh.left_arr[7], r = mesh.right_arr[7];
  const double t = 0.5, s = 0.5;
  const double want =
      s * s * s * l.y + 3 * t * s * s * (l.y + 0) + 3 * t * t * s * (r.y - 1.5) + t * t * t * r.y;
  EXPECT_NEAR(mesh.vertices[static_cast<size_t>(7 * 15 + 7) * 2 + 1], want, 1e-12);
}

}  // namespace
