#pragma once

#include <cairo.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/display/Geometry.h"

namespace platform {

class PixelBuffer;

// Copies of pixel buffers that the renderer draws from instead of the buffers themselves:
// the pixels with a colour transform applied, and the pixels scaled to the size at which a
// picture is shown (an unscaled blit costs a fraction of a draw that scales).
//
// Entries are keyed by the buffer's identity and version: a modified buffer is copied anew,
// and a buffer that died never matches a new one that happens to reuse its address (each
// buffer surface carries a token whose death the cache notices). Memory is bounded; the
// least recently used copies go first, and copies of dead buffers are dropped at the end of
// each frame.
//
// Surfaces handed out stay valid until the next call that may build a copy; callers that
// draw from one take their own reference (a Cairo pattern does).
class PictureCache {
 public:
  static constexpr size_t kDefaultMaxBytes = size_t{64} << 20;

  // When a scaled or turned copy is made: on the second request for it (a frame's picture,
  // which may never be drawn so again), or at once (a picture drawn into a pixel buffer
  // exactly as the stage shows it, whose copy the stage's next frames use too).
  enum class CopyWhen { SecondRequest, Now };

  explicit PictureCache(size_t maxBytes = kDefaultMaxBytes);
  ~PictureCache();
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // The buffer's pixels with `ct` applied; the buffer's own surface when `ct` is the
  // identity. Built on the first request: the pixels cannot be drawn with a colour
  // transform any other way.
  cairo_surface_t* colorTransformed(const PixelBuffer& buffer, const ColorTransform& ct);

  // The buffer's pixels (through `ct`) scaled to width x height, sampled with a smoothing
  // filter or nearest, edges extended. Null on the first request for a given size and
  // version: a picture whose size or pixels change every frame (a zoom, a live preview) is
  // drawn scaled at draw time instead of filling the cache with copies used once.
  cairo_surface_t* scaled(const PixelBuffer& buffer, const ColorTransform& ct, int width,
                          int height, bool smooth, CopyWhen when = CopyWhen::SecondRequest);

  // The buffer's pixels (through `ct`) drawn by drawTurned() with the transform `m` at `alpha`
  // into a transparent copy of width x height: a turned or flipped picture at its linear transform
  // and sub-pixel offset, which later frames composite untransformed. Null on the first
  // request for a given transform and version, as scaled(), and for a copy larger than a
  // quarter of the budget. Building one drops the buffer's copies at other transforms with
  // the same sampling that neither this frame nor the last one used.
  cairo_surface_t* transformed(const PixelBuffer& buffer, const ColorTransform& ct,
                               const cairo_matrix_t& m, double alpha, int width, int height,
                               bool smooth, CopyWhen when = CopyWhen::SecondRequest);

  // Draws `source` (width x height pixels) with the transform `m` onto what `cr` draws into,
  // over what is there at `alpha`: smooth, the picture's rectangle, antialiased, filled from
  // the picture sampled with its edges extended; nearest, the target pixels whose centres
  // fall on the picture, each from its nearest pixel. The one way turned pictures are drawn,
  // so that a copy gives the pixels of drawing the picture directly.
  static void drawTurned(cairo_t* cr, cairo_surface_t* source, int width, int height,
                         const cairo_matrix_t& m, bool smooth, double alpha = 1);

  // Ends a frame: drops the copies of buffers that died and trims the cache to its budget.
  void endFrame();
  // Drops the copies of every buffer that is neither among `shown` (buffer surfaces, sorted)
  // nor drawn from in the current frame: a screen that has gone, a picture hidden or
  // wholly covered. Copies are cheap to make again when it shows; held, they would fill the
  // budget with pixels nobody sees.
  void keepOnly(const std::vector<const void*>& shown);

  size_t bytes() const { return _bytes; }
  size_t size() const { return _entries.size(); }

  // The filter that smooth scaling uses, here and for pictures drawn scaled at draw time, so
  // that a picture looks the same before and after its copy exists.
  static constexpr cairo_filter_t kSmoothFilter = CAIRO_FILTER_GOOD;

 private:
  struct Key {
    const void* surface = nullptr;
    ColorTransform ct;
    int width = 0;  // 0: not scaled
    int height = 0;
    bool smooth = false;
    std::array<double, 6> matrix{};  // all 0: drawn untransformed into the copy
    double alpha = 1;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  struct Entry {
    std::weak_ptr<int> life;  // the buffer surface's token; expired once it is destroyed
    uint64_t version = 0;
    cairo_surface_t* copy = nullptr;
    bool requested = false;  // a scaled copy is built on the second request
    size_t bytes = 0;
    uint64_t lastUse = 0;
    uint64_t lastFrame = 0;
  };

  // The entry for `key`, reset when it describes another buffer or an older version.
  Entry& entryFor(const Key& key, const PixelBuffer& buffer);
  void store(Entry& e, cairo_surface_t* copy);
  void release(Entry& e);
  // Evicts least recently used copies until `extra` more bytes fit, sparing the copies used
  // in the current frame unless `all`.
  void trim(size_t extra, bool all);

  size_t _maxBytes;
  size_t _bytes = 0;
  uint64_t _useCounter = 0;
  uint64_t _frame = 1;
  std::unordered_map<Key, Entry, KeyHash> _entries;
};

}  // namespace platform
