#pragma once

#include "platform/display/PixelBuffer.h"

namespace platform {

// A new buffer of `width` x `height` whose every pixel is the exact area average of the part
// of `source` it covers (a box filter over the source's pixel squares), computed on the
// premultiplied values, so translucent edges do not darken. Meant for shrinking a large
// photo to the view: it reads every source pixel once and weighs each by its coverage, so it
// neither skips pixels (as bilinear sampling of a large shrink does) nor blurs more than the
// shrink itself. Either size may also be larger than the source's (a pixel then spreads over
// several), but enlarging looks blocky: draw with smoothing for that.
//
// The result is a transparent buffer (an opaque source's pixels keep alpha 255 in it), ready
// to have parts cleared; with `kind` Opaque and an opaque source it is an opaque buffer,
// which the renderer draws as a copy that covers what lies under it (a transparent source
// still gives a transparent one). A size below 1, a size the pixel store cannot hold, or a
// source without stored pixels gives an empty buffer (0 x 0).
enum class ResampleKind { Transparent, Opaque };
PixelBufferPtr resampleArea(const PixelBuffer& source, int width, int height,
                            ResampleKind kind = ResampleKind::Transparent);

}  // namespace platform
