/*
 * Finds the user's documents folder and the program's own folder. The documents lookup settles the
 * home folder first, since both the default config path and "$HOME" in the file depend on it, then
 * takes the first source that yields a folder. Nothing here checks that the folder exists.
 */
#include "platform/device/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace platform {

namespace {

std::filesystem::path homeDir() {
  // An empty HOME counts as unset, so the password database is asked next and the root is the last
  // resort.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// "/a/b/" and "/a/./b" as "/a/b", so that folders compare equal however they were written.
std::filesystem::path withoutTrailingSlash(const std::filesystem::path& p) {
  // Normalising "/a/b/" keeps the final slash, which shows as an empty file name; taking the
  // parent then gives "/a/b". The root also has no file name but must stay as it is.
  std::filesystem::path n = p.lexically_normal();
  if (!n.has_filename() && n != n.root_path()) n = n.parent_path();
  return n;
}

}  // namespace

std::optional<std::filesystem::path> documentsDirFromUserDirs(std::string_view text,
                                                              const std::filesystem::path& home) {
  constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
  std::optional<std::filesystem::path> found;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = trim(text.substr(0, nl));
    // A last line without a break empties the text, which ends the loop.
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (!line.starts_with(kKey)) continue;
    // The value is a quoted "$HOME/..." or an absolute path; later lines win, as in a shell.
    std::string_view value = line.substr(kKey.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    std::string path;
    if (value == "$HOME" || value.starts_with("$HOME/")) {
      // Drops the five characters of "$HOME": with home "/home/u", "$HOME/Docs" becomes
      // "/home/u/Docs", and a bare "$HOME" becomes the home itself.
      path = home.string() + std::string(value.substr(5));
    } else if (value.starts_with("/")) {
      path = std::string(value);
    } else {
      // A relative value is passed over and leaves an earlier line's folder standing.
      continue;
    }
    found = withoutTrailingSlash(path);
  }
  // Checked after the loop, so a last line naming the home folder also cancels a real folder named
  // before it.
  if (found && *found == withoutTrailingSlash(home)) return std::nullopt;
  return found;
}

std::filesystem::path documentsDir() {
  const std::filesystem::path home = homeDir();
  std::filesystem::path config = home / ".config";
  if (const char* xdgConfig = std::getenv("XDG_CONFIG_HOME"); xdgConfig && *xdgConfig == '/') {
    config = xdgConfig;
  }
  std::ifstream in(config / "user-dirs.dirs");
  if (in) {
    std::stringstream text;
    text << in.rdbuf();
    if (auto dir = documentsDirFromUserDirs(text.str(), home)) return *dir;
  }
  if (const char* env = std::getenv("XDG_DOCUMENTS_DIR"); env && *env == '/') return env;
  return home / "Documents";
}

std::filesystem::path installDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

}  // namespace platform
