#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/display/Geometry.h"
#include "platform/display/PixelBuffer.h"

namespace platform::cut {

// The pixels the cut reads and writes: unpremultiplied 0xAARRGGBB, row after row, no gaps.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;

  bool empty() const { return width <= 0 || height <= 0; }
};

// A copy of a buffer's pixels. Only reads the buffer, so it may run on a worker thread while
// the UI thread draws the same buffer (and nothing writes it).
Image imageOf(const PixelBuffer& buffer);
// The cut's pixels, premultiplied the way a PixelBuffer stores them, ready to be copied into
// a transparent buffer's rows with copyInto().
std::vector<uint32_t> storedPixels(const Image& image);
// Copies storedPixels() of an image of the buffer's size into the buffer and marks it
// modified. UI thread (the buffer may be shown).
void copyInto(PixelBuffer& buffer, const std::vector<uint32_t>& stored);

enum class Mark : uint8_t { Keep, Remove };

// A finger's stroke on the picture: a line of discs of `diameter` through `points`, in the
// picture's pixels. Points outside the picture are allowed (the part inside counts).
struct Stroke {
  Mark mark = Mark::Keep;
  double diameter = 1;
  std::vector<Point> points;
};

// Where a cut stands: the labels of every pixel of a reduced copy of the picture (sure and
// probable garment or background) and the colour models learnt from them. Immutable; copies
// share it. An empty state (no picture) cuts nothing.
class CutState {
 public:
  CutState() = default;
  bool empty() const { return !_data; }
  // The size of the picture the state was made for.
  int width() const;
  int height() const;
  // The reduced copy's size.
  int workWidth() const;
  int workHeight() const;

  struct Data;
  explicit CutState(std::shared_ptr<const Data> data) : _data(std::move(data)) {}
  const Data* data() const { return _data.get(); }

 private:
  std::shared_ptr<const Data> _data;
};

// The longer side of the reduced copy the cut works on.
constexpr int kWorkSide = 400;

// The automatic cut of `photo`. `seedAlpha` has one byte per pixel of the photo (the alpha
// of the flood fill's result: 0 where it removed the background); pixels it keeps are
// probably garment, pixels it removed probably background, and the picture's border is
// background for sure. A seed of the wrong size counts as keeping everything. A picture
// with nothing to tell apart (one colour, or no pixel left inside the border) keeps the
// seed as it is.
CutState proposeCut(const Image& photo, std::span<const uint8_t> seedAlpha);
// The cut refined from `from` after one stroke: the pixels under the stroke are garment
// (Keep) or background (Remove) for sure, and the rest is cut again from there.
CutState refineCut(const CutState& from, const Stroke& stroke);

// The cut's mask at the picture's size, one byte per pixel, 255 inside and 0 outside: the
// reduced labels scaled up, before the soft edge.
std::vector<uint8_t> hardMask(const CutState& state);

// The cut-out at the picture's size: the mask with its edge made soft along a band by a
// guided filter on the picture, and the colours of the edge's pixels taken from the garment
// just inside it, so that nothing of the old background's colour stays in the edge. Runs on
// up to `threads` threads.
Image finishCut(const Image& photo, const CutState& state, int threads = 1);

// The overlap of two masks of the same size (intersection over union of their bytes above
// 127); 1 for two empty masks.
double overlap(std::span<const uint8_t> a, std::span<const uint8_t> b);

}  // namespace platform::cut
