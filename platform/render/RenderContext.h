#pragma once

#include <cairo.h>

#include "platform/display/Geometry.h"

namespace platform {

class DisplayObject;
class PixelBuffer;

// What a display object sees of the renderer while it paints itself. Containers call
// drawChild() for each child; the context applies the child's visibility, transform, clip,
// opacity and colour transform and then calls its paint().
class RenderContext {
 public:
  virtual ~RenderContext() = default;

  virtual void drawChild(const DisplayObject& child) = 0;

  // The Cairo context, its transform mapping the painted object's own coordinates to the
  // target's pixels.
  virtual cairo_t* cairo() = 0;
  // Opacity and colour transform accumulated from the root down to the painted object, its
  // own included. Leaves apply both to what they draw.
  virtual double alpha() const = 0;
  virtual const ColorTransform& colorTransform() const = 0;
  // False while the stage draws with nearest sampling (or the caller of a buffer draw asked
  // for no smoothing): pictures must then not smooth even when they ask for it.
  virtual bool smoothingAllowed() const = 0;

  // Draws `buffer` with its top-left corner at the painted object's origin, with the
  // accumulated opacity and colour transform, smoothed when `smoothing` and allowed.
  virtual void drawBuffer(const PixelBuffer& buffer, bool smoothing) = 0;

  // The pixels of `buffer` with the accumulated colour transform applied (the buffer's own
  // surface when there is none), for leaves that paint a buffer through a pattern of their
  // own (bitmap fills). Opacity is left to the caller. Valid while the leaf paints. The
  // default, the buffer's own surface, suits contexts that never transform colours.
  virtual cairo_surface_t* transformedSurface(const PixelBuffer& buffer);
};

}  // namespace platform
