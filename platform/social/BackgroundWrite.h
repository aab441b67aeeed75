#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace platform {

// Writes `bytes` to `dest` atomically (missing folders are made) on a worker thread, so that
// the write and its sync take no frame. `done` gets whether the file is whole in place, on
// the calling thread's default GLib context, which must be served until then; a failure has
// logged one line. The file is written even if the caller no longer waits for it.
void writeFileInBackground(std::filesystem::path dest, std::vector<uint8_t> bytes,
                           std::function<void(bool written)> done);

}  // namespace platform
