#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// The user's documents folder: XDG_DOCUMENTS_DIR from the user-dirs.dirs file of
// $XDG_CONFIG_HOME (default ~/.config) when it names one, else the XDG_DOCUMENTS_DIR
// environment variable when it is an absolute path, else ~/Documents. The folder need not
// exist yet.
std::filesystem::path documentsDir();

// The folder that holds the program's `assets/`: the folder of the running executable.
std::filesystem::path installDir();

// The documents folder that the text of a user-dirs.dirs file names, "$HOME" expanded to
// `home`; nullopt when the file names none, or names the home folder itself (which the XDG
// rules read as "no such folder").
std::optional<std::filesystem::path> documentsDirFromUserDirs(std::string_view userDirsText,
                                                              const std::filesystem::path& home);

}  // namespace platform
