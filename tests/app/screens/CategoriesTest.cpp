#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/UIDivider.h"
#include "app/objects/ListItem.h"
#include "app/popup/DeletePopup.h"
#include "app/screens/FacebookView.h"
#include "app/screens/FavoriteDisplay.h"
#include "app/screens/SocialScreen.h"
#include "platform/Log.h"
#include "tests/app/screens/HomeFixture.h"

using namespace kelmora;
using home_testing::HomeApp;
using Names = std::vector<std::string>;

namespace {

const Names kCategories{"Tops", "Bottoms", "Dresses", "Outerwear", "Shoes", "Accessories"};

// Ann, with two pieces in the first category, one in the second, and three favourites saved
// Monday to Wednesday, logged in on a 720 x 1280 phone (screen factor 1.125).
struct HomeList : ::testing::Test {
  HomeApp home{720, 1280};
  std::string ann;

  void SetUp() override {
    ann = home.registerUser("ann", "pw 1");
    home.addItem(ann, "1", "Blue shirt");
    home.addItem(ann, "1", "Red top");
    home.addItem(ann, "2", "Jeans");
    for (const char* day : {"Mon", "Tue", "Wed"}) home.addFavorite(ann, day);
    home.logOut();
    home.logIn("ann", "pw 1");
  }
  static int px(double reference) { return static_cast<int>(std::round(reference * 1.125)); }
};

}  // namespace

TEST_F(HomeList, PositionsHoldDividersCategoriesAndFavouritesNewestFirst) {
  ASSERT_EQ(home.list().count(), 11);
  auto categories = std::dynamic_pointer_cast<UIDivider>(home.list().getItem(0));
  auto favourites = std::dynamic_pointer_cast<UIDivider>(home.list().getItem(7));
  ASSERT_TRUE(categories && favourites);
  EXPECT_EQ(categories->label(), "CATEGORIES");
  EXPECT_EQ(favourites->label(), "FAVOURITES");
  EXPECT_EQ(categories->index, 0);
  EXPECT_EQ(favourites->index, 1);
  EXPECT_EQ(favourites, home.view().divider1);
  for (const auto& d : {categories, favourites}) {
    EXPECT_DOUBLE_EQ(d->width(), 720);
    EXPECT_EQ(d->fontSize(), px(25));
    EXPECT_EQ(d->fontPadding, px(24));
    EXPECT_EQ(d->fontColor(), 0xB4C2CBu);
    EXPECT_EQ(d->aligment(), "left");
  }

  EXPECT_EQ(home.rowNames(1), (Names{"Tops", "Bottoms", "Dresses", "Outerwear", "Shoes",
                                     "Accessories", "FAVOURITES", "Wed", "Tue", "Mon"}));
  for (int i = 1; i <= 6; ++i) {
    SCOPED_TRACE(i);
    auto r = home.row(i);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->index, i);
    EXPECT_TRUE(r->toggle);
    EXPECT_EQ(r->itemType, "");
    EXPECT_EQ(r->label(), kCategories[static_cast<size_t>(i - 1)]);  // a live label
    EXPECT_EQ(r->fontSize(), px(38));
    EXPECT_EQ(r->fontPadding, px(28));
    EXPECT_DOUBLE_EQ(r->fontTransDuration, 0.1);
  }
  for (int i : {1, 6, 8, 10}) {
    SCOPED_TRACE(i);
    auto r = home.row(i);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->fontColor(), 0x32393Du);
    EXPECT_EQ(r->fontColorDown(), 0x008ED4u);
    EXPECT_EQ(r->aligment(), "left");
  }
  for (int i = 8; i <= 10; ++i) {
    SCOPED_TRACE(i);
    auto r = home.row(i);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->index, i);
    EXPECT_FALSE(r->toggle);
    EXPECT_EQ(r->itemType, "fav");
    EXPECT_EQ(r->label(), "");  // rasterised
    EXPECT_NE(r->textTexture(), nullptr);
    EXPECT_EQ(r->fontSize(), px(35));
    EXPECT_EQ(r, home.view().favlistItems_arr[static_cast<size_t>(i - 8)]);
  }
  // One column from the window top, two pixels between rows, each as wide as the view.
  EXPECT_DOUBLE_EQ(home.list().getItem(0)->y(), 0);
  for (int i = 1; i < home.list().count(); ++i) {
    const auto above = home.list().getItem(i - 1), here = home.list().getItem(i);
    EXPECT_DOUBLE_EQ(here->x(), 0);
    EXPECT_DOUBLE_EQ(here->width(), 720) << i;
    EXPECT_DOUBLE_EQ(here->y(), above->y() + std::floor(above->height() + 2)) << i;
  }
}

// A rasterised label keeps only what its bitmap holds: no glyph may reach its edges.
TEST_F(HomeList, FavouriteLabelsKeepTheirDescenders) {
  home.addFavorite(ann, "Jogging gyp");
  home.model().loadNewFavorites();
  auto r = home.row(8);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->name(), "Jogging gyp");
  ASSERT_NE(r->textTexture(), nullptr);
  const platform::PixelBuffer& label = *r->textTexture()->buffer();
  int inked = 0;
  for (int x = 0; x < label.width(); ++x) {
    EXPECT_EQ(label.getPixel32(x, 0) >> 24, 0u) << x;
    EXPECT_EQ(label.getPixel32(x, label.height() - 1) >> 24, 0u) << x;
    for (int y = 0; y < label.height(); ++y) inked += (label.getPixel32(x, y) >> 24) > 0x80;
  }
  EXPECT_GT(inked, 100);
  // The label is centred on the row.
  EXPECT_NEAR(r->textTexture()->y() + r->textTexture()->height() / 2, r->height() / 2, 1);
}

TEST_F(HomeList, AfterLoginTheFirstCategoryIsActiveWithItsItemsAndTheSheetStaysParked) {
  EXPECT_EQ(home.categoryStates(), (Names{"ACTIV", "UP", "UP", "UP", "UP", "UP"}));
  EXPECT_EQ(home.model().activCatId, "1");
  ASSERT_EQ(home.menu().items_arr.size(), 2u);
  EXPECT_EQ(home.menu().items_arr[0].name, "Blue shirt");
  EXPECT_EQ(home.menu().items_arr[1].name, "Red top");
  EXPECT_EQ(home.menu().itemsCount, 2);
  EXPECT_EQ(home.sheet().items_arr.size(), 2u);
  EXPECT_EQ(home.sheet().category_tf->text(), "Tops");
  EXPECT_DOUBLE_EQ(home.sheet().x(), home.menu().screenPos);
  EXPECT_FALSE(home.menu().itemsActiv_bool);
  EXPECT_FALSE(home.sheet().listActive());
  // The favourites came with the types, occasions and seasons.
  EXPECT_FALSE(home.model().types_arr.empty());
  EXPECT_FALSE(home.model().season_arr.empty());
}

TEST_F(HomeList, CategoryTapSlidesTheSheetInWithThatCategory) {
  ASSERT_TRUE(home.app.host.tap("Bottoms"));
  EXPECT_EQ(home.model().activCatId, "2");
  EXPECT_EQ(home.sheet().category_tf->text(), "Bottoms");
  ASSERT_EQ(home.sheet().items_arr.size(), 1u);
  EXPECT_EQ(home.sheet().items_arr[0].name, "Jeans");
  EXPECT_EQ(home.menu().itemsCount, 1);
  EXPECT_EQ(home.categoryStates(), (Names{"UP", "ACTIV", "UP", "UP", "UP", "UP"}));
  // A category row is no favourite: the list's change keeps the main menu.
  EXPECT_EQ(Navigator::activScreen(), 1);

  home.app.advance(400);
  EXPECT_DOUBLE_EQ(home.sheet().x(), 0);
  EXPECT_TRUE(home.menu().itemsActiv_bool);
  EXPECT_TRUE(home.sheet().listActive());
  EXPECT_EQ(home.stage().inputMode(), platform::InputMode::Gesture);
  // The covered categories take no touches any more.
  EXPECT_FALSE(home.app.host.findTouchable("Dresses").has_value());
}

TEST_F(HomeList, AnEmptyCategoryEmptiesTheGridButKeepsTheItemsCount) {
  ASSERT_TRUE(home.app.host.tap("Shoes"));
  EXPECT_EQ(home.model().activCatId, "5");
  EXPECT_EQ(home.sheet().category_tf->text(), "Shoes");
  EXPECT_TRUE(home.sheet().items_arr.empty());
  EXPECT_EQ(home.menu().itemsCount, 2);
  ASSERT_EQ(home.menu().items_arr.size(), 2u);  // the rows last given to setItems
  EXPECT_EQ(home.menu().items_arr[0].name, "Blue shirt");
}

TEST_F(HomeList, ThirdFavouriteOpensTheViewerOnIt) {
  // The third favourite lies below the window: scroll the list up first.
  ASSERT_FALSE(home.app.host.findTouchable("Mon").has_value());
  home.app.host.drag(300, 1000, 300, 500, 400);
  home.app.advance(3000);
  ASSERT_TRUE(home.app.host.tap("Mon"));
  EXPECT_EQ(home.menu().activFavorite, 10);
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::FavoriteDisplay);
  ASSERT_TRUE(home.model().favorites_arr.has_value());
  EXPECT_EQ(home.model().favorites_arr->at(static_cast<size_t>(home.menu().activFavorite - 8)).name,
            "Mon");
  home.settle();
  EXPECT_TRUE(home.main().favoriteDisplay->visible());
  EXPECT_FALSE(home.menu().visible());
}

TEST_F(HomeList, DeletingTheFavouriteOnViewDeletesThatOneAndRebuildsTheSection) {
  // The viewer stepped from the first favourite to the second.
  home.menu().activFavorite = 9;
  home.menu().deleteFavorite();
  EXPECT_EQ(home.storedFavorites(ann), (Names{"Wed", "Mon"}));
  EXPECT_FALSE(std::filesystem::exists(home.favoriteFile(ann, "Tue")));
  EXPECT_TRUE(std::filesystem::exists(home.favoriteFile(ann, "Wed")));
  EXPECT_EQ(home.rowNames(7), (Names{"FAVOURITES", "Wed", "Mon"}));
  EXPECT_EQ(home.row(9)->index, 9);
  ASSERT_EQ(home.view().favlistItems_arr.size(), 2u);

  // Positions that hold no favourite delete nothing.
  for (int position : {0, 7, 10, -3}) {
    home.menu().activFavorite = position;
    home.menu().deleteFavorite();
    EXPECT_EQ(home.storedFavorites(ann).size(), 2u) << position;
  }

  // The last one gone, the section is empty; the next favourite takes position 8.
  for (int i = 0; i < 2; ++i) {
    home.menu().activFavorite = 8;
    home.menu().deleteFavorite();
  }
  EXPECT_TRUE(home.storedFavorites(ann).empty());
  // Two dividers, six categories and the empty section's "noFavourites" row.
  EXPECT_EQ(home.list().count(), 9);
  EXPECT_EQ(home.list().getItem(8)->name(), "noFavourites");
  EXPECT_TRUE(home.view().favlistItems_arr.empty());
  EXPECT_FALSE(home.model().favorites_arr.has_value());
  EXPECT_FALSE(home.view().favorites_arr.has_value());
  home.addFavorite(ann, "Thu");
  home.model().loadNewFavorites();
  EXPECT_EQ(home.rowNames(7), (Names{"FAVOURITES", "Thu"}));
  EXPECT_EQ(home.row(8)->index, 8);
  EXPECT_EQ(home.row(8)->itemType, "fav");
}

// The favourites follow the categories the database holds, however many: the first one
// stands right after the "FAVOURITES" divider, and the viewer and the delete popup address
// favourites by that position.
TEST(HomeListCategories, FavouritesStartAfterTheDividerThatFollowsTheCategories) {
  struct Case {
    int categories;
    const char* change;  // what turns the template's six categories into `categories`
  };
  for (const Case c : {Case{5, "DELETE FROM Categories WHERE CatId = 6"}, Case{6, nullptr},
                       Case{7, "INSERT INTO Categories (CatName) VALUES ('Swimwear')"}}) {
    SCOPED_TRACE(c.categories);
    HomeApp home{640, 960};
    if (c.change) home.sql(c.change);
    const std::string ann = home.registerUser("ann", "pw");
    for (const char* day : {"Mon", "Tue", "Wed"}) home.addFavorite(ann, day);
    home.logOut();
    home.logIn("ann", "pw");

    const int divider = c.categories + 1;
    ASSERT_EQ(home.list().count(), c.categories + 5);
    EXPECT_EQ(home.list().getItem(divider), home.view().divider1);
    EXPECT_EQ(home.view().firstFavoritePosition(), c.categories + 2);
    EXPECT_EQ(home.rowNames(divider), (Names{"FAVOURITES", "Wed", "Tue", "Mon"}));

    // Tapping the second favourite opens the viewer on it.
    home.app.host.drag(300, 800, 300, 200, 400);
    home.app.advance(3000);
    ASSERT_TRUE(home.app.host.tap("Tue"));
    EXPECT_EQ(home.menu().activFavorite, c.categories + 3);
    EXPECT_EQ(Navigator::activScreen(), 4);
    const size_t shown =
        static_cast<size_t>(home.menu().activFavorite - home.view().firstFavoritePosition());
    ASSERT_TRUE(home.model().favorites_arr.has_value());
    EXPECT_EQ(home.model().favorites_arr->at(shown).name, "Tue");
    home.settle();

    // Positions that hold no favourite delete nothing: the divider, one past the last.
    for (int position : {divider, c.categories + 5}) {
      home.menu().activFavorite = position;
      home.menu().deleteFavorite();
      EXPECT_EQ(home.storedFavorites(ann).size(), 3u) << position;
    }

    // The delete popup's favourite mode deletes the one on view.
    home.menu().activFavorite = c.categories + 3;
    home.main().favoriteDisplay->openDelete();
    ASSERT_TRUE(home.app.host.tap("deleteConfirm"));
    EXPECT_EQ(home.storedFavorites(ann), (Names{"Wed", "Mon"}));
    EXPECT_FALSE(std::filesystem::exists(home.favoriteFile(ann, "Tue")));
    EXPECT_TRUE(std::filesystem::exists(home.favoriteFile(ann, "Wed")));
    EXPECT_TRUE(std::filesystem::exists(home.favoriteFile(ann, "Mon")));
    EXPECT_EQ(home.rowNames(divider), (Names{"FAVOURITES", "Wed", "Mon"}));
  }
}

TEST_F(HomeList, ASecondLoginShowsOnlyTheNewUsersFavourites) {
  home.logOut();
  const std::string bob = home.registerUser("bob", "pw 2");
  EXPECT_EQ(home.list().count(), 9) << "with the empty favourites section's row";
  EXPECT_TRUE(home.view().favlistItems_arr.empty());
  EXPECT_FALSE(home.view().favorites_arr.has_value());
  EXPECT_EQ(home.rowNames(7), (Names{"FAVOURITES", "noFavourites"}))
      << "an empty section says how to fill it";
  home.addFavorite(bob, "Gym");
  home.logOut();
  home.logIn("bob", "pw 2");
  EXPECT_EQ(home.rowNames(1), (Names{"Tops", "Bottoms", "Dresses", "Outerwear", "Shoes",
                                     "Accessories", "FAVOURITES", "Gym"}));
  EXPECT_EQ(home.categoryStates(), (Names{"ACTIV", "UP", "UP", "UP", "UP", "UP"}));
  EXPECT_TRUE(home.sheet().items_arr.empty());  // Bob owns no pieces
}

// A login whose read of the pieces fails shows an empty grid: never the pieces, nor the
// selection, of the user before.
TEST_F(HomeList, ASecondLoginWhosePiecesCannotBeReadShowsNoneOfTheFormerUsers) {
  ASSERT_TRUE(home.app.host.tap("Tops"));
  home.app.advance(400);
  ASSERT_EQ(home.sheet().items_arr.size(), 2u);
  ASSERT_TRUE(home.app.host.tap(home.sheet().rowAt(1)->name()));
  ASSERT_EQ(home.model().activItem.value().name, "Red top");
  home.logOut();

  platform::log::setEcho(false);
  home.sql("ALTER TABLE Items RENAME TO ItemsAway");
  home.registerUser("bob", "pw 2");
  home.sql("ALTER TABLE ItemsAway RENAME TO Items");
  platform::log::setEcho(true);

  EXPECT_TRUE(home.sheet().items_arr.empty());
  EXPECT_EQ(home.sheet().itemsList->count(), 0);
  EXPECT_FALSE(home.sheet().activItem);
  EXPECT_FALSE(home.model().activItem.has_value());
}

TEST_F(HomeList, ARepeatedFavouritesReadReplacesTheSection) {
  home.model().loadFavorites();
  EXPECT_EQ(home.list().count(), 11);
  EXPECT_EQ(home.rowNames(8), (Names{"Wed", "Tue", "Mon"}));
  EXPECT_EQ(home.view().favlistItems_arr.size(), 3u);
}

TEST_F(HomeList, HeaderTouchDownOpensTheProfileAndSettingsTheSettings) {
  const auto header = home.app.host.findTouchable("header");
  ASSERT_TRUE(header.has_value());
  home.app.host.touchDown(header->x, header->y);
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Profile);  // at once, before the release
  home.app.host.touchUp(header->x, header->y);
  home.settle();
  home.main().navigator->goBackScreen();
  home.settle();
  ASSERT_EQ(Navigator::activScreen(), 1);

  const auto settings = home.app.host.findTouchable("settings");
  ASSERT_TRUE(settings.has_value());
  EXPECT_DOUBLE_EQ(home.view().settings->x(), px(29));
  EXPECT_DOUBLE_EQ(home.view().settings->y(), px(23));
  // Settings moves on the release, not the press.
  home.app.host.touchDown(settings->x, settings->y);
  EXPECT_EQ(Navigator::activScreen(), 1);
  home.app.host.touchUp(settings->x, settings->y);
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Settings);
}

TEST_F(HomeList, SetUserImageShowsTheNewPhotoInTheFrame) {
  for (int side : {30, 12}) {
    auto photo = std::make_shared<platform::Picture>(
        platform::PixelBuffer::create(side, 20, true, 0xFF336699));
    home.menu().setUserImage(photo);
    ASSERT_EQ(home.view().image_sp->numChildren(), 1);
    EXPECT_EQ(home.view().image_sp->getChildAt(0), photo);
    EXPECT_DOUBLE_EQ(photo->width(), px(79));
    EXPECT_DOUBLE_EQ(photo->height(), px(79));
  }
}

namespace {

// Cleo logged out again, on a 640 x 960 phone, with whatever photo a case gives her: the
// login is then made by hand so that the moment of the move to the main menu can be seen.
struct HeaderPhoto : ::testing::Test {
  HomeApp home{640, 960};
  std::string cleo;

  void SetUp() override {
    cleo = home.registerUser("cleo", "pw");
    home.logOut();
  }
  std::filesystem::path profileDir() {
    return home.app.docs.path() / ".kelmora" / "images" / "profile";
  }
  void givePhoto(const std::string& file) {
    home.sql("UPDATE Profile SET UserImage = ? WHERE UserId = ?", {{"", file}, {"", cleo}});
    // The accounts in memory are read again on the next login.
    home.model().loadUsers();
    home.settle();
  }
  // Logs in without letting the time move on.
  void startLogin() {
    ASSERT_TRUE(home.model().setLogin("cleo", "pw"));
    home.main().startScreen->startAppliacation();
  }
  // Lets the photo's decode finish and its result arrive on the next tick.
  void finishLoad() {
    home.view().photoLoad().waitUntilDecoded();
    home.app.advance(20);
  }
};

}  // namespace

TEST_F(HeaderPhoto, AUserWithoutAPhotoReachesTheMainMenuAtOnce) {
  startLogin();
  EXPECT_EQ(Navigator::activScreen(), 1);
  EXPECT_EQ(home.view().name_tf->text(), "cleo");
  EXPECT_EQ(home.view().image_sp->numChildren(), 0);
  EXPECT_EQ(home.model().user_obj._userImageBitmap, nullptr);
}

TEST_F(HeaderPhoto, APhotoIsShownInTheFrameBeforeTheMainMenuComes) {
  HomeApp::writePng(profileDir() / "cleo.jpg", 50, 30);
  givePhoto("cleo.jpg");
  startLogin();
  // The header is not ready while the photo loads.
  EXPECT_EQ(Navigator::activScreen(), 0);
  finishLoad();
  EXPECT_EQ(Navigator::activScreen(), 1);

  ASSERT_EQ(home.view().image_sp->numChildren(), 1);
  auto shown = std::dynamic_pointer_cast<platform::Picture>(home.view().image_sp->getChildAt(0));
  ASSERT_TRUE(shown);
  EXPECT_DOUBLE_EQ(shown->width(), 79);  // stretched to the square
  EXPECT_DOUBLE_EQ(shown->height(), 79);
  EXPECT_TRUE(shown->smoothing());
  EXPECT_DOUBLE_EQ(home.view().image_sp->x(), 30);
  EXPECT_DOUBLE_EQ(home.view().image_sp->y(), 12);
  // The user record keeps a picture of its own over the same pixels.
  const auto& kept = home.model().user_obj._userImageBitmap;
  ASSERT_TRUE(kept);
  EXPECT_NE(kept, shown);
  EXPECT_EQ(kept->buffer(), shown->buffer());
  EXPECT_EQ(kept->buffer()->width(), 50);
}

TEST_F(HeaderPhoto, TheShareFormShowsTheUsersPhotoAndNameAndNeverAnEarlierUsers) {
  // A landscape photo, 50 x 30: its middle square goes to the form.
  HomeApp::writePng(profileDir() / "cleo.jpg", 50, 30);
  givePhoto("cleo.jpg");
  startLogin();
  finishLoad();
  const FacebookView& form = *home.main().socialPopup->facebookView;
  EXPECT_EQ(form.userName()->text(), "cleo");
  ASSERT_NE(form.userPicture()->buffer(), nullptr);
  EXPECT_EQ(form.userPicture()->buffer()->width(), 100);
  EXPECT_EQ(form.userPicture()->buffer()->height(), 100);

  // The next user has no photo: the form shows that user's name and no picture.
  home.logOut();
  home.registerUser("dora", "pw");
  home.settle();
  EXPECT_EQ(form.userName()->text(), "dora");
  EXPECT_EQ(form.userPicture()->buffer(), nullptr);
}

TEST_F(HeaderPhoto, APhotoThatCannotBeLoadedLeavesTheFrameEmptyAndStillMovesOn) {
  struct Case {
    const char* file;
    const char* bytes;  // nullptr: the file does not exist
  };
  for (const Case c :
       {Case{"gone.jpg", nullptr}, Case{"broken.jpg", "not a picture"}, Case{"empty.jpg", ""}}) {
    SCOPED_TRACE(c.file);
    if (c.bytes) {
      std::filesystem::create_directories(profileDir());
      std::ofstream(profileDir() / c.file, std::ios::binary) << c.bytes;
    }
    givePhoto(c.file);
    // A photo shown before stays out of the new user's frame.
    home.view().setUserImage(std::make_shared<platform::Picture>(
        platform::PixelBuffer::create(10, 10, true, 0xFF336699)));
    platform::log::clear();
    startLogin();
    finishLoad();
    EXPECT_EQ(Navigator::activScreen(), 1);
    EXPECT_EQ(home.view().image_sp->numChildren(), 0);
    EXPECT_EQ(home.model().user_obj._userImageBitmap, nullptr);
    EXPECT_TRUE(platform::log::contains("The profile photo could not be loaded"));
    EXPECT_EQ(home.list().count(), 9);  // the list came all the same, no favourite yet
    home.logOut();
  }
}

// The photo's name is a file of the profile folder: one naming a place outside it is not
// read, whatever lies there.
TEST_F(HeaderPhoto, APhotoNameOutsideTheProfileFolderIsNotRead) {
  const std::filesystem::path outside = home.app.docs.path() / ".kelmora" / "images" / "x.png";
  HomeApp::writePng(outside, 20, 20);
  for (const std::string& name : {std::string("../x.png"), std::string("sub/../../x.png"),
                                  outside.string(), std::string(".."), std::string(".")}) {
    SCOPED_TRACE(name);
    givePhoto(name);
    platform::log::clear();
    startLogin();
    home.settle();
    EXPECT_EQ(Navigator::activScreen(), 1);
    EXPECT_EQ(home.view().image_sp->numChildren(), 0);
    EXPECT_EQ(home.model().user_obj._userImageBitmap, nullptr);
    EXPECT_TRUE(platform::log::contains("profile photo"));
    home.logOut();
  }
}

// A new photo handed over while the stored one still loads stays the one shown; the load
// still moves the app on.
TEST_F(HeaderPhoto, ANewPhotoGivenWhileTheStoredOneLoadsStaysInTheFrame) {
  HomeApp::writePng(profileDir() / "cleo.jpg", 50, 30);
  givePhoto("cleo.jpg");
  startLogin();
  ASSERT_EQ(Navigator::activScreen(), 0);
  auto fresh =
      std::make_shared<platform::Picture>(platform::PixelBuffer::create(12, 12, true, 0xFF336699));
  home.menu().setUserImage(fresh);
  finishLoad();
  home.settle();
  EXPECT_EQ(Navigator::activScreen(), 1);
  ASSERT_EQ(home.view().image_sp->numChildren(), 1);
  EXPECT_EQ(home.view().image_sp->getChildAt(0), fresh);
}

TEST_F(HeaderPhoto, ALaterHeaderRefreshReplacesAPhotoStillLoading) {
  HomeApp::writePng(profileDir() / "cleo.jpg", 50, 30);
  givePhoto("cleo.jpg");
  startLogin();
  ASSERT_EQ(Navigator::activScreen(), 0);
  // Before the photo arrives the user is shown again, now without one.
  UserRecord plain = home.model().user_obj;
  plain._userImage.clear();
  home.menu().setUser(plain);
  EXPECT_EQ(Navigator::activScreen(), 1);
  home.settle();
  EXPECT_EQ(home.view().image_sp->numChildren(), 0);
  EXPECT_EQ(home.model().user_obj._userImageBitmap, nullptr);
}

TEST_F(HeaderPhoto, AFacebookPictureThatCannotBeFetchedStillEndsOnTheMainMenu) {
  home.main().facebookLogin_bool = true;
  UserRecord user;
  user._id = "5550001";
  user._userName = "Cleo on Facebook";
  user._userImage = "https://graph.example/5550001/picture?type=large";
  home.menu().setUser(user);
  home.settle();
  EXPECT_EQ(Navigator::activScreen(), 1);
  EXPECT_EQ(home.view().name_tf->text(), "Cleo on Facebook");
  EXPECT_EQ(home.view().image_sp->numChildren(), 0);
  EXPECT_EQ(home.view().user_obj._userImage, user._userImage);
  home.main().facebookLogin_bool = false;
}

// A long favourites section: only the rows in and near the window exist, with their labels
// drawn; far favourites are records until the list comes to them, and then keep their
// positions, names and taps.
TEST(HomeListLong, FavouritesExistOnlyNearTheWindowAndKeepTheirPositions) {
  HomeApp home{720, 1280};
  const std::string cy = home.registerUser("cy", "pw 2");
  const int n = 400;
  home.sql(
      "INSERT INTO Favorites (FavName, FavImage, FavItem, UserId) WITH RECURSIVE k(i) AS (SELECT "
      "1 UNION ALL SELECT i + 1 FROM k WHERE i < 400) SELECT 'Outfit ' || i, 'o.jpg', '0', ? "
      "FROM k",
      {{"", cy}});
  home.logOut();
  home.logIn("cy", "pw 2");
  UIList& list = home.list();
  const int first = home.view().firstFavoritePosition();
  ASSERT_EQ(list.count(), first + n);
  ASSERT_EQ(home.view().favorites_arr->size(), static_cast<size_t>(n));
  const size_t madeAtTop = home.view().favlistItems_arr.size();
  EXPECT_GT(madeAtTop, 0u);
  EXPECT_LT(madeAtTop, 40u);
  EXPECT_EQ(home.view().favlistItems_arr.front()->name(), "Outfit 400") << "newest first";
  EXPECT_EQ(list.getItem(first + n - 1), nullptr);

  // Down to the oldest: the rows made follow, and each is the favourite of its position.
  list.revealVirtualRow(n - 1);
  home.app.advance(100);
  const auto oldest = home.row(first + n - 1);
  ASSERT_TRUE(oldest);
  EXPECT_EQ(oldest->name(), "Outfit 1");
  EXPECT_EQ(oldest->index, first + n - 1);
  EXPECT_NE(oldest->textTexture(), nullptr);
  EXPECT_LT(home.view().favlistItems_arr.size(), 40u);
  for (const auto& r : home.view().favlistItems_arr) {
    EXPECT_EQ(r->name(), "Outfit " + std::to_string(n - (r->index - first))) << r->index;
    EXPECT_EQ(r->parent_class(), &list);
  }
  EXPECT_EQ(list.getItem(first), nullptr) << "the newest, far up, was let go of";
  // Its row lies where a list of every row would put it.
  const double step = home.row(first + n - 1)->y() - home.row(first + n - 2)->y();
  EXPECT_DOUBLE_EQ(
      oldest->y(),
      home.view().divider1->y() + std::floor(home.view().divider1->height() + 2) + (n - 1) * step);
  // Back at the top, the oldest is asked for by name, as a script's "tap @Outfit 1" asks: it
  // is scrolled into view and opened.
  list.revealVirtualRow(0);
  home.app.advance(100);
  ASSERT_EQ(list.getItem(first + n - 1), nullptr);
  ASSERT_TRUE(home.app.host.tap("Outfit 1"));
  home.app.advance(1000);
  EXPECT_EQ(home.main().mainMenu->activFavorite, first + n - 1);
}
