#include "app/apputils/LabelButton.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/apputils/Device.h"
#include "app/mobile/ui/UIButton.h"
#include "platform/display/Picture.h"
#include "platform/text/Fonts.h"
#include "platform/text/TextField.h"

using namespace kelmora;

namespace {

struct LabelButtonTest : ::testing::Test {
  static void SetUpTestSuite() {
    platform::registerAppFonts(std::filesystem::path(KELMORA_ASSETS_DIR) / "fonts");
  }
  void SetUp() override { Device::use(DeviceProfile{"test", 1, false}, 640, 960); }
  void TearDown() override { Device::reset(); }
};

struct LabelCase {
  const char* label;
  bool smaller;  // set below the size asked for
  bool cut;      // ends with the ellipsis
};

// The popups' buttons at their size (38): a short word as asked, longer words of other
// languages smaller and whole, away from the face's rounded ends; only a label no size
// down to two thirds holds is cut.
TEST_F(LabelButtonTest, ALabelTooWideForTheFaceIsSetSmallerBeforeItIsCut) {
  const LabelCase cases[] = {
      {"Done", false, false},
      {"Cancel", false, false},
      {"Abbrechen", true, false},
      {"Compartir", true, false},
      {"A label far too long for any face", true, true},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.label);
    const auto button = makeLabelButton("b", c.label, 38, 0x000000);
    const platform::TextField& text = *button->textField();
    EXPECT_EQ(text.text(), c.label);
    EXPECT_EQ(text.defaultTextFormat().size < 38, c.smaller) << text.defaultTextFormat().size;
    EXPECT_GE(text.defaultTextFormat().size, 38 * 2 / 3.0 - 1);
    EXPECT_EQ(text.ellipsized(), c.cut);
    if (!c.cut) {
      EXPECT_LE(text.textWidth(), button->upTexture()->width() - 2 * 14);
    }
  }
}

}  // namespace
