#pragma once

#include <cstdint>
#include <vector>

#include "platform/display/PixelBuffer.h"
#include "platform/display/Stage.h"
#include "platform/render/Renderer.h"

namespace testing_support {

// A colour no test scene draws: pixels that still hold it after a render were not drawn.
constexpr uint32_t kUndrawn = 0xFF13572B;

// Fills a frame with kUndrawn, so that the next damaged render shows what it drew.
inline std::vector<uint32_t> markUndrawn(platform::PixelBuffer& frame) {
  std::vector<uint32_t> before;
  for (int y = 0; y < frame.height(); ++y) {
    const uint32_t* row = frame.data() + static_cast<size_t>(y) * frame.rowPixels();
    before.insert(before.end(), row, row + frame.width());
  }
  frame.fillRect({0, 0, frame.width(), frame.height()}, kUndrawn);
  return before;
}

// Whether frame pixel (x, y) holds kUndrawn.
inline bool undrawn(const platform::PixelBuffer& frame, int x, int y) {
  return frame.data()[static_cast<size_t>(y) * frame.rowPixels() + x] == kUndrawn;
}

// The frame as a viewer sees it after a damaged render that followed markUndrawn(): the
// pixels it did not draw keep what they showed before.
inline std::vector<uint32_t> shown(const platform::PixelBuffer& frame,
                                   const std::vector<uint32_t>& before) {
  std::vector<uint32_t> out;
  out.reserve(before.size());
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      out.push_back(undrawn(frame, x, y)
                        ? before[static_cast<size_t>(y) * frame.width() + x]
                        : frame.data()[static_cast<size_t>(y) * frame.rowPixels() + x]);
  return out;
}

inline std::vector<uint32_t> pixelsOf(const platform::PixelBuffer& f) {
  std::vector<uint32_t> out;
  for (int y = 0; y < f.height(); ++y) {
    const uint32_t* row = f.data() + static_cast<size_t>(y) * f.rowPixels();
    out.insert(out.end(), row, row + f.width());
  }
  return out;
}

// The stage drawn whole, every object in it, by a renderer of its own.
inline std::vector<uint32_t> wholeFrame(platform::Stage& stage) {
  platform::Renderer whole;
  whole.setFrameMode(platform::FrameMode::Whole);
  whole.render(stage, true);
  return pixelsOf(*whole.frame());
}

// How many pixels of two frames of one size differ.
inline int differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

}  // namespace testing_support
