#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Command.h"

namespace testing_support {

// Compiles the UTF-8 locales `names` (e.g. "de_DE") from glibc's locale sources into `dir`,
// for LOCPATH: a test's own locales, whatever the machine has generated. False when the
// sources (Debian's locales package) or localedef are missing.
inline bool compileLocales(const std::filesystem::path& dir,
                           const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (!std::filesystem::exists("/usr/share/i18n/locales/" + name)) return false;
    const CommandResult r = runCommand("localedef -i " + shellQuoted(name) + " -f UTF-8 " +
                                       shellQuoted((dir / (name + ".UTF-8")).string()));
    if (r.status != 0 && !std::filesystem::exists(dir / (name + ".UTF-8"))) return false;
  }
  return true;
}

}  // namespace testing_support
