#include "platform/render/PictureCache.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>

#include "platform/display/PixelBuffer.h"

namespace platform {

namespace {

constexpr size_t kMaxEntries = 4096;  // requested-once sizes count too; they hold no pixels

// Each buffer surface the cache sees gets a token that lives exactly as long as the surface.
// Its control block outlives it while any entry still points at it, so a new surface at a
// recycled address always gets a token at another address.
const cairo_user_data_key_t kLifeKey{};

std::shared_ptr<int> lifeToken(cairo_surface_t* surface) {
  auto* token = static_cast<std::shared_ptr<int>*>(cairo_surface_get_user_data(surface, &kLifeKey));
  if (!token) {
    token = new std::shared_ptr<int>(std::make_shared<int>(0));
    const cairo_status_t st = cairo_surface_set_user_data(
        surface, &kLifeKey, token, [](void* p) { delete static_cast<std::shared_ptr<int>*>(p); });
    if (st != CAIRO_STATUS_SUCCESS) {
      std::shared_ptr<int> orphan = *token;
      delete token;
      return orphan;  // nothing will match it again: the copy is rebuilt every time
    }
  }
  return *token;
}

// A 256-entry table of c * m + o, rounded and clamped, for unpremultiplied channel values.
using ChannelTable = std::array<uint8_t, 256>;
ChannelTable channelTable(double m, double o) {
  ChannelTable t{};
  for (int v = 0; v < 256; ++v)
    t[static_cast<size_t>(v)] = static_cast<uint8_t>(std::clamp(std::round(v * m + o), 0.0, 255.0));
  return t;
}

// Applies `ct` to premultiplied ARGB32 pixels: unpremultiply, transform, premultiply. The
// same rounding as ColorTransform::apply and the buffer's pixel access, so that drawn
// pixels agree with pixel reads.
void applyColorTransform(const uint32_t* src, int srcRow, uint32_t* dst, int dstRow, int width,
                         int height, const ColorTransform& ct) {
  const ChannelTable ta = channelTable(ct.alphaMultiplier, ct.alphaOffset);
  const ChannelTable tr = channelTable(ct.redMultiplier, ct.redOffset);
  const ChannelTable tg = channelTable(ct.greenMultiplier, ct.greenOffset);
  const ChannelTable tb = channelTable(ct.blueMultiplier, ct.blueOffset);
  auto one = [&](uint32_t p) -> uint32_t {
    const uint32_t u = unpremultiply(p);
    return premultiply((uint32_t{ta[u >> 24]} << 24) | (uint32_t{tr[(u >> 16) & 0xFF]} << 16) |
                       (uint32_t{tg[(u >> 8) & 0xFF]} << 8) | tb[u & 0xFF]);
  };
  for (int y = 0; y < height; ++y) {
    const uint32_t* s = src + static_cast<size_t>(y) * srcRow;
    uint32_t* d = dst + static_cast<size_t>(y) * dstRow;
    // Pictures have long runs of one colour (backgrounds, transparent margins).
    uint32_t lastIn = ~s[0], lastOut = 0;
    for (int x = 0; x < width; ++x) {
      if (s[x] != lastIn) {
        lastIn = s[x];
        lastOut = one(lastIn);
      }
      d[x] = lastOut;
    }
  }
}

size_t mix(size_t h, size_t v) {
  return h ^ (v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
}

size_t surfaceBytes(cairo_surface_t* s) {
  return static_cast<size_t>(cairo_image_surface_get_stride(s)) *
         static_cast<size_t>(cairo_image_surface_get_height(s));
}

}  // namespace

size_t PictureCache::KeyHash::operator()(const Key& k) const {
  size_t h = std::hash<const void*>{}(k.surface);
  const double* parts[] = {&k.ct.redMultiplier,   &k.ct.greenMultiplier, &k.ct.blueMultiplier,
                           &k.ct.alphaMultiplier, &k.ct.redOffset,       &k.ct.greenOffset,
                           &k.ct.blueOffset,      &k.ct.alphaOffset};
  for (const double* p : parts) h = mix(h, std::bit_cast<uint64_t>(*p + 0.0));
  h = mix(h, static_cast<size_t>(k.width));
  h = mix(h, static_cast<size_t>(k.height));
  for (double v : k.matrix) h = mix(h, std::bit_cast<uint64_t>(v + 0.0));
  h = mix(h, std::bit_cast<uint64_t>(k.alpha + 0.0));
  return mix(h, k.smooth ? 1 : 0);
}

PictureCache::PictureCache(size_t maxBytes) : _maxBytes(maxBytes) {}

PictureCache::~PictureCache() {
  for (auto& [key, e] : _entries) release(e);
}

PictureCache::Entry& PictureCache::entryFor(const Key& key, const PixelBuffer& buffer) {
  const std::shared_ptr<int> life = lifeToken(buffer.surface());
  Entry& e = _entries[key];
  if (e.life.lock() != life || e.version != buffer.version()) {
    release(e);
    e.life = life;
    e.version = buffer.version();
    e.requested = false;
  }
  e.lastUse = ++_useCounter;
  e.lastFrame = _frame;
  return e;
}

void PictureCache::store(Entry& e, cairo_surface_t* copy) {
  const size_t bytes = surfaceBytes(copy);
  trim(bytes, false);
  e.copy = copy;
  e.bytes = bytes;
  _bytes += bytes;
}

void PictureCache::release(Entry& e) {
  if (!e.copy) return;
  cairo_surface_destroy(e.copy);
  e.copy = nullptr;
  _bytes -= e.bytes;
  e.bytes = 0;
}

cairo_surface_t* PictureCache::colorTransformed(const PixelBuffer& buffer,
                                                const ColorTransform& ct) {
  if (ct.isIdentity()) return buffer.surface();
  Entry& e = entryFor(Key{buffer.surface(), ct, 0, 0, false}, buffer);
  if (e.copy) return e.copy;
  const int w = buffer.width(), h = buffer.height();
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_flush(buffer.surface());
  cairo_surface_flush(copy);
  applyColorTransform(buffer.data(), buffer.rowPixels(),
                      reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(copy)),
                      cairo_image_surface_get_stride(copy) / 4, w, h, ct);
  cairo_surface_mark_dirty(copy);
  store(e, copy);
  return copy;
}

cairo_surface_t* PictureCache::scaled(const PixelBuffer& buffer, const ColorTransform& ct,
                                      int width, int height, bool smooth, CopyWhen when) {
  if (width <= 0 || height <= 0) return nullptr;
  {
    Entry& e = entryFor(Key{buffer.surface(), ct, width, height, smooth}, buffer);
    if (e.copy) return e.copy;
    if (!e.requested && when == CopyWhen::SecondRequest) {
      e.requested = true;
      return nullptr;
    }
  }
  // The colour-transformed source may evict entries, so the entry is looked up again after.
  cairo_surface_t* src = colorTransformed(buffer, ct);
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(copy);
  cairo_pattern_t* p = cairo_pattern_create_for_surface(src);
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, static_cast<double>(buffer.width()) / width,
                          static_cast<double>(buffer.height()) / height);
  cairo_pattern_set_matrix(p, &m);
  cairo_pattern_set_filter(p, smooth ? kSmoothFilter : CAIRO_FILTER_NEAREST);
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  cairo_set_source(cr, p);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
  cairo_destroy(cr);
  cairo_surface_flush(copy);
  Entry& e = entryFor(Key{buffer.surface(), ct, width, height, smooth}, buffer);
  store(e, copy);
  return copy;
}

void PictureCache::drawTurned(cairo_t* cr, cairo_surface_t* source, int width, int height,
                              const cairo_matrix_t& m, bool smooth, double alpha) {
  cairo_save(cr);
  cairo_set_matrix(cr, &m);
  cairo_pattern_t* p = cairo_pattern_create_for_surface(source);
  cairo_pattern_set_filter(p, smooth ? kSmoothFilter : CAIRO_FILTER_NEAREST);
  // Smooth: edges come from the rectangle's antialiasing, not from sampling past the border.
  // Nearest: a target pixel whose centre falls on the picture takes that pixel, others stay
  // as they are; a third of the cost of the antialiased rectangle, for the frames in which
  // a layer is dragged.
  cairo_pattern_set_extend(p, smooth ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
  cairo_set_source(cr, p);
  cairo_pattern_destroy(p);
  if (!smooth) {
    cairo_paint_with_alpha(cr, alpha);
  } else if (alpha >= 1) {
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
  } else {
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, alpha);
  }
  cairo_restore(cr);
}

cairo_surface_t* PictureCache::transformed(const PixelBuffer& buffer, const ColorTransform& ct,
                                           const cairo_matrix_t& m, double alpha, int width,
                                           int height, bool smooth, CopyWhen when) {
  if (width <= 0 || height <= 0) return nullptr;
  if (static_cast<size_t>(width) * static_cast<size_t>(height) * 4 > _maxBytes / 4) return nullptr;
  const Key key{
      buffer.surface(), ct, width, height, smooth, {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}, alpha};
  {
    Entry& e = entryFor(key, buffer);
    if (e.copy) return e.copy;
    if (!e.requested && when == CopyWhen::SecondRequest) {
      e.requested = true;
      return nullptr;
    }
  }
  // A picture that moves or turns leaves its earlier copies behind, which would otherwise fill
  // the budget with ones never used again: the buffer's turned copies with the same sampling
  // that neither this frame nor the last one drew from go.
  for (auto it = _entries.begin(); it != _entries.end();) {
    const Key& k = it->first;
    if (k.surface == key.surface && k.smooth == smooth && k.matrix != Key{}.matrix &&
        it->second.copy && it->second.lastFrame + 1 < _frame) {
      release(it->second);
      it = _entries.erase(it);
    } else {
      ++it;
    }
  }
  cairo_surface_t* src = colorTransformed(buffer, ct);
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(copy);
  drawTurned(cr, src, buffer.width(), buffer.height(), m, smooth, alpha);
  cairo_destroy(cr);
  cairo_surface_flush(copy);
  Entry& e = entryFor(key, buffer);
  store(e, copy);
  return copy;
}

void PictureCache::trim(size_t extra, bool all) {
  while (_bytes + extra > _maxBytes) {
    auto victim = _entries.end();
    for (auto it = _entries.begin(); it != _entries.end(); ++it) {
      if (!it->second.copy || (!all && it->second.lastFrame == _frame)) continue;
      if (victim == _entries.end() || it->second.lastUse < victim->second.lastUse) victim = it;
    }
    if (victim == _entries.end()) return;
    release(victim->second);
    _entries.erase(victim);
  }
}

void PictureCache::keepOnly(const std::vector<const void*>& shown) {
  for (auto it = _entries.begin(); it != _entries.end();) {
    if (it->second.lastFrame != _frame &&
        !std::binary_search(shown.begin(), shown.end(), it->first.surface)) {
      release(it->second);
      it = _entries.erase(it);
    } else {
      ++it;
    }
  }
}

void PictureCache::endFrame() {
  for (auto it = _entries.begin(); it != _entries.end();) {
    if (it->second.life.expired()) {
      release(it->second);
      it = _entries.erase(it);
    } else {
      ++it;
    }
  }
  trim(0, true);
  while (_entries.size() > kMaxEntries) {
    auto oldest = std::min_element(
        _entries.begin(), _entries.end(),
        [](const auto& x, const auto& y) { return x.second.lastUse < y.second.lastUse; });
    release(oldest->second);
    _entries.erase(oldest);
  }
  ++_frame;
}

}  // namespace platform
