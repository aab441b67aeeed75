/*
 * Hands leaves the buffer's own surface, ignoring any accumulated colour transform.
 */
#include "platform/render/RenderContext.h"

#include "platform/display/PixelBuffer.h"

namespace platform {

cairo_surface_t* RenderContext::transformedSurface(const PixelBuffer& buffer) {
  return buffer.surface();
}

}  // namespace platform
