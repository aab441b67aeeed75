#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/ScreenIndex.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIListItem.h"
#include "app/objects/ListItem.h"
#include "app/popup/DeletePopup.h"
#include "app/popup/NewItem.h"
#include "app/popup/SaveFavPopup.h"
#include "app/screens/AddNewItem.h"
#include "app/screens/Categories.h"
#include "app/screens/FavoriteDisplay.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "app/screens/Tryon.h"
#include "platform/Log.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Journey.h"
#include "tests/support/JpegFacts.h"

using namespace kelmora;
using testing_support::AppHarness;

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// A user composes an outfit, saves it under names (one refused as taken), views the saved
// outfits, pages through them both ways, deletes the one shown and then the rest, and finds
// after a restart exactly what was left; every step by touch, as at the device.
struct FavoritesFlow : ::testing::Test {
  std::unique_ptr<AppHarness> app = std::make_unique<AppHarness>(640, 960);

  void SetUp() override {
    platform::log::setEcho(false);
    app->startUp();
  }
  void TearDown() override { platform::log::setEcho(true); }

  // The app is built again for the restart, so the steps are taken on the one there is.
  testing_support::Journey go() { return testing_support::Journey(*app); }
  void settle() { go().settle(); }
  void tap(const std::string& name) { go().tap(name); }
  void tapRow(const std::string& row) { go().tapRow(row); }
  Tryon& tryon() { return *app->main->tryon; }
  FavoriteDisplay& viewer() { return *app->main->favoriteDisplay; }
  Categories& home() { return *app->main->mainMenu->catScreen; }
  Names homeRows() {
    Names names;
    for (const auto& row : home().favlistItems_arr) names.push_back(row->name());
    return names;
  }
  fs::path favorites() const {
    return app->docs.path() / ".kelmora" / "favorites" / app->main->userID;
  }

  void registerAccount() { go().registerAccount("ada", "pw"); }
  void addShirt() {
    go().addPiece({"Linen shirt", "Shirt", "Work", "Summer", "photos/clothes-shirt.jpg"});
  }
  // Save under `name` from the try-on screen; true when the popup took it.
  bool save(const std::string& name) {
    if (!app->main->saveFavPopup->visible()) tap("saveButton");
    tap("favName_tf");
    app->host.type(name);
    _composite = tryon().getTryonBitmapdata();
    tap("saveFavDone");
    if (app->main->saveFavPopup->visible()) return false;
    for (int i = 0; i < 400 && tryon().preloadShown(); ++i) app->advance(50);
    EXPECT_FALSE(tryon().preloadShown());
    const FavoriteRecord& newest = app->main->model->favorites_arr->front();
    EXPECT_EQ(newest.name, name);
    testing_support::expectSavedOutfit(favorites() / newest.image, *_composite);
    return true;
  }
  void page(const std::string& how) {
    if (how == "swipe left")
      app->host.drag(500, 500, 150, 500, 150);
    else if (how == "swipe right")
      app->host.drag(150, 500, 500, 500, 150);
    else
      tap(how);
    app->advance(500);
  }
  void deleteShown() {
    tap("deleteFav");
    tap("deleteConfirm");
    app->advance(500);
  }

  platform::PixelBufferPtr _composite;
};

TEST_F(FavoritesFlow, SaveViewPageDeleteAndFindWhatWasLeftAfterARestart) {
  registerAccount();
  tap("Tops");
  settle();
  addShirt();
  Items& sheet = *app->main->mainMenu->itemsScreen;
  ASSERT_EQ(sheet.items_arr.size(), 1u);
  tap(sheet.rowAt(0)->name());
  app->advance(400);
  tap("tryonButton");
  settle();
  ASSERT_EQ(Navigator::activScreen(), ScreenIndex::Tryon);
  ASSERT_EQ(tryon().layers().size(), 1u);

  // Three looks, the shirt moved between them; a taken name is refused, one differing in case
  // is not.
  ASSERT_TRUE(save("Monday"));
  app->host.drag(320, 480, 200, 400, 300);
  app->advance(50);
  ASSERT_TRUE(save("Tuesday"));
  EXPECT_FALSE(save("Monday"));
  EXPECT_EQ(app->main->saveFavPopup->name_tf->text(), "Name is Taken!");
  // In the error colour, so that it is not taken for a name typed.
  EXPECT_EQ(app->main->saveFavPopup->name_tf->textFormat().color, art::colour::kError);
  app->host.drag(200, 400, 420, 600, 300);
  app->advance(50);
  ASSERT_TRUE(save("monday"));
  EXPECT_EQ(homeRows(), (Names{"monday", "Tuesday", "Monday"}));

  // Home, the sheet parked, and the middle look opened from its row.
  tap("itemTryonButton");
  settle();
  tap("itemButton");
  settle();
  tapRow("Tuesday");
  settle();
  ASSERT_EQ(Navigator::activScreen(), ScreenIndex::FavoriteDisplay);
  EXPECT_EQ(viewer().nameText(), "Tuesday");
  ASSERT_NE(viewer().shownPicture(), nullptr);

  struct Step {
    const char* how;
    const char* shown;
  };
  for (const Step s :
       {Step{"nextFav", "Monday"}, Step{"nextFav", "monday"}, Step{"prevFav", "Monday"},
        Step{"swipe right", "Tuesday"}, Step{"swipe right", "monday"},
        Step{"swipe left", "Tuesday"}, Step{"swipe left", "Monday"}}) {
    SCOPED_TRACE(s.how);
    page(s.how);
    EXPECT_EQ(viewer().nameText(), s.shown);
    EXPECT_EQ(viewer().pictureArea()->numChildren(), 1);
  }

  // The one shown (the oldest) goes; the one before it in the list is shown.
  deleteShown();
  EXPECT_EQ(homeRows(), (Names{"monday", "Tuesday"}));
  EXPECT_EQ(viewer().nameText(), "Tuesday");
  EXPECT_FALSE(fs::exists(favorites() / "Monday_0.jpg"));

  // Back home and in again on the newest; delete it, then the last one.
  tap("favBack");
  settle();
  ASSERT_EQ(Navigator::activScreen(), ScreenIndex::MainMenu);
  tapRow("monday");
  settle();
  EXPECT_EQ(viewer().nameText(), "monday");
  deleteShown();
  EXPECT_EQ(viewer().nameText(), "Tuesday");
  EXPECT_EQ(homeRows(), (Names{"Tuesday"}));
  tap("favBack");
  settle();
  tapRow("Tuesday");
  settle();
  deleteShown();
  settle();
  ASSERT_EQ(Navigator::activScreen(), ScreenIndex::MainMenu);
  EXPECT_TRUE(homeRows().empty());
  EXPECT_FALSE(app->main->model->favorites_arr.has_value());
  EXPECT_TRUE(fs::is_empty(favorites()));

  // One look saved again, so that the restart has something to find.
  tap("itemButton");
  settle();
  tap(sheet.rowAt(0)->name());
  app->advance(400);
  tap("tryonButton");
  settle();
  ASSERT_TRUE(save("Friday"));

  // A restart over the same documents folder finds exactly Friday.
  testing_support::TempDir kept;
  fs::copy(app->docs.path() / ".kelmora", kept / ".kelmora", fs::copy_options::recursive);
  app.reset();
  app = std::make_unique<AppHarness>(640, 960);
  fs::copy(kept / ".kelmora", app->docs.path() / ".kelmora", fs::copy_options::recursive);
  app->startUp();
  tap("login_button");
  tap("user_tf");
  app->host.type("ada");
  tap("pass_tf");
  app->host.type("pw");
  tap("loginDone");
  settle();
  ASSERT_EQ(Navigator::activScreen(), ScreenIndex::MainMenu);
  EXPECT_EQ(homeRows(), (Names{"Friday"}));
  const auto& left = app->main->model->favorites_arr;
  ASSERT_TRUE(left.has_value());
  ASSERT_EQ(left->size(), 1u);
  const std::vector<fs::path> files(fs::directory_iterator(favorites()), {});
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string(), left->front().image);
  tapRow("Friday");
  settle();
  EXPECT_EQ(viewer().nameText(), "Friday");
  EXPECT_NE(viewer().shownPicture(), nullptr);
}

}  // namespace
