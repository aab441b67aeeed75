#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/screens/StartScreen.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "tests/app/art/TitleFit.h"
#include "tests/support/AppHarness.h"

using namespace kelmora;
using testing_support::AppHarness;

namespace {

// One screen of every row of the device profile table, and screens that match none (the
// "ANDROID_5" set enlarged by the stage width's share of 640).
struct Screen {
  const char* profile;
  int width, height;
  // Whether the title's words have room between the name and the buttons.
  bool words = true;
};
constexpr Screen kScreens[] = {
    {"IPHONE_4", 640, 960},     {"IPHONE_5", 640, 1136},    {"ANDROID_1", 480, 800},
    {"ANDROID_2", 600, 1024},   {"ANDROID_2_1", 600, 976},  {"ANDROID_3", 720, 1280},
    {"ANDROID_5", 800, 1232},   {"ANDROID_5_1", 800, 1280}, {"ANDROID_6", 768, 1280},
    {"ANDROID_6_1", 768, 1232}, {"IPAD_MINI", 768, 1024},   {"none", 1080, 1920},
    {"none", 1242, 2208},       {"none", 1536, 2048},       {"none", 500, 700},
};
// Windows held sideways. Those with a profile keep the words; without one the factor follows
// the width, the buttons reach up to the name and the words are left out.
constexpr Screen kSideways[] = {
    {"ANDROID_5_1", 1280, 800},
    {"ANDROID_3", 1280, 720},
    {"IPAD_MINI", 1024, 768},
    {"none", 800, 600, false},
};

std::shared_ptr<platform::Picture> titlePicture(const AppHarness& app, int i) {
  auto titles = std::dynamic_pointer_cast<platform::Container>(
      app.main->startScreen->getChildByName("titles"));
  if (!titles) return nullptr;
  return std::dynamic_pointer_cast<platform::Picture>(
      titles->getChildByName("title_" + std::to_string(i)));
}

platform::Rect boundsOf(const AppHarness& app, const std::string& name) {
  platform::DisplayObjectPtr obj = app.main->startScreen->getChildByName(name);
  EXPECT_NE(obj, nullptr) << name;
  return obj ? obj->getBounds(nullptr) : platform::Rect{};
}

bool inside(const platform::Rect& r, const Screen& s) {
  return r.x >= 0 && r.y >= 0 && r.right() <= s.width && r.bottom() <= s.height && !r.isEmpty();
}

std::string describe(const Screen& s) {
  return std::string(s.profile) + " " + std::to_string(s.width) + "x" + std::to_string(s.height);
}

// Each title picture of the started app on `s` covers the view and leaves the name and the
// buttons on plain background; its words stand whole just above the Facebook button, or are
// absent where `s` has no room for them.
void expectTitlesFit(const Screen& s) {
  SCOPED_TRACE(describe(s));
  AppHarness app(s.width, s.height);
  app.startUp();
  const double factor = Model::getscreenFactor();
  const platform::Rect name = boundsOf(app, "title");
  const platform::Rect facebook = boundsOf(app, "facebook_button");

  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("title_" + std::to_string(i));
    const std::shared_ptr<platform::Picture> picture = titlePicture(app, i);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->buffer(), nullptr);
    const platform::PixelBuffer& b = *picture->buffer();
    // Neither stretched nor cropped: one scale on both axes, the view's width exactly and
    // its height to within a fraction of one drawn pixel.
    const double scale = picture->scaleX();
    EXPECT_DOUBLE_EQ(picture->scaleY(), scale);
    EXPECT_TRUE(picture->smoothing());
    EXPECT_NEAR(picture->width(), s.width, 1e-6);
    EXPECT_GE(picture->height(), s.height);
    EXPECT_LT(picture->height(), s.height + scale);
    EXPECT_DOUBLE_EQ(picture->y(), 0);
    EXPECT_DOUBLE_EQ(picture->x(), i == 0 ? 0 : s.width + 5);

    // In the picture's own pixels: plain sky under the app's name, plain floor under the
    // buttons, and the words whole just above the Facebook button.
    const int nameBottom = static_cast<int>(std::ceil(name.bottom() / scale));
    const int buttonsTop = static_cast<int>(std::floor(facebook.top() / scale));
    EXPECT_EQ(title_fit::firstMixedRow(b, 0, nameBottom), -1);
    EXPECT_EQ(title_fit::coloursIn(b, buttonsTop, b.height()), 1u);
    if (!s.words) {
      EXPECT_EQ(title_fit::inkPixels(b, {0, 0, b.width(), b.height()}), 0);
      continue;
    }
    const double f = factor / scale;  // reference pixels to picture pixels
    const int band = static_cast<int>(160 * f), edge = static_cast<int>(24 * f);
    EXPECT_GT(title_fit::inkPixels(b, {0, buttonsTop - band, b.width(), band}), 400 * f * f);
    EXPECT_EQ(title_fit::inkPixels(b, {0, buttonsTop - band, edge, band}), 0);
    EXPECT_EQ(title_fit::inkPixels(b, {b.width() - edge, buttonsTop - band, edge, band}), 0);
  }
}

TEST(StartScreenFit, TitlePicturesCoverTheViewAndKeepClearOfTheNameAndTheButtons) {
  for (const Screen& s : kScreens) expectTitlesFit(s);
}

TEST(StartScreenFit, SidewaysWindowsKeepTheTitleWordsOffTheName) {
  for (const Screen& s : kSideways) expectTitlesFit(s);
}

TEST(StartScreenFit, NameAndButtonsLieInsideTheViewWithoutOverlapping) {
  std::vector<Screen> screens(std::begin(kScreens), std::end(kScreens));
  screens.insert(screens.end(), std::begin(kSideways), std::end(kSideways));
  for (const Screen& s : screens) {
    SCOPED_TRACE(describe(s));
    AppHarness app(s.width, s.height);
    app.startUp();
    const platform::Rect name = boundsOf(app, "title");
    const platform::Rect facebook = boundsOf(app, "facebook_button");
    const platform::Rect login = boundsOf(app, "login_button");
    const platform::Rect reg = boundsOf(app, "register_button");
    for (const platform::Rect& r : {name, facebook, login, reg}) EXPECT_TRUE(inside(r, s));
    // Top to bottom: the name, the Facebook button, the two local buttons side by side.
    EXPECT_LE(name.bottom(), facebook.top());
    EXPECT_LE(facebook.bottom(), login.top());
    EXPECT_DOUBLE_EQ(login.top(), reg.top());
    EXPECT_LE(login.right(), reg.left());
    // The Facebook button is centred and the pair spans its width.
    EXPECT_NEAR(facebook.left(), s.width - facebook.right(), 1);
    EXPECT_DOUBLE_EQ(login.left(), facebook.left());
    EXPECT_NEAR(reg.right(), facebook.right(), 1);
  }
}

}  // namespace
