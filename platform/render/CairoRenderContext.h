#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "platform/render/RenderContext.h"

namespace platform {

class PictureCache;

// Decides, object by object, what a frame leaves out (see FramePlan).
class DrawFilter {
 public:
  virtual ~DrawFilter() = default;
  virtual bool draws(const DisplayObject& obj) = 0;
};

// The one way a display tree is drawn, shared by the stage's frames and by drawing into
// pixel buffers, so that what is saved looks like what is shown.
//
// Walking the tree: for each visible child with non-zero opacity the context concatenates
// its transform, intersects its clip rectangle, accumulates its opacity and colour transform
// and calls paint(). Opacity multiplies down to the leaves (no offscreen groups): two
// overlapping children of a half-transparent container each blend at half opacity.
//
// Whole pixels: a clip rectangle or a picture that lands axis-aligned on the target is
// snapped to whole target pixels, which keeps edges crisp and lets pictures be drawn as
// plain blits (from a copy kept at their drawn size when they are scaled). A turned or
// mirrored picture has its translation rounded to whole target pixels, so that one copy of
// it serves wherever it is moved by whole pixels.
class CairoRenderContext final : public RenderContext {
 public:
  // `cr` draws into the target; its current transform and clip are the root's. The cache
  // provides colour-transformed and scaled copies of pictures.
  CairoRenderContext(cairo_t* cr, PictureCache& cache, bool smoothingAllowed);

  void drawChild(const DisplayObject& child) override;
  // Draws `obj` as if it stood at the root with the identity transform: its own transform,
  // opacity, colour transform and visibility are not applied (its clip rectangle is); `ct`
  // applies to everything drawn.
  void drawContent(const DisplayObject& obj, const ColorTransform& ct);
  // Draws a buffer at the root with `ct` applied.
  void drawBufferWith(const PixelBuffer& buffer, const ColorTransform& ct, bool smoothing);

  // Clears the target to the opaque colour `rgb` before anything is drawn into it, unless
  // the first thing drawn is an opaque picture covering all of it. finish() clears it when
  // nothing was drawn at all.
  void clearFirst(uint32_t rgb);
  void finish() { flushClear(); }
  // Draws only within `rects` (target pixels; the caller has clipped `cr` to them), asking
  // `filter` (when given) before each object. Both must outlive the context.
  void limitTo(const std::vector<IntRect>* rects, DrawFilter* filter) {
    _rootClip = rects;
    _filter = filter;
  }

  // The target is drawn once and its cache dropped after (a picture drawn into a pixel
  // buffer): turned pictures are drawn straight into it, as no later frame could use their
  // copies. With `copies` (a stage renderer's), scaled and turned pictures are drawn from
  // its copies instead, made at once where missing: the picture drawn as the stage shows it.
  void drawOnce(PictureCache* copies = nullptr) {
    _once = true;
    _lent = copies;
  }

  cairo_t* cairo() override;
  double alpha() const override { return _state.alpha; }
  const ColorTransform& colorTransform() const override { return _state.ct; }
  bool smoothingAllowed() const override { return _smoothingAllowed; }
  void drawBuffer(const PixelBuffer& buffer, bool smoothing) override;
  cairo_surface_t* transformedSurface(const PixelBuffer& buffer) override;

 private:
  struct Accumulated {
    ColorTransform full;  // opacity folded in as an alpha multiplier
    ColorTransform ct;
    double alpha = 1;
    bool clipped = false;  // a clip rectangle of the tree applies
  };

  // Sets the accumulated state; false when nothing drawn with it could be seen.
  bool accumulate(const ColorTransform& full);
  // Clips to `r` in the current user space; false when nothing is left to draw into.
  bool clipTo(const Rect& r);
  // Paints `obj` in the current transform with the given accumulated colour; the object's
  // clip rectangle applies. The caller saves and restores the Cairo state.
  void paintWithin(const DisplayObject& obj, const ColorTransform& full);
  // Owns a surface for the length of a scope.
  struct SurfaceRef {
    cairo_surface_t* surface = nullptr;
    ~SurfaceRef() {
      if (surface) cairo_surface_destroy(surface);
    }
  };
  // The pixels to draw `buffer` from: through the accumulated colour transform, and copied
  // into `snapshot` when the buffer is the target itself.
  cairo_surface_t* sourceOf(const PixelBuffer& buffer, SurfaceRef& snapshot);
  // A picture that lands on whole target pixels [x, x + w) x [y, y + h); drawn in target
  // pixel coordinates.
  void drawAligned(const PixelBuffer& buffer, int x, int y, int w, int h, bool smooth);
  void drawTransformed(const PixelBuffer& buffer, bool smooth);
  void flushClear();
  // Fills the current path with the current source at the accumulated opacity.
  void fillWithAlpha();

  cairo_t* _cr;
  PictureCache& _cache;
  bool _smoothingAllowed;
  Accumulated _state;
  bool _clearPending = false;
  uint32_t _clearRgb = 0;
  const std::vector<IntRect>* _rootClip = nullptr;
  DrawFilter* _filter = nullptr;
  bool _once = false;
  PictureCache* _lent = nullptr;
};

}  // namespace platform
