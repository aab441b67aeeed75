#pragma once

namespace platform {

// The threads that decode pictures (and raster meshes) free large buffers soon after they
// made them; in a malloc arena of each thread's own, glibc keeps that memory resident, and
// each next picture a different thread decodes takes fresh memory again (a 13-megapixel
// photo picked six times grew the process by 74 MB). Called at the program's start, before
// its threads are made, this has every thread share one arena, so the memory a picture
// frees is reused by the next one whichever thread decodes it. Calling it again does no
// harm; where the allocator is not glibc's (or a sanitizer's stands in for it) it does
// nothing.
inline constexpr int kMallocArenas = 1;
void shareMallocArenas();

// Hands the free memory of the malloc arenas back to the system (glibc's malloc_trim): after
// a large picture is let go, its pages would otherwise stay resident, held for a next
// allocation of that size (the arena and the raised mmap threshold keep them). A
// millisecond or so; nothing where the allocator is not glibc's.
void returnFreedMemory();

}  // namespace platform
