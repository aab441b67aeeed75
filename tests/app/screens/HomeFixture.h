#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/mobile/ui/UIList.h"
#include "app/mobile/ui/UIListItem.h"
#include "app/screens/Categories.h"
#include "app/screens/FavoriteDisplay.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "app/screens/StartScreen.h"
#include "platform/display/Stage.h"
#include "platform/io/Database.h"
#include "tests/support/AppHarness.h"

namespace home_testing {

// The whole app on a headless stage with accounts, pieces and favourites written straight
// into its working database, so that each test sets up exactly the wardrobe it needs.
class HomeApp {
 public:
  HomeApp(int width, int height) : app(width, height) { app.startUp(); }

  testing_support::AppHarness app;

  kelmora::Main& main() { return *app.main; }
  kelmora::Model& model() { return *app.main->model; }
  kelmora::MainMenu& menu() { return *app.main->mainMenu; }
  kelmora::Categories& view() { return *app.main->mainMenu->catScreen; }
  kelmora::Items& sheet() { return *app.main->mainMenu->itemsScreen; }
  kelmora::UIList& list() { return *view().list; }
  platform::Stage& stage() { return app.host.stage(); }
  static double factor() { return kelmora::Model::getscreenFactor(); }

  // A slide: its delay and duration, and the quality restore after it.
  void settle() { app.advance(300 + 300 + 250); }

  platform::db::Rows sql(const std::string& statement,
                         const std::vector<platform::db::Param>& p = {}) {
    platform::db::Result r = platform::db::Database(model().databasePath()).run(statement, p);
    EXPECT_TRUE(r.ok()) << r.error;
    return r.rows;
  }

  // Registers and logs in (the app then shows the main menu); returns the new user's id.
  std::string registerUser(const std::string& name, const std::string& pass) {
    model().registerUser(name, pass);
    settle();
    EXPECT_EQ(kelmora::Navigator::activScreen(), 1);
    return main().userID;
  }
  void logOut() {
    main().startScreen->logOut();
    settle();
    EXPECT_EQ(kelmora::Navigator::activScreen(), 0);
  }
  // A local login as the login popup makes it.
  void logIn(const std::string& name, const std::string& pass) {
    ASSERT_TRUE(model().setLogin(name, pass));
    main().startScreen->startAppliacation();
    settle();
    ASSERT_EQ(kelmora::Navigator::activScreen(), 1);
  }

  void addItem(const std::string& userId, const std::string& catId, const std::string& name) {
    sql("INSERT INTO Items (ItemName, CatId, TypeId, OccId, SeasonId, Image, UserId) VALUES "
        "(?, ?, 1, 1, 1, ?, ?)",
        {{"", name}, {"", catId}, {"", name + ".png"}, {"", userId}});
    writePng(app.docs.path() / ".kelmora" / "thumbs" / userId / (name + ".png"), 60, 40);
  }
  // Inserted in call order, so the last one added is the newest (listed first).
  void addFavorite(const std::string& userId, const std::string& name) {
    sql("INSERT INTO Favorites (FavName, FavImage, FavItem, UserId) VALUES (?, ?, '0', ?)",
        {{"", name}, {"", name + "_0.jpg"}, {"", userId}});
    writePng(favoriteFile(userId, name), 8, 8);
  }
  std::filesystem::path favoriteFile(const std::string& userId, const std::string& name) {
    return app.docs.path() / ".kelmora" / "favorites" / userId / (name + "_0.jpg");
  }
  std::vector<std::string> storedFavorites(const std::string& userId) {
    std::vector<std::string> names;
    for (const auto& r :
         sql("SELECT FavName FROM Favorites WHERE UserId = ? ORDER BY FavId DESC", {{"", userId}}))
      names.push_back(r.at("FavName"));
    return names;
  }

  // The names of the list's rows from position `from` on.
  std::vector<std::string> rowNames(int from = 0) {
    std::vector<std::string> names;
    for (int i = from; i < list().count(); ++i) names.push_back(list().getItem(i)->name());
    return names;
  }
  std::shared_ptr<kelmora::UIListItem> row(int position) {
    return std::dynamic_pointer_cast<kelmora::UIListItem>(list().getItem(position));
  }
  // The status of the six category rows, top to bottom.
  std::vector<std::string> categoryStates() {
    std::vector<std::string> states;
    for (int i = 1; i <= 6; ++i) states.push_back(row(i) ? row(i)->status : "missing");
    return states;
  }

  // A small opaque picture file (PNG bytes, whatever the name's extension says).
  static void writePng(const std::filesystem::path& file, int w, int h) {
    std::filesystem::create_directories(file.parent_path());
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.2, 0.5, 0.7);
    cairo_paint(cr);
    cairo_destroy(cr);
    EXPECT_EQ(cairo_surface_write_to_png(s, file.c_str()), CAIRO_STATUS_SUCCESS) << file;
    cairo_surface_destroy(s);
  }
};

}  // namespace home_testing
