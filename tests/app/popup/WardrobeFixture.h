#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "platform/display/Container.h"
#include "platform/io/Database.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Lookup.h"

namespace popup_testing {

// The whole app on a headless stage with one user logged in and on the main menu, and
// helpers to put pieces into the working database and to see what the items sheet got.
struct WardrobeFixture : ::testing::Test {
  testing_support::AppHarness app{640, 960};
  std::string userId;

  void SetUp() override {
    app.startUp();
    app.main->model->registerUser("ann", "pw");
    settle();
    userId = app.main->userID;
    ASSERT_FALSE(userId.empty());
    // Normally read with the favourites after the login; read again so that every test
    // starts from the full lists whatever the home screen has loaded so far.
    model().loadTypes();
    model().loadOccasion();
    model().loadSeason();
    ASSERT_FALSE(model().types_arr.empty());
    ASSERT_FALSE(model().occasion_arr.empty());
    ASSERT_FALSE(model().season_arr.empty());
  }

  // A slide: its delay and duration, and the quality restore after it.
  void settle() { app.advance(300 + 300 + 250); }

  kelmora::Model& model() { return *app.main->model; }
  kelmora::Items& sheet() { return *app.main->mainMenu->itemsScreen; }

  platform::db::Rows sql(const std::string& statement,
                         const std::vector<platform::db::Param>& params = {}) {
    platform::db::Result r = platform::db::Database(model().databasePath()).run(statement, params);
    EXPECT_TRUE(r.ok()) << r.error;
    return r.rows;
  }

  // The id of the entry called `name` in one of Model's lists.
  static std::string idOf(const kelmora::ChoiceRecords& rows, const std::string& name) {
    for (const kelmora::ChoiceRecord& r : rows)
      if (r.name == name) return r.id;
    ADD_FAILURE() << "no entry " << name;
    return {};
  }
  std::string typeId(const std::string& name) { return idOf(model().types_arr, name); }
  std::string occId(const std::string& name) { return idOf(model().occasion_arr, name); }
  std::string seasonId(const std::string& name) { return idOf(model().season_arr, name); }

  // Inserts a piece of `owner` (the logged-in user when empty) and returns its ItemId.
  std::string addPiece(const std::string& name, const std::string& catId, const std::string& type,
                       const std::string& occasion, const std::string& season,
                       std::string owner = {}) {
    if (owner.empty()) owner = userId;
    sql("INSERT INTO Items (ItemName, CatId, TypeId, OccId, SeasonId, Image, UserId) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        {{"", name},
         {"", catId},
         {"", type},
         {"", occasion},
         {"", season},
         {"", name + ".png"},
         {"", owner}});
    return sql("SELECT max(ItemId) AS id FROM Items").at(0).at("id");
  }

  // The names of the pieces the last load handed to the main menu, in their order.
  std::vector<std::string> loadedNames() {
    std::vector<std::string> names;
    for (const kelmora::ItemRecord& r : app.main->mainMenu->items_arr) names.push_back(r.name);
    return names;
  }
  // Marks the main menu's rows so that a test can tell whether anything was loaded since.
  void markLoaded() {
    kelmora::ItemRecord mark;
    mark.name = "(not reloaded)";
    app.main->mainMenu->items_arr = {mark};
  }

  std::string filterLabel() { return sheet().filter_tf->text(); }
};

}  // namespace popup_testing
