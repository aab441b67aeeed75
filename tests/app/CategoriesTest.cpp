/*
 * Follows a user record from the main menu's setUser to the header of the home screen: the name is
 * shown, a photo is decoded from the profile folder, and the app moves from screen 0 to screen 1.
 * With a photo file to read, the move waits for the decode, so those tests call photoArrives
 * before they look at the result. The photo holder's child count then tells a shown photo from an
 * empty frame.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/screens/Categories.h"
#include "app/screens/MainMenu.h"
#include "platform/Log.h"
#include "platform/display/Picture.h"
#include "tests/support/AppHarness.h"

using namespace kelmora;
using testing_support::AppHarness;
using testing_support::writeFile;

namespace {

// The app on the start screen, with the header's photos in the profile folder.
struct CategoriesTest : ::testing::Test {
  AppHarness app{720, 1280};

  void SetUp() override {
    app.startUp();
    // The PNG writer opens a file but makes no folders, so the folder has to exist before a test
    // writes a photo.
    std::filesystem::create_directories(profileFolder());
  }
  std::filesystem::path profileFolder() const {
    return app.docs.path() / ".kelmora" / "images" / "profile";
  }
  Categories& view() { return *app.main->mainMenu->catScreen; }
  // A small opaque PNG in the profile folder.
  void writePhoto(const std::string& name, int w, int h) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.8, 0.2, 0.1);
    cairo_paint(cr);
    cairo_destroy(cr);
    // The assertion returns from this helper only, so the helper has to stay void.
    ASSERT_EQ(cairo_surface_write_to_png(s, (profileFolder() / name).c_str()),
              CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
  }
  static UserRecord user(const std::string& name, const std::string& image) {
    UserRecord u;
    u._id = "7";
    u._userName = name;
    u._userImage = image;
    return u;
  }
  // The decode has finished; its result arrives on the next ticks.
  void photoArrives() {
    view().photoLoad().waitUntilDecoded();
    app.advance(50);
  }
};

}  // namespace

// No time is advanced here, so the move has to happen inside setUser itself.
TEST_F(CategoriesTest, UserWithoutPhotoMovesOnAtOnce) {
  app.main->mainMenu->setUser(user("Ann Lee", ""));
  EXPECT_EQ(Navigator::activScreen(), 1);
  EXPECT_EQ(view().name_tf->text(), "Ann Lee");
  EXPECT_EQ(view().user_obj._userName, "Ann Lee");
  EXPECT_EQ(view().image_sp->numChildren(), 0);
}

TEST_F(CategoriesTest, PhotoFillsTheHolderBeforeTheMoveOn) {
  writePhoto("7.png", 30, 20);
  // The model gets the record before the load, because the end of the test looks there for the
  // kept picture.
  app.main->model->user_obj = user("Ann", "7.png");
  app.main->mainMenu->setUser(app.main->model->user_obj);
  EXPECT_EQ(Navigator::activScreen(), 0);  // waits for the photo
  photoArrives();
  EXPECT_EQ(Navigator::activScreen(), 1);

  ASSERT_EQ(view().image_sp->numChildren(), 1);
  auto photo = std::dynamic_pointer_cast<platform::Picture>(view().image_sp->getChildAt(0));
  ASSERT_NE(photo, nullptr);
  // The factor is 720 / 640 = 1.125, so 79 becomes 88.875 and rounds to 89. The 30 x 20 photo is
  // drawn as an 89 x 89 square at x 34 (33.75) and y 14 (13.5).
  const double side = std::round(79 * 1.125);
  EXPECT_DOUBLE_EQ(photo->width(), side);
  EXPECT_DOUBLE_EQ(photo->height(), side);
  EXPECT_TRUE(photo->smoothing());
  EXPECT_DOUBLE_EQ(view().image_sp->x(), std::round(30 * 1.125));
  EXPECT_DOUBLE_EQ(view().image_sp->y(), std::round(12 * 1.125));
  // The user record keeps a picture of its own over the same pixels.
  const auto& kept = app.main->model->user_obj._userImageBitmap;
  ASSERT_NE(kept, nullptr);
  EXPECT_NE(kept, photo);
  EXPECT_EQ(kept->buffer(), photo->buffer());
  // The pixels keep the file's own size; only the shown picture is scaled.
  EXPECT_EQ(kept->buffer()->width(), 30);
}

TEST_F(CategoriesTest, PhotoThatCannotBeLoadedLeavesTheFrameEmptyAndMovesOn) {
  writeFile(profileFolder() / "broken.png", "not a picture");
  for (const char* file : {"missing.jpg", "broken.png"}) {
    SCOPED_TRACE(file);
    platform::log::clear();
    // The first round ends on screen 1. Without going back, the second round would find screen 1
    // even if nothing had moved.
    app.main->navigator->goForvardScreen(0);
    app.advance(900);
    app.main->mainMenu->setUser(user("Ann", file));
    photoArrives();
    EXPECT_EQ(Navigator::activScreen(), 1);
    EXPECT_EQ(view().image_sp->numChildren(), 0);
    EXPECT_EQ(view().name_tf->text(), "Ann");
    EXPECT_TRUE(platform::log::contains("profile photo could not be loaded"));
  }
}

TEST_F(CategoriesTest, ANewUserReplacesAPhotoStillLoading) {
  // The first user's file is a real picture, so a late result would show up if it were not
  // dropped.
  writePhoto("7.png", 10, 10);
  app.main->mainMenu->setUser(user("First", "7.png"));
  app.main->mainMenu->setUser(user("Second", ""));
  photoArrives();
  app.advance(200);
  EXPECT_EQ(view().name_tf->text(), "Second");
  EXPECT_EQ(view().image_sp->numChildren(), 0);
  EXPECT_EQ(app.main->model->user_obj._userImageBitmap, nullptr);
  // The next user's photo takes the place of the last one.
  writePhoto("8.png", 12, 12);
  app.main->mainMenu->setUser(user("Third", "7.png"));
  photoArrives();
  app.main->mainMenu->setUser(user("Third", "8.png"));
  photoArrives();
  ASSERT_EQ(view().image_sp->numChildren(), 1);
  auto photo = std::dynamic_pointer_cast<platform::Picture>(view().image_sp->getChildAt(0));
  // The files differ in width, 10 against 12, so the width tells which photo is shown.
  EXPECT_EQ(photo->buffer()->width(), 12);
}

TEST_F(CategoriesTest, FacebookUserWithoutAPictureLoaderStillMovesOn) {
  app.main->facebookLogin_bool = true;
  // The image is a web address here, and no tick runs before the checks, so the move waits for no
  // download.
  app.main->mainMenu->setUser(user("Kim", "https://graph.example/7/picture?type=large"));
  EXPECT_EQ(Navigator::activScreen(), 1);
  EXPECT_EQ(view().name_tf->text(), "Kim");
  EXPECT_EQ(view().image_sp->numChildren(), 0);
}
