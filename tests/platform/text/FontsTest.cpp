/*
 * Checks which font family and weight a TextField's characters resolve to once the app's fonts are
 * registered, and that a failed or repeated registration leaves the font set as it was.
 * Registration is shared by the whole test binary, so each test first calls useAppFonts(), which
 * does the work once.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/Log.h"
#include "platform/text/Fonts.h"
#include "platform/text/TextField.h"
#include "tests/platform/text/TestFonts.h"

using namespace platform;

namespace {
std::shared_ptr<TextField> label(const std::string& text, const char* font, bool bold = false) {
  auto f = std::make_shared<TextField>();
  TextFormat fmt;
  fmt.font = font;
  fmt.size = 28;
  fmt.bold = bold;
  f->setDefaultTextFormat(fmt);
  f->setText(text);
  return f;
}
}  // namespace

TEST(Fonts, FaceNamesResolveToTheShippedFaces) {
  text_test::useAppFonts();
  auto regular = label("Hello", kFontRegular);
  auto bold = label("Hello", kFontBold);
  auto boldFlag = label("Hello", kFontRegular, true);

  EXPECT_EQ(regular->resolvedFontAt(0).family, "Open Sans");
  EXPECT_FALSE(regular->resolvedFontAt(0).bold);
  EXPECT_EQ(bold->resolvedFontAt(0).family, "Open Sans");
  EXPECT_TRUE(bold->resolvedFontAt(0).bold);
  EXPECT_TRUE(boldFlag->resolvedFontAt(0).bold);
  EXPECT_GT(bold->textWidth(), regular->textWidth());
  // The bold flag on the regular face must give the same width as naming the bold face, so both
  // routes lead to equal metrics.
  EXPECT_EQ(bold->textWidth(), boldFlag->textWidth());
  EXPECT_GT(regular->textWidth(), 40);  // 28 px text, not a fallback to a tiny default

  auto icon = label("\xEE\x90\x92", kFontIcons);  // U+E412, the camera
  EXPECT_EQ(icon->resolvedFontAt(0).family, "Material Icons");
  EXPECT_EQ(icon->numLines(), 1);
}

TEST(Fonts, OtherScriptsFallBackPerGlyph) {
  text_test::useAppFonts();
  // Latin from the app's face, then CJK, Arabic, Hebrew and an emoji from system fonts.
  auto f = label("A\xE6\x97\xA5\xD8\xB3\xD7\xA9\xF0\x9F\x98\x80", kFontRegular);
  EXPECT_EQ(f->resolvedFontAt(0).family, "Open Sans");
  // Indices count code points, not bytes: the string has 12 bytes but its five characters sit at 0
  // to 4.
  for (int i = 1; i <= 4; ++i) {
    const std::string family = f->resolvedFontAt(i).family;
    EXPECT_FALSE(family.empty()) << i;
    EXPECT_NE(family, "Open Sans") << i;
  }
}

TEST(Fonts, MissingFilesAreReportedAndChangeNothing) {
  text_test::useAppFonts();
  // Compared after both registrations below; an unchanged number means the font set was not
  // touched.
  const uint64_t generation = textFontsGeneration();
  log::setEcho(false);
  log::clear();
  EXPECT_FALSE(registerAppFonts(KELMORA_ASSETS_DIR "/no-such-folder"));
  // One line for the whole failed call, and it has to name a missing file.
  EXPECT_EQ(log::lines().size(), 1u);
  EXPECT_TRUE(log::contains("OpenSans-Bold.ttf"));
  log::setEcho(true);
  EXPECT_EQ(textFontsGeneration(), generation);
  EXPECT_TRUE(registerAppFonts(KELMORA_ASSETS_DIR "/fonts"));  // again: nothing changes
  EXPECT_EQ(textFontsGeneration(), generation);
}
