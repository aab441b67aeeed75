#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// Writes `bytes` to a temporary file in the folder of `dest` and renames it into place once
// it is complete, so that `dest` is either the old file or the whole new one, never a part.
// False when any step fails; the temporary file is removed then.
bool writeFileAtomically(const std::filesystem::path& dest, std::string_view bytes);

}  // namespace platform
