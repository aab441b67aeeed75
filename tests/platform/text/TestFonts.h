#pragma once

#include <gtest/gtest.h>

#include "platform/text/Fonts.h"

namespace text_test {

// Registers the app's fonts from the build's assets folder once per test binary.
inline void useAppFonts() {
  static const bool registered = platform::registerAppFonts(KELMORA_ASSETS_DIR "/fonts");
  ASSERT_TRUE(registered) << "the app's fonts are missing from " KELMORA_ASSETS_DIR "/fonts";
}

}  // namespace text_test
