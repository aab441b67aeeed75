#include "platform/render/TriangleRaster.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

// An edge with its upper end first; the same two points give the same edge, whichever
// triangle names them, so shared edges cut every row at bit-identical places.
struct Edge {
  Point top, bottom;
  double slope;  // x per y; only read for rows the edge spans, so never of a level edge
};

Edge makeEdge(Point p, Point q) {
  if (!(p.y < q.y || (p.y == q.y && p.x < q.x))) std::swap(p, q);
  return {p, q, (q.x - p.x) / (q.y - p.y)};
}

inline double xAt(const Edge& e, double y) {
  return e.top.x + (y - e.top.y) * e.slope;
}

// ceil() of a coordinate already clamped to a few pixels beyond the target.
inline int ceilInt(double v) {
  const int i = static_cast<int>(v);
  return i + (v > i);
}

// floor() for the texture coordinates, which stay within a few pixels of the texture.
inline int floorInt(double v) {
  const int i = static_cast<int>(v);
  return i - (v < i);
}

inline int wrap(int i, int n) {
  const int m = i % n;
  return m < 0 ? m + n : m;
}

// p (1 - w/256) + q w/256 on all four premultiplied channels, two at a time.
inline uint32_t lerp(uint32_t p, uint32_t q, uint32_t w) {
  const uint32_t iw = 256 - w;
  const uint32_t rb = (((p & 0xFF00FFu) * iw + (q & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
  const uint32_t ag = (((p >> 8) & 0xFF00FFu) * iw + ((q >> 8) & 0xFF00FFu) * w) & 0xFF00FF00u;
  return rb | ag;
}

// Every channel times a / 256.
inline uint32_t scale256(uint32_t p, uint32_t a) {
  const uint32_t rb = (((p & 0xFF00FFu) * a) >> 8) & 0xFF00FFu;
  const uint32_t ag = (((p >> 8) & 0xFF00FFu) * a) & 0xFF00FF00u;
  return rb | ag;
}

// Every channel times a / 255, rounded.
inline uint32_t scale255(uint32_t p, uint32_t a) {
  uint32_t rb = (p & 0xFF00FFu) * a + 0x800080u;
  rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  uint32_t ag = ((p >> 8) & 0xFF00FFu) * a + 0x800080u;
  ag = (ag + ((ag >> 8) & 0xFF00FFu)) & 0xFF00FF00u;
  return rb | ag;
}

inline void over(uint32_t* d, uint32_t s) {
  const uint32_t sa = s >> 24;
  if (sa == 0) return;
  if (sa == 255) {
    *d = s;
    return;
  }
  *d = s + scale255(*d, 255 - sa);
}

struct Sampler {
  const RasterImage& tex;
  bool repeat;
  uint32_t alphaOr;  // RGB24 textures: every texel opaque

  uint32_t texel(int x, int y) const {
    if (repeat) {
      x = wrap(x, tex.width);
      y = wrap(y, tex.height);
    } else {
      x = std::clamp(x, 0, tex.width - 1);
      y = std::clamp(y, 0, tex.height - 1);
    }
    return tex.data[static_cast<size_t>(y) * tex.stride + x] | alphaOr;
  }
  uint32_t nearest(double u, double v) const { return texel(floorInt(u), floorInt(v)); }
  uint32_t bilinear(double u, double v) const {
    const double uu = u - 0.5, vv = v - 0.5;
    const int x0 = floorInt(uu), y0 = floorInt(vv);
    const auto fx = static_cast<uint32_t>((uu - x0) * 256),
               fy = static_cast<uint32_t>((vv - y0) * 256);
    const uint32_t p00 = texel(x0, y0), p10 = texel(x0 + 1, y0);
    const uint32_t p01 = texel(x0, y0 + 1), p11 = texel(x0 + 1, y0 + 1);
    if ((p00 | p10 | p01 | p11) == 0) return 0;
    return lerp(lerp(p00, p01, fy), lerp(p10, p11, fy), fx);
  }
};

// Whether every sample of a span of `n` pixels starting at texture point (u, v), stepping
// (m.a, m.b), reads only texels inside the texture (both neighbours when smooth): the span's
// texture points lie on a segment, so its two ends tell.
template <bool kSmooth>
inline bool insideSpan(const RasterImage& tex, double u, double v, const Matrix& m, int n) {
  const double off = kSmooth ? 0.5 : 0;
  const double maxX = kSmooth ? tex.width - 1 : tex.width;
  const double maxY = kSmooth ? tex.height - 1 : tex.height;
  const double u1 = u + m.a * (n - 1), v1 = v + m.b * (n - 1);
  // A margin of a hundredth of a texel keeps the fixed-point steps below inside too.
  constexpr double kMargin = 1.0 / 128;
  auto in = [&](double a, double hi) { return a - off >= kMargin && a - off < hi - kMargin; };
  return in(u, maxX) && in(u1, maxX) && in(v, maxY) && in(v1, maxY);
}

// A span whose samples all lie inside the texture, in 16.16 fixed point without any bounds
// checks: the bulk of every mesh.
template <bool kSmooth, bool kFade>
[[gnu::noinline]] void interiorSpan(uint32_t* d, const Sampler& sampler, double u, double v,
                                    const Matrix& m, int n, uint32_t alpha256) {
  constexpr double kOne = 65536;
  const double off = kSmooth ? 0.5 : 0;
  // Rounded: the starts are positive, the steps a few texels at most either way.
  int64_t fu = static_cast<int64_t>((u - off) * kOne + 0.5);
  int64_t fv = static_cast<int64_t>((v - off) * kOne + 0.5);
  const auto roundFixed = [](double x) { return static_cast<int64_t>(x < 0 ? x - 0.5 : x + 0.5); };
  const int64_t du = roundFixed(m.a * kOne), dv = roundFixed(m.b * kOne);
  const uint32_t* tex = sampler.tex.data;
  const size_t stride = static_cast<size_t>(sampler.tex.stride);
  const uint32_t alphaOr = sampler.alphaOr;
  for (int i = 0; i < n; ++i, ++d, fu += du, fv += dv) {
    const auto x0 = static_cast<size_t>(fu >> 16), y0 = static_cast<size_t>(fv >> 16);
    const uint32_t* t = tex + y0 * stride + x0;
    uint32_t s;
    if constexpr (kSmooth) {
      const auto fx = static_cast<uint32_t>((fu >> 8) & 0xFF);
      const auto fy = static_cast<uint32_t>((fv >> 8) & 0xFF);
#if defined(__SSE2__)
      // Both texel pairs at once, eight 16-bit channels each; the same sums as lerp().
      const __m128i orA = _mm_set1_epi32(static_cast<int>(alphaOr));
      const __m128i top = _mm_or_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t)), orA);
      const __m128i bottom =
          _mm_or_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + stride)), orA);
      const __m128i zero = _mm_setzero_si128();
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(top, bottom), zero)) == 0xFFFF) continue;
      const __m128i wy = _mm_set1_epi16(static_cast<short>(fy));
      const __m128i iwy = _mm_set1_epi16(static_cast<short>(256 - fy));
      const __m128i col =
          _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(top, zero), iwy),
                                       _mm_mullo_epi16(_mm_unpacklo_epi8(bottom, zero), wy)),
                         8);
      const __m128i wx = _mm_set_epi16(short(fx), short(fx), short(fx), short(fx), short(256 - fx),
                                       short(256 - fx), short(256 - fx), short(256 - fx));
      const __m128i weighted = _mm_mullo_epi16(col, wx);
      const __m128i sum = _mm_srli_epi16(_mm_add_epi16(weighted, _mm_srli_si128(weighted, 8)), 8);
      s = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
#else
      const uint32_t p00 = t[0] | alphaOr, p10 = t[1] | alphaOr;
      const uint32_t p01 = t[stride] | alphaOr, p11 = t[stride + 1] | alphaOr;
      if ((p00 | p10 | p01 | p11) == 0) continue;
      s = lerp(lerp(p00, p01, fy), lerp(p10, p11, fy), fx);
#endif
    } else {
      s = t[0] | alphaOr;
    }
    if constexpr (kFade) s = scale256(s, alpha256);
    over(d, s);
  }
}

template <bool kSmooth, bool kFade>
void rasterOne(const RasterImage& target, const Sampler& sampler, const RasterTriangle& t,
               const IntRect& clip, uint32_t alpha256) {
  Point v[3] = {t.a, t.b, t.c};
  std::sort(v, v + 3, [](Point p, Point q) { return p.y < q.y || (p.y == q.y && p.x < q.x); });
  const Edge longEdge = makeEdge(v[0], v[2]);
  const Edge upper = makeEdge(v[0], v[1]);
  const Edge lower = makeEdge(v[1], v[2]);
  // Rows whose centres lie in [top, bottom).
  const double lowY = clip.y - 1, highY = clip.bottom() + 1;
  const int yFirst = std::max(clip.y, ceilInt(std::clamp(v[0].y - 0.5, lowY, highY)));
  const int yEnd = std::min(clip.bottom(), ceilInt(std::clamp(v[2].y - 0.5, lowY, highY)));
  const double lowX = clip.x - 1, highX = clip.right() + 1;
  const Matrix& m = t.targetToTexture;
  for (int y = yFirst; y < yEnd; ++y) {
    const double yc = y + 0.5;
    const double x1 = xAt(longEdge, yc);
    const double x2 = yc < v[1].y ? xAt(upper, yc) : xAt(lower, yc);
    const double xl = std::min(x1, x2), xr = std::max(x1, x2);
    // Columns whose centres lie in [left, right).
    const int xFirst = std::max(clip.x, ceilInt(std::clamp(xl - 0.5, lowX, highX)));
    const int xEnd = std::min(clip.right(), ceilInt(std::clamp(xr - 0.5, lowX, highX)));
    if (xFirst >= xEnd) continue;
    const double xc = xFirst + 0.5;
    double u = m.a * xc + m.c * yc + m.tx, w = m.b * xc + m.d * yc + m.ty;
    uint32_t* d = target.data + static_cast<size_t>(y) * target.stride + xFirst;
    const int n = xEnd - xFirst;
    if (insideSpan<kSmooth>(sampler.tex, u, w, m, n)) {
      interiorSpan<kSmooth, kFade>(d, sampler, u, w, m, n, alpha256);
      continue;
    }
    for (int x = xFirst; x < xEnd; ++x, ++d, u += m.a, w += m.b) {
      uint32_t s = kSmooth ? sampler.bilinear(u, w) : sampler.nearest(u, w);
      if constexpr (kFade) s = scale256(s, alpha256);
      over(d, s);
    }
  }
}

// A few threads that draw bands of one target alongside the calling thread. One draw holds
// them at a time; another caller meanwhile draws its bands alone, which gives the same pixels.
class BandWorkers {
 public:
  static BandWorkers& shared() {
    static BandWorkers workers;
    return workers;
  }

  // Threads a draw can use, the caller's included.
  int threads() const { return static_cast<int>(_threads.size()) + 1; }

  // Runs band(0) .. band(count - 1), each once, on the workers and the caller; returns when
  // all have finished. False, having run none, when another draw holds the workers.
  bool run(int count, const std::function<void(int)>& band) {
    std::unique_lock held(_held, std::try_to_lock);
    if (!held.owns_lock()) return false;
    std::unique_lock lock(_mutex);
    _band = &band;
    _count = count;
    _next = 0;
    _unfinished = count;
    ++_generation;
    _wake.notify_all();
    drawBands(lock);
    _finished.wait(lock, [this] { return _unfinished == 0; });
    _band = nullptr;
    return true;
  }

  ~BandWorkers() {
    {
      std::lock_guard lock(_mutex);
      _stopping = true;
    }
    _wake.notify_all();
    for (std::thread& t : _threads) t.join();
  }

  BandWorkers(const BandWorkers&) = delete;
  BandWorkers& operator=(const BandWorkers&) = delete;

 private:
  BandWorkers() {
    // Beyond four bands the per-band set-up of every triangle eats what a thread brings.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned count = std::min(cores - 1, 3u);
    for (unsigned i = 0; i < count; ++i) _threads.emplace_back([this] { work(); });
  }

  // Takes bands not yet begun until none is left; `lock` holds _mutex except while drawing.
  void drawBands(std::unique_lock<std::mutex>& lock) {
    while (_next < _count) {
      const int band = _next++;
      const std::function<void(int)>& draw = *_band;
      lock.unlock();
      draw(band);
      lock.lock();
      if (--_unfinished == 0) _finished.notify_all();
    }
  }

  void work() {
    uint64_t seen = 0;
    std::unique_lock lock(_mutex);
    for (;;) {
      _wake.wait(lock, [&] { return _stopping || _generation != seen; });
      if (_stopping) return;
      seen = _generation;
      drawBands(lock);
    }
  }

  std::mutex _held;  // owned by the draw running on the workers
  std::mutex _mutex;
  std::condition_variable _wake, _finished;
  const std::function<void(int)>* _band = nullptr;
  int _count = 0, _next = 0, _unfinished = 0;
  uint64_t _generation = 0;
  bool _stopping = false;
  std::vector<std::thread> _threads;
};

// Below this many pixels of triangles, waking the workers costs more than they save.
constexpr double kPixelsWorthBands = 64 * 1024;

void drawAll(const RasterImage& target, const Sampler& sampler,
             const std::vector<RasterTriangle>& triangles, const std::vector<IntRect>& rects,
             const RasterStyle& style, uint32_t alpha256) {
  const bool fade = alpha256 < 256;
  for (const IntRect& c : rects)
    for (const RasterTriangle& t : triangles) {
      if (style.smooth)
        fade ? rasterOne<true, true>(target, sampler, t, c, alpha256)
             : rasterOne<true, false>(target, sampler, t, c, alpha256);
      else
        fade ? rasterOne<false, true>(target, sampler, t, c, alpha256)
             : rasterOne<false, false>(target, sampler, t, c, alpha256);
    }
}

}  // namespace

void rasterTexturedTriangles(const RasterImage& target, const RasterImage& texture,
                             const std::vector<RasterTriangle>& triangles,
                             const std::vector<IntRect>& clip, const RasterStyle& style,
                             int bands) {
  if (!target.data || !texture.data || texture.width <= 0 || texture.height <= 0) return;
  const auto alpha256 = static_cast<uint32_t>(std::lround(std::clamp(style.alpha, 0.0, 1.0) * 256));
  if (alpha256 == 0) return;
  const Sampler sampler{texture, style.repeat, texture.opaque ? 0xFF000000u : 0u};
  const IntRect whole{0, 0, target.width, target.height};
  std::vector<IntRect> rects;
  if (clip.empty()) rects.push_back(whole);
  for (const IntRect& r : clip)
    if (const IntRect c = r.intersected(whole); !c.isEmpty()) rects.push_back(c);
  if (rects.empty() || triangles.empty()) return;

  // The rows the triangles can touch, and their area, to cut bands of like work.
  double top = target.height, bottom = 0, area = 0;
  for (const RasterTriangle& t : triangles) {
    top = std::min({top, t.a.y, t.b.y, t.c.y});
    bottom = std::max({bottom, t.a.y, t.b.y, t.c.y});
    area += std::abs((t.b.x - t.a.x) * (t.c.y - t.a.y) - (t.c.x - t.a.x) * (t.b.y - t.a.y)) / 2;
  }
  BandWorkers* workers = nullptr;
  if (bands <= 0) {
    // NaN areas and corners fail every comparison and stay on one thread.
    const bool worth = area >= kPixelsWorthBands && bottom - top >= 16;
    if (worth) workers = &BandWorkers::shared();
    bands = workers ? 2 * workers->threads() - 1 : 1;
  } else if (bands > 1) {
    workers = &BandWorkers::shared();
  }
  if (bands <= 1) {
    drawAll(target, sampler, triangles, rects, style, alpha256);
    return;
  }

  // Each band is a run of whole rows, drawing every clip rectangle and every triangle in the
  // original order within it: each pixel sees the same draws in the same order as on one
  // thread, so overlapping triangles (a folded mesh) come out identical. The cuts spread over
  // the triangles' rows; the first and last band reach the target's edges.
  const int lo = std::clamp(static_cast<int>(std::floor(std::max(top, 0.0))), 0, target.height);
  const int hi = std::clamp(static_cast<int>(std::ceil(std::min(bottom, double(target.height)))),
                            lo, target.height);
  auto cut = [&](int k) {
    if (k == 0) return 0;
    if (k == bands) return target.height;
    return lo + static_cast<int>(static_cast<int64_t>(hi - lo) * k / bands);
  };
  const std::function<void(int)> band = [&](int k) {
    const IntRect rows{0, cut(k), target.width, cut(k + 1) - cut(k)};
    if (rows.isEmpty()) return;
    std::vector<IntRect> inBand;
    for (const IntRect& c : rects)
      if (const IntRect r = c.intersected(rows); !r.isEmpty()) inBand.push_back(r);
    drawAll(target, sampler, triangles, inBand, style, alpha256);
  };
  if (workers && workers->run(bands, band)) return;
  for (int k = 0; k < bands; ++k) band(k);
}

namespace {

bool imageOf(cairo_surface_t* s, RasterImage& out) {
  if (!s || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  const cairo_format_t f = cairo_image_surface_get_format(s);
  if (f != CAIRO_FORMAT_ARGB32 && f != CAIRO_FORMAT_RGB24) return false;
  cairo_surface_flush(s);
  out.data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
  out.stride = cairo_image_surface_get_stride(s) / 4;
  out.width = cairo_image_surface_get_width(s);
  out.height = cairo_image_surface_get_height(s);
  out.opaque = f == CAIRO_FORMAT_RGB24;
  return out.data != nullptr;
}

// The affine map taking triangle (a, b, c) onto (ta, tb, tc); false when either is flat.
bool mapping(Point a, Point b, Point c, Point ta, Point tb, Point tc, Matrix& m) {
  const double a11 = b.x - a.x, a12 = c.x - a.x, a21 = b.y - a.y, a22 = c.y - a.y;
  const double det = a11 * a22 - a12 * a21;
  if (det == 0 || !std::isfinite(det)) return false;
  const double b11 = tb.x - ta.x, b12 = tc.x - ta.x, b21 = tb.y - ta.y, b22 = tc.y - ta.y;
  const double i11 = a22 / det, i12 = -a12 / det, i21 = -a21 / det, i22 = a11 / det;
  m.a = b11 * i11 + b12 * i21;
  m.c = b11 * i12 + b12 * i22;
  m.b = b21 * i11 + b22 * i21;
  m.d = b21 * i12 + b22 * i22;
  m.tx = ta.x - (m.a * a.x + m.c * a.y);
  m.ty = ta.y - (m.b * a.x + m.d * a.y);
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d);
}

}  // namespace

bool rasterTexturedTriangles(cairo_t* cr, cairo_surface_t* texture,
                             const std::vector<std::array<Point, 3>>& corners,
                             const std::vector<std::array<Point, 3>>& uv,
                             const RasterStyle& style) {
  if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER || corners.size() != uv.size()) return false;
  cairo_surface_t* target = cairo_get_group_target(cr);
  RasterImage dst, tex;
  if (!imageOf(target, dst) || !imageOf(texture, tex)) return false;
  double ox = 0, oy = 0;
  cairo_surface_get_device_offset(target, &ox, &oy);

  // The clip in target pixels; only whole-pixel rectangles are drawn here exactly as Cairo
  // would, anything else goes back to Cairo.
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
  cairo_restore(cr);
  std::vector<IntRect> clip;
  bool exact = list->status == CAIRO_STATUS_SUCCESS;
  for (int i = 0; exact && i < list->num_rectangles; ++i) {
    const cairo_rectangle_t& r = list->rectangles[i];
    const double x = r.x + ox, y = r.y + oy;
    exact = x == std::floor(x) && y == std::floor(y) && r.width == std::floor(r.width) &&
            r.height == std::floor(r.height);
    clip.push_back({static_cast<int>(x), static_cast<int>(y), static_cast<int>(r.width),
                    static_cast<int>(r.height)});
  }
  const bool clippedAway = exact && list->num_rectangles == 0;
  cairo_rectangle_list_destroy(list);
  if (!exact) return false;
  if (clippedAway) return true;

  std::vector<RasterTriangle> tris;
  tris.reserve(corners.size());
  for (size_t i = 0; i < corners.size(); ++i) {
    Point p[3];
    for (int k = 0; k < 3; ++k) {
      double x = corners[i][k].x, y = corners[i][k].y;
      cairo_user_to_device(cr, &x, &y);
      p[k] = {x + ox, y + oy};
    }
    RasterTriangle t{p[0], p[1], p[2], {}};
    if (!mapping(p[0], p[1], p[2], uv[i][0], uv[i][1], uv[i][2], t.targetToTexture)) continue;
    tris.push_back(t);
  }
  rasterTexturedTriangles(dst, tex, tris, clip, style);
  cairo_surface_mark_dirty(target);
  return true;
}

}  // namespace platform
