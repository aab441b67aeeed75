#pragma once

#include <filesystem>

namespace testing_support {

// The folder of the tests' own UTF-8 locales (de_DE, fr_FR, en_US, ja_JP), compiled from
// glibc's locale sources at build time: a LOCPATH for a locale whatever the machine has
// generated.
inline std::filesystem::path testLocales() {
  return KELMORA_TEST_LOCALES;
}

}  // namespace testing_support
