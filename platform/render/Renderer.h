#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display/PixelBuffer.h"
#include "platform/render/FramePlan.h"
#include "platform/render/PictureCache.h"

namespace platform {

class Stage;

// How a frame is drawn. Damaged: only the rectangles whose pixels may have changed since the
// last frame are drawn again, from the tree, clipped to them; objects wholly under an opaque
// cover are left out (see FramePlan). Whole: every frame is drawn whole, every object in it;
// the two give the same pixels.
enum class FrameMode { Damaged, Whole };

// Draws a stage into one frame of its size. Only a frame in which something visible changed
// is drawn.
class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws the stage into the frame when stage.needsRedraw(), when `force`, or when the
  // stage's size differs from the frame's; then marks the stage drawn. The frame is drawn
  // whole when `force`, on the first frame, after a resize and when the stage's background
  // colour or quality changed. Returns whether it drew: a frame with nothing changed costs
  // no drawing at all.
  bool render(Stage& stage, bool force = false);

  FrameMode frameMode() const { return _mode; }
  void setFrameMode(FrameMode mode);

  // The last frame: stage-sized, opaque (cleared to the stage's background colour before the
  // tree is drawn), premultiplied ARGB32. Shared so that back ends can present or save it; a
  // resized stage gets a new buffer. Empty (0 x 0) before the first render.
  const PixelBufferPtr& frame() const { return _frame; }

  // The rectangles of the frame that the last render() that drew redrew: disjoint, in frame
  // pixels, the whole frame after a whole redraw. A back end shows only these.
  const std::vector<IntRect>& drawnRects() const { return _drawn; }
  // Their area.
  int64_t pixelsDrawn() const { return _pixelsDrawn; }
  // What the last frame drew and left out (damaged frames only).
  const FramePlan& plan() const { return _plan; }

  // The copies of pictures kept between frames, for inspection by tests and tools.
  const PictureCache& cache() const { return *_cache; }

 private:
  void draw(Stage& stage, bool whole);

  PixelBufferPtr _frame;
  // Shared so that the stage can lend it (Stage::pictureCopies) without outliving it.
  std::shared_ptr<PictureCache> _cache = std::make_shared<PictureCache>();
  FramePlan _plan;
  FrameMode _mode = FrameMode::Damaged;
  bool _planValid = false;
  uint32_t _background = 0;
  int _quality = -1;
  std::vector<IntRect> _drawn;
  int64_t _pixelsDrawn = 0;
};

}  // namespace platform
