#pragma once

#include "platform/display/PixelBuffer.h"

namespace testing_support {

// A picture to save: its left half opaque blue, its right half translucent orange, so that
// an encoder's opaque and translucent paths both run.
inline platform::PixelBufferPtr savePicture(int w, int h) {
  auto b = platform::PixelBuffer::create(w, h);
  b->fillRect({0, 0, w / 2, h}, 0xFF2040A0);
  b->fillRect({w / 2, 0, w - w / 2, h}, 0x80FF8000);
  return b;
}

}  // namespace testing_support
