#include "app/apputils/Layout.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/Fonts.h"
#include "platform/text/TextField.h"
#include "tests/platform/text/TestFonts.h"

using namespace kelmora;

namespace {

struct Face {
  const char* font;
  double size;
  bool bold;
};

// Faces and sizes the screens lay labels out in.
constexpr Face kFaces[] = {
    {platform::kFontRegular, 25, false}, {platform::kFontRegular, 31, false},
    {platform::kFontRegular, 70, false}, {platform::kFontBold, 38, false},
    {platform::kFontRegular, 34, true},
};

platform::TextFormat formatOf(const Face& face) {
  platform::TextFormat f = textFormat(face.size, 0x32393D);
  f.font = face.font;
  f.bold = face.bold;
  return f;
}

// What a one-line field in `format` showing `text` is high, gutters included.
double fieldLine(const platform::TextFormat& format, const std::string& text) {
  platform::TextField tf;
  tf.setMultiline(false);
  tf.setDefaultTextFormat(format);
  tf.setText(text);
  EXPECT_EQ(tf.numLines(), 1) << text;
  return tf.textHeight() + 2 * platform::TextField::kGutter;
}

TEST(Layout, ALineIsWhatAFieldMeasuresForOneLineOfItsText) {
  text_test::useAppFonts();
  for (const Face& face : kFaces) {
    SCOPED_TRACE(std::string(face.font) + " " + std::to_string(face.size));
    const platform::TextFormat f = formatOf(face);
    const double line = lineBoxHeight(f);
    // Whole pixels, taller than the size itself: the face's ascent, descent and gap.
    EXPECT_EQ(line, static_cast<int>(line));
    EXPECT_GT(line, face.size);
    for (const char* text : {"Ag", "Select Occasion", "xxx", "Évening Gown"})
      EXPECT_EQ(line, fieldLine(f, text)) << text;
    // Asked again (from the cache), and for the same face in another colour and alignment.
    EXPECT_EQ(lineBoxHeight(f), line);
    platform::TextFormat other = f;
    other.color = 0xFFFFFF;
    other.align = platform::TextAlign::Right;
    EXPECT_EQ(lineBoxHeight(other), line);
  }
}

TEST(Layout, ALineFollowsTheFaceAndTheSize) {
  text_test::useAppFonts();
  const Face regular{platform::kFontRegular, 31, false};
  const Face larger{platform::kFontRegular, 62, false};
  const double line = lineBoxHeight(formatOf(regular));
  // Twice the size: about twice the line, never the cached line of the smaller size.
  EXPECT_NEAR(lineBoxHeight(formatOf(larger)) - 2 * platform::TextField::kGutter,
              2 * (line - 2 * platform::TextField::kGutter), 2);
  // The same size in another face or weight is measured in that face.
  for (const Face& other : {Face{platform::kFontBold, 31, false}, Face{"DejaVu Serif", 31, false}})
    EXPECT_EQ(lineBoxHeight(formatOf(other)), fieldLine(formatOf(other), "Ag")) << other.font;
}

TEST(Layout, ALabelIsADisplayOnlyLineInItsFormat) {
  const platform::TextFormat f = textFormat(30, 0x79858B, platform::TextAlign::Center);
  EXPECT_EQ(f.font, platform::kFontRegular);
  EXPECT_FALSE(f.bold);
  const std::shared_ptr<platform::TextField> label = makeLabel("caption", f);
  EXPECT_EQ(label->name(), "caption");
  EXPECT_EQ(label->defaultTextFormat(), f);
  EXPECT_EQ(label->type(), platform::TextFieldType::Dynamic);
  EXPECT_FALSE(label->takesTouches());
  EXPECT_FALSE(label->selectable());
  EXPECT_FALSE(label->multiline());
  EXPECT_FALSE(label->acceptsFocus());
}

}  // namespace
