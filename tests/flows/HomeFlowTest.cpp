#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/objects/ListItem.h"
#include "app/popup/LoginPopup.h"
#include "tests/app/screens/HomeFixture.h"

using namespace kelmora;
using home_testing::HomeApp;

namespace {

// The home screen as a user reaches it: registered and logged in through the start screen's
// popup, on a 640 x 960 phone, with a wardrobe written beforehand.
struct HomeFlow : ::testing::Test {
  HomeApp home{640, 960};
  std::string user;

  void typeInto(const std::string& field, const std::string& text) {
    ASSERT_TRUE(home.app.host.tap(field)) << field;
    home.app.host.type(text);
  }
  void SetUp() override {
    ASSERT_TRUE(home.app.host.tap("register_button"));
    typeInto("userReg_tf", "mia");
    typeInto("passReg_tf", "s3cret");
    typeInto("passRepeatReg_tf", "s3cret");
    ASSERT_TRUE(home.app.host.tap("registerDone"));
    home.settle();
    ASSERT_EQ(Navigator::activScreen(), 1);
    user = home.main().userID;
    home.logOut();

    home.addItem(user, "1", "Linen shirt");
    home.addItem(user, "1", "Striped tee");
    home.addItem(user, "2", "Jeans");
    for (const char* name : {"Picnic", "Office", "Gala"}) home.addFavorite(user, name);

    ASSERT_TRUE(home.app.host.tap("login_button"));
    typeInto("user_tf", "mia");
    typeInto("pass_tf", "s3cret");
    ASSERT_TRUE(home.app.host.tap("loginDone"));
    home.settle();
    ASSERT_EQ(Navigator::activScreen(), 1);
  }

  double sheetX() { return home.sheet().x(); }
  double parked() { return home.menu().screenPos; }
  // The pieces the grid shows, by name, in grid order.
  std::vector<std::string> gridNames() {
    std::vector<std::string> names;
    for (const auto& row : home.sheet().rowsMade()) names.push_back(row->item().name);
    return names;
  }
  // Drags the sheet by a point just inside its left edge to `edgeX` and lets the slide end.
  void dragSheetTo(double edgeX) {
    const double grab = 10, y = Model::viewHeight() - 40;
    home.app.host.drag(sheetX() + grab, y, edgeX + grab, y, 400);
    home.app.advance(400);
  }
};

}  // namespace

TEST_F(HomeFlow, AfterLoginTheFirstCategoryIsActiveWithItsPiecesAndTheSheetParked) {
  EXPECT_EQ(home.categoryStates(),
            (std::vector<std::string>{"ACTIV", "UP", "UP", "UP", "UP", "UP"}));
  EXPECT_EQ(home.sheet().category_tf->text(), "Tops");
  EXPECT_EQ(gridNames(), (std::vector<std::string>{"Linen shirt", "Striped tee"}));
  EXPECT_DOUBLE_EQ(sheetX(), parked());
  // Parked, the grid takes no touches and the categories do.
  EXPECT_FALSE(home.sheet().listActive());
  EXPECT_TRUE(home.app.host.findTouchable("Dresses").has_value());
}

TEST_F(HomeFlow, ACategoryTapSlidesTheSheetInWithItsPieces) {
  ASSERT_TRUE(home.app.host.tap("Bottoms"));
  home.app.advance(400);
  EXPECT_DOUBLE_EQ(sheetX(), 0);
  EXPECT_EQ(home.sheet().category_tf->text(), "Bottoms");
  EXPECT_EQ(home.sheet().filter_tf->text(), "All Items");
  EXPECT_EQ(gridNames(), (std::vector<std::string>{"Jeans"}));
  EXPECT_TRUE(home.sheet().listActive());
  EXPECT_FALSE(home.app.host.findTouchable("Dresses").has_value());

  // The list button parks it again, and the categories take touches once more.
  ASSERT_TRUE(home.app.host.tap("itemButton"));
  home.app.advance(400);
  EXPECT_DOUBLE_EQ(sheetX(), parked());
  EXPECT_TRUE(home.app.host.findTouchable("Dresses").has_value());
  EXPECT_EQ(gridNames(), (std::vector<std::string>{"Jeans"}));
}

TEST_F(HomeFlow, DraggingTheSheetPastHalfSlidesItInOrOut) {
  dragSheetTo(200);
  EXPECT_DOUBLE_EQ(sheetX(), 0);
  EXPECT_TRUE(home.menu().itemsActiv_bool);
  EXPECT_EQ(home.stage().quality(), platform::RenderQuality::High);
  // The pieces of the active category came with it.
  EXPECT_EQ(gridNames(), (std::vector<std::string>{"Linen shirt", "Striped tee"}));

  dragSheetTo(250);  // not past half: back in
  EXPECT_DOUBLE_EQ(sheetX(), 0);
  dragSheetTo(420);
  EXPECT_DOUBLE_EQ(sheetX(), parked());
  EXPECT_FALSE(home.menu().itemsActiv_bool);
  EXPECT_TRUE(home.app.host.findTouchable("Shoes").has_value());
}

TEST_F(HomeFlow, FavouriteRowsOpenTheViewerOnThatFavourite) {
  struct Case {
    const char* name;
    int position;
  };
  for (const Case c : {Case{"Picnic", 10}, Case{"Gala", 8}, Case{"Office", 9}}) {
    SCOPED_TRACE(c.name);
    // The favourites lie at the end of the list, partly below its window.
    home.app.host.drag(250, 800, 250, 300, 300);
    home.app.advance(3000);
    ASSERT_TRUE(home.app.host.tap(c.name));
    EXPECT_EQ(home.menu().activFavorite, c.position);
    EXPECT_EQ(Navigator::activScreen(), ScreenIndex::FavoriteDisplay);
    home.settle();
    EXPECT_TRUE(home.main().favoriteDisplay->visible());
    EXPECT_EQ(home.model().favorites_arr->at(static_cast<size_t>(c.position - 8)).name, c.name);
    home.main().navigator->goBackScreen();
    home.settle();
    ASSERT_EQ(Navigator::activScreen(), 1);
  }
}

TEST_F(HomeFlow, ALeftSwipeOverTheShownSheetOpensTheTryOnScreen) {
  ASSERT_TRUE(home.app.host.tap("Tops"));
  home.app.advance(400);
  ASSERT_EQ(home.stage().inputMode(), platform::InputMode::Gesture);
  home.app.host.drag(450, 700, 150, 700, 120);
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Tryon);
  home.settle();
  EXPECT_FALSE(home.menu().visible());
}
