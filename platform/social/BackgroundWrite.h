#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Writes `bytes` to `dest` atomically (missing folders are made) on a worker thread, so that
// the write and its sync take no frame. `done` gets whether the file is whole in place, on
// the calling thread's default GLib context, which must be served until then; a failure has
// logged one line. The file is written even if the caller no longer waits for it.
void writeFileInBackground(std::filesystem::path dest, std::vector<uint8_t> bytes,
                           std::function<void(bool written)> done);

// Writes `bytes` to a new file in `folder` (made 0700 when missing), named `stem` + "-" + six
// random characters + `extension` (mkstemps: a name nothing else has, created anew), mode
// 0600, flushed to the disk, on a worker thread. `done` gets the file's path, or an empty
// path and the reason (the system's words), on the calling thread's default GLib context,
// which must be served until then. A failure leaves no file behind.
void writeNewFileInBackground(
    std::filesystem::path folder, std::string stem, std::string extension,
    std::vector<uint8_t> bytes,
    std::function<void(std::filesystem::path written, std::string error)> done);

}  // namespace platform
