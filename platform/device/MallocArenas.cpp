#include "platform/device/MallocArenas.h"

// Any C library header brings in the macro that names glibc.
#include <cstddef>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void shareMallocArenas() {
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
  // Under AddressSanitizer this reaches the sanitizer's allocator, which ignores it.
  mallopt(M_ARENA_MAX, kMallocArenas);
#endif
}

void returnFreedMemory() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

}  // namespace platform
