#include "platform/render/TriangleRaster.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace platform;

namespace {

using Tri = std::array<Point, 3>;

struct Surface {
  cairo_surface_t* s;
  explicit Surface(int w, int h, cairo_format_t f = CAIRO_FORMAT_ARGB32)
      : s(cairo_image_surface_create(f, w, h)) {}
  ~Surface() { cairo_surface_destroy(s); }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  uint32_t at(int x, int y) const {
    cairo_surface_flush(s);
    const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t*>(row)[x];
  }
};

void fillPixels(Surface& surf, uint32_t (*pixel)(int, int)) {
  cairo_surface_flush(surf.s);
  const int w = cairo_image_surface_get_width(surf.s), h = cairo_image_surface_get_height(surf.s);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surf.s) +
                                            y * cairo_image_surface_get_stride(surf.s));
    for (int x = 0; x < w; ++x) row[x] = pixel(x, y);
  }
  cairo_surface_mark_dirty(surf.s);
}

// Premultiplied texels that all differ, a third of them half transparent, some clear.
uint32_t texel(int x, int y) {
  const uint32_t r = (x * 37u + y * 11u) & 0xFF, g = (x * 5u + y * 53u) & 0xFF,
                 b = (x * y * 7u) & 0xFF;
  switch ((x + 2 * y) % 3) {
    case 0:
      return 0xFF000000u | r << 16 | g << 8 | b;
    case 1:
      return 0x80000000u | (r / 2) << 16 | (g / 2) << 8 | b / 2;
    default:
      return (x + y) % 4 == 0 ? 0 : 0xFF000000u | b << 16 | r << 8 | g;
  }
}

uint32_t background(int x, int y) {
  return ((x / 4 + y / 4) % 2) ? 0xFF204060u : 0x80402000u;
}

// A warped grid of `n` x `n` cells over the target, both windings among its triangles, and
// the texture's full size spread over it.
void warpedGrid(int n, double size, double texW, double texH, std::vector<Tri>& corners,
                std::vector<Tri>& uv) {
  auto vertex = [&](int i, int j) {
    const double x = size * j / n, y = size * i / n;
    return Point{x + 3.1 * std::sin(y * 0.21 + 0.4) + 1.7, y + 2.3 * std::cos(x * 0.17) + 2.2};
  };
  auto tex = [&](int i, int j) { return Point{texW * j / n, texH * i / n}; };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      corners.push_back({vertex(i, j), vertex(i, j + 1), vertex(i + 1, j)});
      uv.push_back({tex(i, j), tex(i, j + 1), tex(i + 1, j)});
      // The second triangle of the cell turned the other way round.
      corners.push_back({vertex(i, j + 1), vertex(i + 1, j), vertex(i + 1, j + 1)});
      uv.push_back({tex(i, j + 1), tex(i + 1, j), tex(i + 1, j + 1)});
    }
}

// The same triangles drawn one fill at a time by Cairo, unsmoothed edges.
void drawWithCairo(cairo_t* cr, cairo_surface_t* texture, const std::vector<Tri>& corners,
                   const std::vector<Tri>& uv, const RasterStyle& style) {
  cairo_pattern_t* p = cairo_pattern_create_for_surface(texture);
  cairo_pattern_set_extend(p, style.repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(p, style.smooth ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  for (size_t i = 0; i < corners.size(); ++i) {
    const Tri& c = corners[i];
    const Tri& t = uv[i];
    // Texture triangle to user triangle, inverted: user to texture.
    cairo_matrix_t m;
    cairo_matrix_init(&m, t[1].x - t[0].x, t[1].y - t[0].y, t[2].x - t[0].x, t[2].y - t[0].y,
                      t[0].x, t[0].y);
    cairo_matrix_t toUser;
    cairo_matrix_init(&toUser, c[1].x - c[0].x, c[1].y - c[0].y, c[2].x - c[0].x, c[2].y - c[0].y,
                      c[0].x, c[0].y);
    if (cairo_matrix_invert(&toUser) != CAIRO_STATUS_SUCCESS) continue;
    cairo_matrix_t userToTexture;
    cairo_matrix_multiply(&userToTexture, &toUser, &m);
    cairo_pattern_set_matrix(p, &userToTexture);
    cairo_set_source(cr, p);
    cairo_new_path(cr);
    cairo_move_to(cr, c[0].x, c[0].y);
    cairo_line_to(cr, c[1].x, c[1].y);
    cairo_line_to(cr, c[2].x, c[2].y);
    cairo_close_path(cr);
    if (style.alpha >= 1) {
      cairo_fill(cr);
    } else {
      cairo_save(cr);
      cairo_clip(cr);
      cairo_paint_with_alpha(cr, style.alpha);
      cairo_restore(cr);
    }
  }
  cairo_pattern_destroy(p);
}

int maxChannelDifference(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 32; shift += 8)
    worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return worst;
}

struct Case {
  std::string name;
  bool smooth;
  bool repeat;
  double alpha;
  cairo_format_t textureFormat;
  double scale, angle;  // the context's transform
  int tolerance;        // per channel, against Cairo
};

}  // namespace

// Cairo is the reference: the same triangles, the same pixels. Shared edges are where a
// rasteriser shows seams (pixels of neither triangle) or double blending (of both); the
// half-transparent texels and background show either at once.
TEST(TriangleRaster, DrawsWhatCairoDrawsForEachTriangle) {
  const std::vector<Case> cases = {
      {"nearest", false, false, 1, CAIRO_FORMAT_ARGB32, 1, 0, 0},
      {"nearest, turned and scaled", false, false, 1, CAIRO_FORMAT_ARGB32, 1.7, 0.3, 0},
      {"nearest, tiled past the texture", false, true, 1, CAIRO_FORMAT_ARGB32, 1, 0, 0},
      {"nearest, opaque texture", false, false, 1, CAIRO_FORMAT_RGB24, 1, 0, 0},
      {"nearest at 60%", false, false, 0.6, CAIRO_FORMAT_ARGB32, 1, 0, 1},
      // Pixman weighs neighbours in sevenths of a bit less than we do.
      {"bilinear", true, false, 1, CAIRO_FORMAT_ARGB32, 1, 0, 3},
      {"bilinear, turned and scaled", true, false, 1, CAIRO_FORMAT_ARGB32, 1.7, 0.3, 3},
      {"bilinear, tiled", true, true, 1, CAIRO_FORMAT_ARGB32, 1, 0, 3},
      {"bilinear at 60%", true, false, 0.6, CAIRO_FORMAT_ARGB32, 1, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface texture(24, 20, c.textureFormat);
    fillPixels(texture, texel);
    std::vector<Tri> corners, uv;
    // Tiled: the grid's texture coordinates run one and a half times over the texture.
    const double reach = c.repeat ? 1.5 : 1;
    warpedGrid(7, 50, 24 * reach, 20 * reach, corners, uv);

    Surface ours(96, 96), reference(96, 96);
    fillPixels(ours, background);
    fillPixels(reference, background);
    RasterStyle style;
    style.smooth = c.smooth;
    style.repeat = c.repeat;
    style.alpha = c.alpha;
    for (Surface* target : {&ours, &reference}) {
      cairo_t* cr = cairo_create(target->s);
      cairo_translate(cr, 8, 5);
      cairo_rotate(cr, c.angle);
      cairo_scale(cr, c.scale, c.scale);
      if (target == &ours)
        EXPECT_TRUE(rasterTexturedTriangles(cr, texture.s, corners, uv, style));
      else
        drawWithCairo(cr, texture.s, corners, uv, style);
      cairo_destroy(cr);
    }
    int beyond = 0, changed = 0;
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 96; ++x) {
        beyond += maxChannelDifference(ours.at(x, y), reference.at(x, y)) > c.tolerance;
        changed += ours.at(x, y) != background(x, y);
      }
    // Turned, Cairo snaps the corners to 1/256 pixel and pixman its samples to 1/65536
    // texel, so a centre or a sample falling almost on a line may land on its other side: a
    // few single pixels. A seam or a doubled edge would cost hundreds.
    EXPECT_LE(beyond, c.angle != 0 ? 4 : 0);
    EXPECT_GT(changed, 1500);  // the mesh was drawn at all
  }
}

TEST(TriangleRaster, KeepsToTheClipRectangles) {
  Surface texture(8, 8);
  fillPixels(texture, [](int, int) { return 0xFF00FF00u; });
  Surface target(40, 40);
  fillPixels(target, [](int, int) { return 0u; });
  cairo_t* cr = cairo_create(target.s);
  cairo_rectangle(cr, 5, 5, 10, 10);
  cairo_rectangle(cr, 20, 22, 6, 4);
  cairo_clip(cr);
  const std::vector<Tri> corners = {{Point{0, 0}, Point{40, 0}, Point{0, 40}},
                                    {Point{40, 0}, Point{40, 40}, Point{0, 40}}};
  const std::vector<Tri> uv = {{Point{0, 0}, Point{8, 0}, Point{0, 8}},
                               {Point{8, 0}, Point{8, 8}, Point{0, 8}}};
  EXPECT_TRUE(rasterTexturedTriangles(cr, texture.s, corners, uv, RasterStyle{}));
  cairo_destroy(cr);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool in =
          (x >= 5 && x < 15 && y >= 5 && y < 15) || (x >= 20 && x < 26 && y >= 22 && y < 26);
      ASSERT_EQ(target.at(x, y), in ? 0xFF00FF00u : 0u) << x << "," << y;
    }
}

// What it cannot draw exactly as Cairo would goes back to the caller untouched.
TEST(TriangleRaster, LeavesToCairoWhatItCannotServe) {
  Surface texture(8, 8);
  fillPixels(texture, [](int, int) { return 0xFF00FF00u; });
  const std::vector<Tri> corners = {{Point{0, 0}, Point{30, 0}, Point{0, 30}}};
  const std::vector<Tri> uv = {{Point{0, 0}, Point{8, 0}, Point{0, 8}}};
  struct Refusal {
    const char* name;
    void (*setUp)(cairo_t*);
  };
  const Refusal refusals[] = {
      {"another operator", [](cairo_t* cr) { cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE); }},
      {"a round clip",
       [](cairo_t* cr) {
         cairo_arc(cr, 15, 15, 9, 0, 2 * M_PI);
         cairo_clip(cr);
       }},
      {"a clip off the pixel grid",
       [](cairo_t* cr) {
         cairo_rectangle(cr, 2.5, 2, 10, 10);
         cairo_clip(cr);
       }},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    Surface target(32, 32);
    fillPixels(target, [](int, int) { return 0u; });
    cairo_t* cr = cairo_create(target.s);
    r.setUp(cr);
    EXPECT_FALSE(rasterTexturedTriangles(cr, texture.s, corners, uv, RasterStyle{}));
    cairo_destroy(cr);
    EXPECT_EQ(target.at(3, 3), 0u);
  }
  // Not an image: a recording surface as the target.
  cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
  cairo_t* cr = cairo_create(recording);
  EXPECT_FALSE(rasterTexturedTriangles(cr, texture.s, corners, uv, RasterStyle{}));
  cairo_destroy(cr);
  cairo_surface_destroy(recording);
}

// Drawn in bands of rows on the worker threads, a mesh comes out exactly as on one thread:
// a folded mesh (a second grid laid mirrored over the first, and one triangle across every
// band) shows any band that draws its triangles out of order, and the overlapping clip
// rectangles any band that loses one.
TEST(TriangleRaster, DrawsTheSamePixelsInBands) {
  constexpr int kSize = 320;
  std::vector<uint32_t> texturePixels(40 * 36);
  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 40; ++x) texturePixels[y * 40 + x] = texel(x, y);
  RasterImage texture;
  texture.data = texturePixels.data();
  texture.stride = 40;
  texture.width = 40;
  texture.height = 36;

  std::vector<Tri> corners, uv;
  warpedGrid(15, 300, 40, 36, corners, uv);
  const size_t single = corners.size();
  for (size_t i = 0; i < single; ++i) {
    Tri mirrored = corners[i];
    for (Point& p : mirrored) p.x = 305 - p.x;
    corners.push_back(mirrored);
    uv.push_back(uv[i]);
  }
  corners.push_back({Point{-20, 3.5}, Point{330, 160.2}, Point{12.3, 318.7}});
  uv.push_back({Point{0, 0}, Point{40, 18}, Point{5, 36}});
  std::vector<RasterTriangle> triangles;
  for (size_t i = 0; i < corners.size(); ++i) {
    const Tri& c = corners[i];
    const Tri& t = uv[i];
    cairo_matrix_t toTexture, toUser;
    cairo_matrix_init(&toTexture, t[1].x - t[0].x, t[1].y - t[0].y, t[2].x - t[0].x,
                      t[2].y - t[0].y, t[0].x, t[0].y);
    cairo_matrix_init(&toUser, c[1].x - c[0].x, c[1].y - c[0].y, c[2].x - c[0].x, c[2].y - c[0].y,
                      c[0].x, c[0].y);
    ASSERT_EQ(cairo_matrix_invert(&toUser), CAIRO_STATUS_SUCCESS);
    cairo_matrix_t m;
    cairo_matrix_multiply(&m, &toUser, &toTexture);
    triangles.push_back({c[0], c[1], c[2], Matrix{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}});
  }

  struct Drawing {
    const char* name;
    bool smooth;
    double alpha;
    std::vector<IntRect> clip;
  };
  const std::vector<Drawing> drawings = {
      {"nearest", false, 1, {}},
      {"bilinear", true, 1, {}},
      {"bilinear at 60%", true, 0.6, {}},
      {"nearest, overlapping clips", false, 1, {{10, 7, 200, 150}, {50, 100, 260, 190}}},
      {"bilinear at 60%, overlapping clips", true, 0.6, {{10, 7, 200, 150}, {50, 100, 260, 190}}},
  };
  auto draw = [&](const Drawing& d, int bands) {
    std::vector<uint32_t> pixels(kSize * kSize);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) pixels[y * kSize + x] = background(x, y);
    RasterImage target;
    target.data = pixels.data();
    target.stride = kSize;
    target.width = kSize;
    target.height = kSize;
    RasterStyle style;
    style.smooth = d.smooth;
    style.alpha = d.alpha;
    rasterTexturedTriangles(target, texture, triangles, d.clip, style, bands);
    return pixels;
  };
  for (const Drawing& d : drawings) {
    SCOPED_TRACE(d.name);
    const std::vector<uint32_t> one = draw(d, 1);
    int changed = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) changed += one[y * kSize + x] != background(x, y);
    EXPECT_GT(changed, 20000);
    // 0: as many as the draw chooses; 500: more bands than rows, most of them empty.
    for (int bands : {0, 2, 3, 7, 16, 500}) {
      SCOPED_TRACE(bands);
      const std::vector<uint32_t> banded = draw(d, bands);
      int differing = 0;
      for (size_t i = 0; i < one.size(); ++i) differing += banded[i] != one[i];
      EXPECT_EQ(differing, 0);
    }
  }
}
