#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace platform {

// Writes a command's output file as the user named it, or answers one line saying why not:
//
// - A symbolic link is followed (a chain of them too, relative ones from the folder the link
//   is in): what is written is its target, and the link stays.
// - A FIFO, a character or block device or anything else that is not a regular file is
//   opened and written directly, never replaced.
// - A regular file, or a name that does not exist yet, is written atomically: a temporary
//   file in the target's folder (made as createTemporaryBeside() makes it), flushed to the disk and
//   renamed over the target, and the folder flushed after. A file that is replaced keeps its
//   permission bits and, where the process may give them, its owner and group; a new file gets 0666
//   less the umask.
//
// A folder is refused. On failure nothing is left behind, and an older file stays as it was.
std::optional<std::string> writeOutputFile(const std::filesystem::path& path,
                                           std::span<const uint8_t> bytes);

}  // namespace platform
