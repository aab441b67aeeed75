/*
 * Turns the display tree into a flat list of records, one per object that could be seen, and
 * derives from it which leaves are hidden and which pixels changed. A depth-first walk carries
 * transform, colour and clip down and hands touched rectangles back up, so a container's rectangle
 * is the union of its children's. Occlusion is then judged from the topmost leaf down, and damage
 * by matching serials against the previous frame's records. Two frame buffers alternate between
 * builds, so draws() and the other queries answer for the tree recorded by the latest build().
 */
#include "platform/render/FramePlan.h"

#include <algorithm>
#include <cmath>

#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/display/Shape.h"

namespace platform {

namespace {

// Covers kept while occlusion is judged; the largest win.
constexpr size_t kMaxCovers = 16;
// Coordinates beyond this are not judged pixel by pixel.
constexpr double kMaxCoordinate = 1 << 28;

// The finite test on the determinant also turns away NaN, which would pass the comparison with
// zero.
bool invertible(const Matrix& m) {
  const double det = m.a * m.d - m.b * m.c;
  return det != 0 && std::isfinite(det) && std::isfinite(m.tx) && std::isfinite(m.ty);
}

// Quarter turns count as aligned too: with a and d zero the axes swap, but a rectangle still maps
// to an upright rectangle.
bool axisAligned(const Matrix& m) {
  return (m.b == 0 && m.c == 0) || (m.a == 0 && m.d == 0);
}

ColorTransform opacity(double alpha) {
  ColorTransform ct;
  ct.alphaMultiplier = alpha;
  return ct;
}

// The same test as the drawing context's: whether anything drawn with `full` can be seen.
bool canBeSeen(const ColorTransform& full) {
  double alpha = 1;
  if (full.alphaOffset == 0 && full.alphaMultiplier >= 0 && full.alphaMultiplier <= 1)
    alpha = full.alphaMultiplier;
  // The highest alpha an opaque source pixel can reach. With a multiplier of 0.5 and an offset of
  // -128 it is 127.5 - 128 = -0.5, so nothing would show.
  const double maxAlpha = std::max(0.0, 255 * full.alphaMultiplier) + full.alphaOffset;
  return maxAlpha > 0 && alpha > 0;
}

// Only alpha matters here: a colour change leaves an opaque pixel opaque, so a tinted picture can
// still be a cover.
bool drawsOpaque(const ColorTransform& full) {
  return full.alphaMultiplier == 1 && full.alphaOffset == 0;
}

bool finite(const Rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
         std::isfinite(r.height);
}

// Clamps to the clip while still in double, so that the casts to int below cannot overflow on huge
// coordinates.
IntRect fromEdges(double l, double t, double r, double b, const IntRect& clip) {
  l = std::max(l, static_cast<double>(clip.x));
  t = std::max(t, static_cast<double>(clip.y));
  r = std::min(r, static_cast<double>(clip.right()));
  b = std::min(b, static_cast<double>(clip.bottom()));
  // Written as negated comparisons so that a NaN edge also yields the empty rectangle.
  if (!(r > l) || !(b > t)) return {};
  return {static_cast<int>(l), static_cast<int>(t), static_cast<int>(r - l),
          static_cast<int>(b - t)};
}

// The whole pixels `r` touches, grown by `pad`, within `clip`.
IntRect outward(const Rect& r, const IntRect& clip, int pad) {
  // Unknown extent counts as the whole clip: a rectangle that is too large only costs drawing, one
  // that is too small would leave stale pixels.
  if (!finite(r)) return clip;
  // With pad 1, a span from 10.2 to 15.2 becomes the pixels from 9 up to 17.
  return fromEdges(std::floor(r.x) - pad, std::floor(r.y) - pad, std::ceil(r.right()) + pad,
                   std::ceil(r.bottom()) + pad, clip);
}

IntRect unite(const IntRect& a, const IntRect& b) {
  // Empty rectangles are skipped, as their zero origin would otherwise stretch the union to the
  // target's corner.
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  const int l = std::min(a.x, b.x), t = std::min(a.y, b.y);
  return {l, t, std::max(a.right(), b.right()) - l, std::max(a.bottom(), b.bottom()) - t};
}

bool inside(const IntRect& inner, const IntRect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() &&
         inner.bottom() <= outer.bottom();
}

// Right and bottom edges are exclusive, so rectangles that merely touch do not meet.
bool meets(const IntRect& a, const IntRect& b) {
  return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

// The pixels an opaque picture of w x h replaces when drawn through `m` (a positive scale):
// the renderer rounds its edges to the nearest whole pixel; of two possible roundings the
// narrower is taken.
IntRect pictureCover(const Matrix& m, int w, int h, const IntRect& clip) {
  if (m.b != 0 || m.c != 0 || !(m.a > 0) || !(m.d > 0)) return {};
  const double x0 = m.tx, y0 = m.ty, x1 = m.tx + w * m.a, y1 = m.ty + h * m.d;
  if (!(std::fabs(x0) < kMaxCoordinate && std::fabs(y0) < kMaxCoordinate &&
        std::fabs(x1) < kMaxCoordinate && std::fabs(y1) < kMaxCoordinate))
    return {};
  constexpr double eps = 1e-7;
  // An edge on a half pixel may round either way, so both edges move inward: a picture from 10.5
  // to 20.5 covers 11 up to 20. A cover must err small, or it would hide something still visible
  // at its rim.
  return fromEdges(std::floor(x0 + 0.5 + eps), std::floor(y0 + 0.5 + eps),
                   std::ceil(x1 - 0.5 - eps), std::ceil(y1 - 0.5 - eps), clip);
}

// The pixels wholly inside a rectangle filled through `m` (a scale of either sign).
IntRect rectCover(const Matrix& m, const Rect& r, const IntRect& clip) {
  if (m.b != 0 || m.c != 0) return {};
  const Rect d = m.transformRect(r);
  if (!finite(d) || std::fabs(d.x) > kMaxCoordinate || std::fabs(d.y) > kMaxCoordinate ||
      std::fabs(d.right()) > kMaxCoordinate || std::fabs(d.bottom()) > kMaxCoordinate)
    return {};
  // Partly filled edge pixels still blend with what lies below, so they are left out: a span from
  // 10.2 to 20.8 covers 11 up to 20.
  return fromEdges(std::ceil(d.x), std::ceil(d.y), std::floor(d.right()), std::floor(d.bottom()),
                   clip);
}

}  // namespace

void FramePlan::forget() {
  _havePrevious = false;
}

void FramePlan::build(const DisplayObject& root, int width, int height) {
  // The frame recorded last becomes the one to compare with, and the older one is cleared for
  // reuse.
  _current ^= 1;
  _frames[_current].clear();
  _target = {0, 0, std::max(0, width), std::max(0, height)};
  _leavesDrawn = 0;
  visit(root, 0, Matrix{}, ColorTransform{}, _target, true);
  findOcclusion();
  _damage.clear();
  if (_havePrevious) findDamage();
  _havePrevious = true;
}

IntRect FramePlan::visit(const DisplayObject& obj, uint64_t parent, const Matrix& outer,
                         const ColorTransform& outerColor, const IntRect& clip, bool clipExact) {
  // An object turned away here or below gets no record, nor do its children; if they had records
  // last frame, findDamage() treats them as gone.
  if (!obj.visible() || !(obj.alpha() > 0)) return {};
  const Matrix local = obj.transform();
  if (!invertible(local)) return {};
  const Matrix m = local.then(outer);
  const ColorTransform full = obj.colorTransform().then(opacity(obj.alpha())).then(outerColor);
  IntRect c = clip;
  bool exact = clipExact;
  if (const auto& cr = obj.clipRect()) {
    if (cr->isEmpty()) return {};
    if (axisAligned(m)) {
      // As the drawing context clips: corners rounded to the nearest pixel.
      const Point p0 = m.transformPoint({cr->x, cr->y});
      const Point p1 = m.transformPoint({cr->right(), cr->bottom()});
      const double l = std::round(std::min(p0.x, p1.x)), t = std::round(std::min(p0.y, p1.y));
      const double r = std::round(std::max(p0.x, p1.x)), b = std::round(std::max(p0.y, p1.y));
      // A thin clip can round away entirely: edges at 10.6 and 11.4 both become 11, and nothing
      // under it is drawn.
      if (!(r > l) || !(b > t)) return {};
      c = std::isfinite(l) && std::isfinite(t) && std::isfinite(r) && std::isfinite(b)
              ? fromEdges(l, t, r, b, c)
              : c;
    } else {
      // For a turned clip only the bounding box is kept. That is enough to bound what is touched
      // but not to prove what is filled, so no leaf beneath may act as a cover.
      c = outward(m.transformRect(*cr), c, 1);
      exact = false;
    }
    if (c.isEmpty()) return {};
  }
  if (!canBeSeen(full)) return {};

  Frame& f = _frames[_current];
  // The slot is taken before the children are visited, which puts containers ahead of their
  // contents in drawing order.
  const uint32_t at = static_cast<uint32_t>(f.records.size());
  f.records.emplace_back();
  f.index[obj.serial()] = at;
  Record rec;
  rec.serial = obj.serial();
  rec.parent = parent;

  if (const auto* container = dynamic_cast<const Container*>(&obj)) {
    rec.firstLeaf = static_cast<uint32_t>(f.leaves.size());
    const Frame& old = _frames[_current ^ 1];
    uint32_t lastOld = 0;
    bool first = true, reordered = false;
    IntRect u;
    for (const DisplayObjectPtr& child : container->children()) {
      u = unite(u, visit(*child, rec.serial, m, full, c, exact));
      if (!_havePrevious || reordered) continue;
      // Children that were here before must keep their order among themselves.
      auto it = old.index.find(child->serial());
      if (it == old.index.end() || old.records[it->second].parent != rec.serial) continue;
      // Old record positions rise in drawing order, so a drop means a swap: children once at 3, 5
      // and 8 that now come as 3, 8, 5 are caught at the last one. Children that are new or came
      // from another parent are passed over.
      if (!first && it->second < lastOld) reordered = true;
      lastOld = it->second;
      first = false;
    }
    rec.endLeaf = static_cast<uint32_t>(f.leaves.size());
    rec.rect = u;
    // Marks the container for findDamage() through a flag no leaf uses.
    rec.clipExact = !reordered;
  } else {
    rec.leaf = true;
    rec.matrix = m;
    rec.color = full;
    rec.clip = c;
    rec.clipExact = exact;
    rec.version = obj.version();
    rec.stamp = obj.lookStamp();
    // Vector drawings: antialiased edges and hairlines reach past the outlines; a turned or
    // mirrored picture is drawn with its translation rounded, up to half a pixel away.
    const auto* picture = dynamic_cast<const Picture*>(&obj);
    const bool turned = picture && (m.b != 0 || m.c != 0 || !(m.a > 0) || !(m.d > 0));
    const int pad = dynamic_cast<const Shape*>(&obj) || turned ? 1 : 0;
    rec.rect = outward(m.transformRect(obj.paintBounds()), c, pad);
    if (picture && picture->buffer()) rec.surface = picture->buffer()->surface();
    // A cover must replace every pixel it claims, so an inexact clip or any translucency rules it
    // out.
    if (exact && drawsOpaque(full)) {
      if (const auto* pic = picture) {
        const PixelBufferPtr& b = pic->buffer();
        if (b && !b->transparent() && b->width() > 0 && b->height() > 0)
          rec.cover = pictureCover(m, b->width(), b->height(), c);
      } else if (const auto* shape = dynamic_cast<const Shape*>(&obj)) {
        if (const std::optional<Rect> r = shape->graphics().opaqueRect())
          rec.cover = rectCover(m, *r, c);
      }
    }
    f.leaves.push_back(at);
  }
  const IntRect rect = rec.rect;
  // Stored by position, since visiting children may have grown the vector and moved its records.
  f.records[at] = rec;
  return rect;
}

void FramePlan::findOcclusion() {
  Frame& f = _frames[_current];
  _covers.clear();
  // Runs from the topmost leaf down, so the covers gathered so far all lie above the leaf being
  // judged. Each leaf is judged before its own cover is added, or it would hide itself. One cover
  // must contain the whole rectangle; two that only do so together do not count.
  for (size_t i = f.leaves.size(); i-- > 0;) {
    Record& r = f.records[f.leaves[i]];
    r.occluded =
        r.rect.isEmpty() || std::any_of(_covers.begin(), _covers.end(),
                                        [&](const IntRect& c) { return inside(r.rect, c); });
    if (r.cover.isEmpty()) continue;
    if (std::any_of(_covers.begin(), _covers.end(),
                    [&](const IntRect& c) { return inside(r.cover, c); }))
      continue;
    if (_covers.size() < kMaxCovers) {
      _covers.push_back(r.cover);
      continue;
    }
    auto area = [](const IntRect& c) { return static_cast<int64_t>(c.width) * c.height; };
    auto smallest =
        std::min_element(_covers.begin(), _covers.end(),
                         [&](const IntRect& a, const IntRect& b) { return area(a) < area(b); });
    // Dropping a smaller cover only misses some occlusion; it can't mark a visible leaf as hidden.
    if (area(*smallest) < area(r.cover)) *smallest = r.cover;
  }
  // A container is left out when every leaf under it is.
  std::vector<uint32_t>& open = _openCounts;
  // Running totals let each container be judged by one comparison. If only the second of three
  // leaves is open, the totals are 0, 0, 1, 1; a container holding just the third compares 1 with
  // 1 and is left out. One without leaves is left out as well.
  open.assign(f.leaves.size() + 1, 0);
  for (size_t i = 0; i < f.leaves.size(); ++i)
    open[i + 1] = open[i] + (f.records[f.leaves[i]].occluded ? 0 : 1);
  for (Record& r : f.records)
    if (!r.leaf) r.occluded = open[r.endLeaf] == open[r.firstLeaf];
  _shownPictures.clear();
  for (const uint32_t i : f.leaves) {
    const Record& r = f.records[i];
    if (r.surface && !r.occluded) _shownPictures.push_back(r.surface);
  }
  // Sorting brings duplicates together for unique(), and gives the order that the binary search in
  // PictureCache::keepOnly() relies on.
  std::sort(_shownPictures.begin(), _shownPictures.end());
  _shownPictures.erase(std::unique(_shownPictures.begin(), _shownPictures.end()),
                       _shownPictures.end());
}

void FramePlan::addDamage(const IntRect& r) {
  if (!r.isEmpty()) _damage.push_back(r);
}

void FramePlan::findDamage() {
  const Frame& cur = _frames[_current];
  const Frame& old = _frames[_current ^ 1];
  for (const Record& r : cur.records) {
    auto it = old.index.find(r.serial);
    if (it == old.index.end()) {
      // A new container adds nothing itself: its leaves are either new too or have changed parent,
      // and damage their own rectangles.
      if (r.leaf) addDamage(r.rect);
      continue;
    }
    const Record& o = old.records[it->second];
    bool same = o.parent == r.parent && o.leaf == r.leaf;
    if (same && r.leaf) {
      // Moving or fading a container shows up here, as its leaves carry the accumulated matrix and
      // colour. Occlusion is not consulted, so a hidden leaf that changes still adds damage.
      same = o.rect == r.rect && o.version == r.version && o.stamp == r.stamp &&
             o.matrix == r.matrix && o.color == r.color && o.clip == r.clip &&
             o.clipExact == r.clipExact;
    } else if (same) {
      same = r.clipExact;  // the children kept their order
    }
    if (!same) {
      // The old rectangle uncovers what lay beneath, the new one shows the object in its present
      // state; either may be empty.
      addDamage(o.rect);
      addDamage(r.rect);
    }
  }
  for (const Record& o : old.records)
    if (o.leaf && !cur.index.count(o.serial)) addDamage(o.rect);
}

// The pointer leads into the frame's vector and holds only until that frame is rebuilt.
const FramePlan::Record* FramePlan::lookup(const Frame& f, const DisplayObject& obj) const {
  auto it = f.index.find(obj.serial());
  return it == f.index.end() ? nullptr : &f.records[it->second];
}

// Not a pure query: each call that lets a leaf through marks it and raises the count, so asking
// twice counts it twice.
bool FramePlan::draws(const DisplayObject& obj, const std::vector<IntRect>& clip) {
  Frame& f = _frames[_current];
  auto it = f.index.find(obj.serial());
  if (it == f.index.end()) return true;
  Record& r = f.records[it->second];
  if (r.occluded) return false;
  // A container's rectangle spans its children's, so when it meets no clip rectangle none of them
  // does. An empty clip list refuses every recorded object.
  if (std::none_of(clip.begin(), clip.end(), [&](const IntRect& c) { return meets(r.rect, c); }))
    return false;
  if (r.leaf) {
    r.drawn = true;
    ++_leavesDrawn;
  }
  return true;
}

// build() starts with fresh marks, so this is false until draws() has let the leaf through, and
// stays false for containers.
bool FramePlan::drewLastFrame(const DisplayObject& obj) const {
  const Record* r = lookup(_frames[_current], obj);
  return r && r->drawn;
}

bool FramePlan::occluded(const DisplayObject& obj) const {
  const Record* r = lookup(_frames[_current], obj);
  return r && r->occluded;
}

}  // namespace platform
