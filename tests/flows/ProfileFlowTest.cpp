#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/ScreenIndex.h"
#include "app/mobile/ui/UIButton.h"
#include "app/screens/Categories.h"
#include "app/screens/MainMenu.h"
#include "app/screens/Profile.h"
#include "platform/display/Picture.h"
#include "platform/io/ImageDecode.h"
#include "platform/text/TextField.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Journey.h"

using namespace kelmora;
namespace fs = std::filesystem;

namespace {

// The profile as its user keeps it: texts in several scripts with emoji.
struct ProfileTexts {
  std::string name = "Анна Ōkubo 🌸";
  std::string gender = "женщина ♀";
  std::string location = "東京 🗼";
  std::string email = "анна@пример.рф";
};

struct ProfileFlow : ::testing::Test {
  testing_support::AppHarness app{640, 960};
  testing_support::Journey journey{app};

  void SetUp() override { app.startUp(); }

  Profile& profile() { return *app.main->profile; }
  Categories& home() { return *app.main->mainMenu->catScreen; }
  void openProfile() {
    journey.tap("header");
    journey.settle();
    ASSERT_EQ(Navigator::activScreen(), ScreenIndex::Profile);
  }
  // Focus, select all, type: the field then holds just the typed text.
  void retype(const std::string& field, const std::string& text) {
    journey.tap(field);
    app.host.key(platform::Key::A, {.shift = false, .ctrl = true, .alt = false});
    app.host.type(text);
  }
  std::shared_ptr<platform::Picture> headerPhoto() {
    if (home().image_sp->numChildren() == 0) return nullptr;
    return std::dynamic_pointer_cast<platform::Picture>(home().image_sp->children().back());
  }
  void expectTexts(const ProfileTexts& t) {
    EXPECT_EQ(profile().userName_tf->text(), t.name);
    EXPECT_EQ(profile().gender_tf->text(), t.gender);
    EXPECT_EQ(profile().location_tf->text(), t.location);
    EXPECT_EQ(profile().email_tf->text(), t.email);
  }
  fs::path profileFolder() { return app.docs.path() / ".kelmora" / "images" / "profile"; }
};

// The mean difference per channel between the stored photo and the same square of the
// picture it came from, at a grid of points (the JPEG at quality 80 changes each pixel a
// little, a shifted or turned square changes them a lot).
double meanDifference(const platform::PixelBuffer& stored, const platform::PixelBuffer& source,
                      int offsetX, int offsetY) {
  double sum = 0;
  int n = 0;
  for (int y = 5; y < stored.height(); y += 97)
    for (int x = 5; x < stored.width(); x += 89) {
      const uint32_t a = stored.getPixel(x, y), b = source.getPixel(x + offsetX, y + offsetY);
      for (int shift : {0, 8, 16})
        sum +=
            std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
      n += 3;
    }
  return sum / n;
}

}  // namespace

TEST_F(ProfileFlow, APhotoAndTextsInAnyScriptAreSavedAndFoundAgainAtTheNextLoginOnly) {
  journey.registerAccount("ann", "secret");
  const std::string ann = app.main->userID;
  openProfile();
  EXPECT_EQ(profile().shownPhoto(), nullptr);

  // The 13-megapixel phone photo from the library.
  const fs::path fixture = fs::path(KELMORA_FIXTURES_DIR) / "photos/person-13mp.jpg";
  journey.tap("profilePhoto");
  journey.tap("imageChooseChoose");
  app.host.media().pick(fixture);
  app.advance(300);
  ASSERT_NE(profile().newImage, nullptr);
  EXPECT_EQ(profile().newImage->width(), 3120);
  EXPECT_EQ(profile().newImage->height(), 3120);
  ASSERT_NE(headerPhoto(), nullptr);
  EXPECT_EQ(headerPhoto()->buffer(), profile().newImage);

  const ProfileTexts texts;
  retype("userName_tf", texts.name);
  retype("gender_tf", texts.gender);
  retype("location_tf", texts.location);
  retype("email_tf", texts.email);
  journey.tap("saveProfile");
  for (int i = 0; i < 600 && profile().preloadShown(); ++i) app.advance(50);
  ASSERT_FALSE(profile().preloadShown());
  journey.settle();
  // The header was refreshed from the stored photo: the save ends on the home screen.
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::MainMenu);
  EXPECT_EQ(home().name_tf->text(), texts.name);

  // The stored photo is the central square of the upright picture, at full resolution.
  const fs::path photo = profileFolder() / (ann + ".jpg");
  const platform::DecodedImage stored = platform::decodeImageFile(photo);
  ASSERT_TRUE(stored.ok()) << stored.error;
  EXPECT_EQ(stored.pixels->width(), 3120);
  EXPECT_EQ(stored.pixels->height(), 3120);
  const platform::DecodedImage source =
      platform::decodeImageFile(fixture, platform::PictureOrientation::Upright);
  ASSERT_TRUE(source.ok());
  const int top = (4208 - 3120) / 2;
  EXPECT_LT(meanDifference(*stored.pixels, *source.pixels, 0, top), 4);
  // Not the top of the picture, nor its bottom.
  EXPECT_GT(meanDifference(*stored.pixels, *source.pixels, 0, 0), 8);
  EXPECT_GT(meanDifference(*stored.pixels, *source.pixels, 0, 2 * top), 8);
  // Nothing but the photo lies in the profile folder: no temporary file is left.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(profileFolder())) {
    EXPECT_EQ(entry.path().filename(), ann + ".jpg");
    ++files;
  }
  EXPECT_EQ(files, 1);

  // Out, and in again under the new name: everything is there.
  openProfile();
  journey.tap("logoutButton");
  journey.settle();
  ASSERT_EQ(Navigator::activScreen(), ScreenIndex::Start);
  journey.logIn(texts.name, "secret");
  EXPECT_EQ(app.main->userID, ann);
  EXPECT_EQ(home().name_tf->text(), texts.name);
  ASSERT_NE(headerPhoto(), nullptr);
  openProfile();
  expectTexts(texts);
  ASSERT_NE(profile().shownPhoto(), nullptr);
  EXPECT_FALSE(profile().saveProfile->visible());

  // A second account sees none of it.
  journey.tap("logoutButton");
  journey.settle();
  journey.registerAccount("bob", "other");
  EXPECT_NE(app.main->userID, ann);
  EXPECT_EQ(home().name_tf->text(), "bob");
  EXPECT_EQ(headerPhoto(), nullptr);
  openProfile();
  expectTexts(ProfileTexts{"bob", "", "", ""});
  EXPECT_EQ(profile().shownPhoto(), nullptr);
  EXPECT_EQ(profile().newImage, nullptr);

  // And the old name no longer logs in.
  journey.tap("logoutButton");
  journey.settle();
  EXPECT_FALSE(app.main->model->setLogin("ann", "secret"));
}

TEST_F(ProfileFlow, ATextSavedByAUserWithAPhotoRefreshesTheHeaderAndKeepsThePhoto) {
  journey.registerAccount("ann", "pw");
  const std::string ann = app.main->userID;
  openProfile();
  journey.tap("profilePhoto");
  journey.tap("imageChooseChoose");
  app.host.media().pick(fs::path(KELMORA_FIXTURES_DIR) / "photos/person-512.png");
  app.advance(300);
  journey.tap("saveProfile");
  for (int i = 0; i < 600 && profile().preloadShown(); ++i) app.advance(50);
  journey.settle();
  ASSERT_EQ(Navigator::activScreen(), ScreenIndex::MainMenu);
  const auto written = fs::last_write_time(profileFolder() / (ann + ".jpg"));

  openProfile();
  retype("location_tf", "Zürich");
  journey.tap("saveProfile");
  EXPECT_FALSE(profile().preloadShown());  // no photo to write
  journey.settle();
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::MainMenu);
  EXPECT_EQ(app.main->model->user_obj._userImage, ann + ".jpg");
  EXPECT_EQ(fs::last_write_time(profileFolder() / (ann + ".jpg")), written);
  ASSERT_NE(headerPhoto(), nullptr);
  // The stored 512-pixel JPEG, read at half its side: enough for the profile's frame.
  EXPECT_EQ(headerPhoto()->buffer()->width(), 256);
  openProfile();
  EXPECT_EQ(profile().location_tf->text(), "Zürich");
  ASSERT_NE(profile().shownPhoto(), nullptr);
}
