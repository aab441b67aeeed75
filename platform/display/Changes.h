#pragma once

#include <cstdint>

namespace platform {

// Every change that can alter what a stage shows (a property of a display object, the
// children of a container, the pixels of a buffer, a drawing, a text) bumps one counter; a
// stage redraws only when the counter moved since its last frame.
uint64_t displayGeneration();
void markDisplayChanged();

}  // namespace platform
