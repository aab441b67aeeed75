#pragma once

#include <memory>

#include "platform/display/PixelBuffer.h"
#include "platform/render/PictureCache.h"

namespace platform {

class Stage;

// Draws a stage into one frame of its size. Only a frame in which something visible changed
// is drawn; the frame is then drawn whole (redrawing only changed regions has not been worth
// it at the measured costs, see the render benchmark).
class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws the stage into the frame when stage.needsRedraw(), when `force`, or when the
  // stage's size differs from the frame's; then marks the stage drawn. Returns whether it
  // drew: a frame with nothing changed costs no drawing at all.
  bool render(Stage& stage, bool force = false);

  // The last frame: stage-sized, opaque (cleared to the stage's background colour before the
  // tree is drawn), premultiplied ARGB32. Shared so that back ends can present or save it; a
  // resized stage gets a new buffer. Empty (0 x 0) before the first render.
  const PixelBufferPtr& frame() const { return _frame; }

  // The copies of pictures kept between frames, for inspection by tests and tools.
  const PictureCache& cache() const { return _cache; }

 private:
  PixelBufferPtr _frame;
  PictureCache _cache;
};

}  // namespace platform
