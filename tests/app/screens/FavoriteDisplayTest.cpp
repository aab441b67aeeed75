#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Model.h"
#include "app/apputils/ScreenIndex.h"
#include "app/mobile/ui/UIButton.h"
#include "app/popup/DeletePopup.h"
#include "app/screens/SocialScreen.h"
#include "platform/Log.h"
#include "tests/app/screens/HomeFixture.h"
#include "tests/support/Lookup.h"
#include "tests/support/NoticeDump.h"

using namespace kelmora;
using home_testing::HomeApp;

namespace {

using Names = std::vector<std::string>;

// Ann's three outfits, each picture of its own width so that the one shown tells which it is:
// Model.favorites_arr holds them newest first, Wed (300 wide), Tue (200), Mon (100).
struct Viewer : ::testing::Test {
  HomeApp home{640, 960};
  std::string ann;

  void SetUp() override {
    platform::log::setEcho(false);
    ann = home.registerUser("ann", "pw 1");
    int width = 100;
    for (const char* day : {"Mon", "Tue", "Wed"}) {
      home.addFavorite(ann, day);
      HomeApp::writePng(home.favoriteFile(ann, day), width, 50);
      width += 100;
    }
    home.logOut();
    home.logIn("ann", "pw 1");
  }
  void TearDown() override { platform::log::setEcho(true); }

  FavoriteDisplay& viewer() { return *home.main().favoriteDisplay; }
  // Opens the viewer on favourite `index` as a tap on its row does.
  void open(int index) {
    home.menu().activFavorite = home.view().firstFavoritePosition() + index;
    home.menu().goToFavDisplay();
    home.settle();
    ASSERT_EQ(Navigator::activScreen(), ScreenIndex::FavoriteDisplay);
    settle();
  }
  // Lets loads arrive and slides end.
  void settle() { home.app.advance(500); }
  // The width of the picture shown, 0 for none; the picture area holds exactly it.
  int shown() {
    const auto& picture = viewer().shownPicture();
    EXPECT_EQ(viewer().pictureArea()->numChildren(), picture ? 1 : 0);
    if (!picture) return 0;
    EXPECT_DOUBLE_EQ(picture->x(), 0);
    return static_cast<int>(picture->width());
  }
  bool tap(const std::string& name) { return home.app.host.tap(name); }
  void swipe(double dx, double dy) {
    home.app.host.drag(320, 500, 320 + dx, 500 + dy, 150);
    settle();
  }
  Names homeRows() {
    Names names;
    for (const auto& row : home.view().favlistItems_arr) names.push_back(row->name());
    return names;
  }
};

TEST_F(Viewer, PagingWrapsBothWaysByButtonsAndSwipes) {
  open(0);
  EXPECT_EQ(viewer().nameText(), "Wed");
  EXPECT_EQ(shown(), 300);
  EXPECT_EQ(home.model().getDressedImage->width(), 300) << "the share picture is the one shown";
  // At its stored size, its left edge at the screen's, its top under the header.
  const platform::DisplayObject* header = testing_support::findIn(viewer(), "favHeaderBack");
  ASSERT_NE(header, nullptr);
  EXPECT_DOUBLE_EQ(viewer().pictureArea()->y(), std::round(header->height()));
  EXPECT_DOUBLE_EQ(viewer().shownPicture()->height(), 50);

  struct Step {
    const char* how;
    const char* name;
    int width;
  };
  // Next goes to older outfits, wrapping from the oldest to the newest; previous the other
  // way.
  const Step steps[] = {{"nextFav", "Tue", 200},    {"nextFav", "Mon", 100},
                        {"nextFav", "Wed", 300},    {"prevFav", "Mon", 100},
                        {"prevFav", "Tue", 200},    {"swipe left", "Mon", 100},
                        {"swipe left", "Wed", 300}, {"swipe right", "Mon", 100}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.how);
    const std::string how = s.how;
    if (how == "swipe left")
      swipe(-300, 0);
    else if (how == "swipe right")
      swipe(300, 0);
    else {
      ASSERT_TRUE(tap(s.how));
      settle();
    }
    EXPECT_EQ(viewer().nameText(), s.name);
    EXPECT_EQ(shown(), s.width);
    EXPECT_EQ(home.model().getDressedImage->width(), s.width);
    EXPECT_EQ(home.menu().activFavorite, home.view().firstFavoritePosition() + viewer().activIndex);
  }
}

TEST_F(Viewer, TheChangeSlidesInFromTheSideOfTheMoveAndLeavesNoPictureBehind) {
  open(0);
  ASSERT_TRUE(tap("nextFav"));
  home.app.advance(50);  // loaded, sliding
  ASSERT_EQ(viewer().pictureArea()->numChildren(), 2);
  EXPECT_GT(viewer().shownPicture()->x(), 0) << "after next it comes from the right";
  EXPECT_LT(viewer().pictureArea()->getChildAt(0)->x(), 0) << "the old one leaves to the left";
  settle();
  EXPECT_EQ(shown(), 200);

  ASSERT_TRUE(tap("prevFav"));
  home.app.advance(50);
  EXPECT_LT(viewer().shownPicture()->x(), 0) << "after previous it comes from the left";
  settle();

  // Forward, back, forward without waiting: only the last one stays.
  for (const char* button : {"nextFav", "prevFav", "nextFav"}) {
    ASSERT_TRUE(tap(button));
    home.app.advance(34);
  }
  settle();
  EXPECT_EQ(viewer().nameText(), "Tue");
  EXPECT_EQ(shown(), 200);
}

TEST_F(Viewer, DeletingMovesToTheNewerOneOrTheOldestAndTheLastLeavesForHome) {
  open(0);
  ASSERT_TRUE(tap("nextFav"));  // Tue
  settle();
  ASSERT_TRUE(tap("deleteFav"));
  ASSERT_TRUE(home.main().deleteItem->visible());
  ASSERT_TRUE(tap("deleteConfirm"));
  settle();
  EXPECT_EQ(home.storedFavorites(ann), (Names{"Wed", "Mon"}));
  EXPECT_FALSE(std::filesystem::exists(home.favoriteFile(ann, "Tue")));
  EXPECT_EQ(homeRows(), (Names{"Wed", "Mon"})) << "the home list follows at once";
  EXPECT_EQ(viewer().nameText(), "Wed") << "the next newer one";
  EXPECT_EQ(shown(), 300);

  // The newest deleted (by the upward swipe): the oldest is shown.
  swipe(0, -300);
  ASSERT_TRUE(home.main().deleteItem->visible());
  ASSERT_TRUE(tap("deleteConfirm"));
  settle();
  EXPECT_EQ(home.storedFavorites(ann), (Names{"Mon"}));
  EXPECT_EQ(viewer().nameText(), "Mon");
  EXPECT_EQ(shown(), 100);
  // One left: paging is unusable.
  EXPECT_DOUBLE_EQ(viewer().nextButton()->alpha(), 0.3);
  EXPECT_FALSE(home.app.host.findTouchable("nextFav").has_value());
  swipe(-300, 0);
  EXPECT_EQ(viewer().nameText(), "Mon");

  ASSERT_TRUE(tap("deleteFav"));
  ASSERT_TRUE(tap("deleteConfirm"));
  home.settle();
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::MainMenu);
  EXPECT_TRUE(home.storedFavorites(ann).empty());
  EXPECT_TRUE(homeRows().empty());
  EXPECT_FALSE(home.model().favorites_arr.has_value());
  EXPECT_EQ(viewer().pictureArea()->numChildren(), 0);
  EXPECT_EQ(home.stage().inputMode(), platform::InputMode::None);
}

TEST_F(Viewer, ASingleFavouriteCannotBePagedUntilASecondIsSaved) {
  // Delete two of the three from the home screen's side.
  for (int i = 0; i < 2; ++i) {
    home.menu().activFavorite = home.view().firstFavoritePosition();
    home.menu().deleteFavorite();
  }
  open(0);
  EXPECT_EQ(viewer().nameText(), "Mon");
  for (UIButton* b : {viewer().prevButton().get(), viewer().nextButton().get()}) {
    EXPECT_DOUBLE_EQ(b->alpha(), 0.3);
    EXPECT_FALSE(home.app.host.findTouchable(b->name()).has_value());
  }
  swipe(300, 0);
  swipe(-300, 0);
  EXPECT_EQ(viewer().activIndex, 0);
  EXPECT_EQ(shown(), 100);
  ASSERT_TRUE(tap("favBack"));
  home.settle();
  ASSERT_EQ(Navigator::activScreen(), ScreenIndex::MainMenu);
  EXPECT_EQ(viewer().pictureArea()->numChildren(), 0) << "cleared once left";

  home.addFavorite(ann, "Thu");
  home.model().loadNewFavorites();
  open(0);
  EXPECT_EQ(viewer().nameText(), "Thu");
  EXPECT_DOUBLE_EQ(viewer().nextButton()->alpha(), 1);
  ASSERT_TRUE(tap("nextFav"));
  settle();
  EXPECT_EQ(viewer().nameText(), "Mon");
}

TEST_F(Viewer, AMissingPictureShowsItsDrawingWithItsNameAndCanBeDeleted) {
  std::filesystem::remove(home.favoriteFile(ann, "Tue"));
  open(0);
  platform::log::clear();
  ASSERT_TRUE(tap("nextFav"));
  settle();
  EXPECT_EQ(viewer().nameText(), "Tue");
  // The "picture missing" drawing covers the picture area, in place of the outfit.
  EXPECT_EQ(shown(), 640);
  ASSERT_TRUE(viewer().shownPicture());
  EXPECT_EQ(viewer().shownPicture()->name(), "favMissing");
  EXPECT_GT(viewer().shownPicture()->height(), 400);
  size_t lines = 0;
  for (const std::string& l : platform::log::lines())
    if (l.find("could not be loaded") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 1u);
  EXPECT_FALSE(home.model().getDressedImage) << "not the outfit shown before";
  ASSERT_TRUE(tap("deleteFav"));
  ASSERT_TRUE(tap("deleteConfirm"));
  settle();
  EXPECT_EQ(home.storedFavorites(ann), (Names{"Wed", "Mon"}));
  EXPECT_EQ(shown(), 300);
}

// A picture file that is there but cannot be read: the viewer says so in the notice when it
// comes up, and Share, which has nothing to send, says it again.
TEST_F(Viewer, AnUnreadablePictureSaysSoWhenShownAndOnShare) {
  {
    std::ofstream garbage(home.favoriteFile(ann, "Tue"), std::ios::binary | std::ios::trunc);
    garbage << "not a picture at all";
  }
  open(0);
  EXPECT_EQ(testing_support::noticeInDump(home.app), "");
  ASSERT_TRUE(tap("nextFav"));
  settle();
  EXPECT_EQ(viewer().nameText(), "Tue");
  EXPECT_EQ(testing_support::noticeInDump(home.app), Model::kPictureUnreadable);
  home.app.advance(5000);
  ASSERT_EQ(testing_support::noticeInDump(home.app), "");
  ASSERT_TRUE(tap("shareFav"));
  EXPECT_FALSE(home.main().socialPopup->visible());
  EXPECT_EQ(testing_support::noticeInDump(home.app), Model::kPictureUnreadable);
}

TEST_F(Viewer, LeavingBeforeThePictureHasLoadedReturnsCleanly) {
  home.menu().activFavorite = home.view().firstFavoritePosition() + 2;
  home.menu().goToFavDisplay();
  home.settle();
  // Back at once, before any tick delivered the load.
  ASSERT_TRUE(tap("favBack"));
  EXPECT_EQ(viewer().pendingLoads(), 0u);
  home.settle();
  ASSERT_EQ(Navigator::activScreen(), ScreenIndex::MainMenu);
  EXPECT_EQ(viewer().pictureArea()->numChildren(), 0);
  home.app.advance(500);
  EXPECT_EQ(viewer().pictureArea()->numChildren(), 0);
  open(2);
  EXPECT_EQ(viewer().nameText(), "Mon");
  EXPECT_EQ(shown(), 100);

  // Escape leaves as the back button does, but not while the delete confirmation is open.
  ASSERT_TRUE(tap("deleteFav"));
  home.app.host.key(platform::Key::Escape);
  EXPECT_FALSE(home.main().deleteItem->visible());
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::FavoriteDisplay);
  home.app.host.key(platform::Key::Escape);
  home.settle();
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::MainMenu);
  EXPECT_EQ(home.storedFavorites(ann).size(), 3u);
}

}  // namespace

TEST_F(Viewer, ShareOpensThePopupOnlyOnceTheFavouritesPictureIsIn) {
  open(0);
  SocialScreen& popup = *home.main().socialPopup;
  ASSERT_TRUE(tap("shareFav"));
  EXPECT_TRUE(popup.visible());
  EXPECT_EQ(home.model().getDressedImage->width(), 300);
  popup.hideItem();

  // The next one is loading: its name is up, its picture is not, and nothing may go under it.
  viewer().showNext();
  EXPECT_EQ(home.model().getDressedImage, nullptr);
  platform::log::clear();
  ASSERT_TRUE(tap("shareFav"));
  EXPECT_FALSE(popup.visible());
  EXPECT_TRUE(platform::log::contains("The outfit's picture is not ready to share."));
  settle();
  ASSERT_TRUE(tap("shareFav"));
  EXPECT_TRUE(popup.visible());
  EXPECT_EQ(home.model().getDressedImage->width(), 200) << "Tue, the next one";
  // The popup has the keys: Escape closes it and leaves the viewer open.
  home.app.host.key(platform::Key::Escape);
  EXPECT_FALSE(popup.visible());
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::FavoriteDisplay);
}

namespace {

// Ann's Tue has a recipe (an outfit of this release), Mon and Wed are pictures only (saved
// before recipes were kept).
struct OpeningViewer : Viewer {
  void SetUp() override {
    Viewer::SetUp();
    home.sql("UPDATE Favorites SET FavRecipe = 'Tue_0' WHERE FavName = 'Tue'");
    home.logOut();
    home.logIn("ann", "pw 1");
  }
  bool usable(const std::shared_ptr<UIButton>& button) {
    return button->takesTouches() && button->alpha() == 1;
  }
};

}  // namespace

// Edit and Duplicate are at 30 % and take no touches on an outfit without recipe, and come
// back as the user pages to one with a recipe.
TEST_F(OpeningViewer, EditAndDuplicateAreUnavailableForAPictureOnlyOutfit) {
  open(0);
  ASSERT_EQ(viewer().nameText(), "Wed");
  for (const auto& button : {viewer().editButton(), viewer().duplicateButton()}) {
    EXPECT_DOUBLE_EQ(button->alpha(), 0.3) << button->name();
    EXPECT_FALSE(button->takesTouches()) << button->name();
  }
  EXPECT_FALSE(tap("editFav"));
  EXPECT_FALSE(tap("duplicateFav"));
  home.settle();
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::FavoriteDisplay);

  ASSERT_TRUE(tap("nextFav"));
  settle();
  ASSERT_EQ(viewer().nameText(), "Tue");
  EXPECT_TRUE(usable(viewer().editButton()));
  EXPECT_TRUE(usable(viewer().duplicateButton()));
  ASSERT_TRUE(tap("nextFav"));
  settle();
  ASSERT_EQ(viewer().nameText(), "Mon");
  EXPECT_FALSE(usable(viewer().editButton()));
  EXPECT_FALSE(usable(viewer().duplicateButton()));
}
