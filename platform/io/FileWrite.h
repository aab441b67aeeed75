#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace platform {

// What writeFileAtomically() does when the folder of the destination does not exist.
enum class MissingFolders {
  Fail,    // the write fails
  Create,  // every missing folder on the path is made first (the app's picture files)
};

// Writes `bytes` to a temporary file in the folder of `dest` and renames it into place once
// it is complete and flushed to the disk, so that `dest` is either the old file or the whole
// new one, never a part: a crash in between leaves at most a stray temporary file beside it.
// False when any step fails; the temporary file is removed then, an older `dest` stays as it
// was, and one line saying what failed goes to the debug log.
bool writeFileAtomically(const std::filesystem::path& dest, std::string_view bytes,
                         MissingFolders folders = MissingFolders::Fail);
bool writeFileAtomically(const std::filesystem::path& dest, std::span<const uint8_t> bytes,
                         MissingFolders folders = MissingFolders::Fail);

}  // namespace platform
