// Model without the app: a bare headless stage, a fake shell and a fake wardrobe view, so
// that what Model reports, and to whom, is all there is to see.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/Model.h"
#include "app/objects/Item.h"
#include "platform/Log.h"
#include "platform/display/PixelBuffer.h"
#include "platform/time/FrameClock.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/TempDir.h"

using namespace kelmora;
namespace fs = std::filesystem;

namespace {

using testing_support::FakeOutcome;

class ModelReports : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::log::setEcho(false);
    h.advance(2100);
    ASSERT_EQ(shell.calls, std::vector<std::string>{"createOthers"});
    model.setWardrobeView(&view);
    model.startApp();
  }
  void TearDown() override { platform::log::setEcho(true); }

  void finishWrites() {
    h.finishWrites();
    ASSERT_EQ(model.pictureWrites(), 0);
  }
  static Item piece(const std::string& name, const std::string& cat) {
    Item item;
    item.setName(name);
    item.setCatId(cat);
    item.setTypeId("1");
    item.setOccasionId("1");
    item.setSeasonId("1");
    return item;
  }

  testing_support::ModelHarness h;
  testing_support::FakeShell& shell = h.shell;
  testing_support::FakeView& view = h.view;
  Model& model = h.model;
  const testing_support::TempDir& docs = h.docs;
};

TEST_F(ModelReports, ARegistrationAsksTheShellAndTheLoginShowsTheUserAndTheCategories) {
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"createOthers", "showStartScreen"}));
  model.registerUser("ann", "pw");
  EXPECT_FALSE(shell.userID.empty()) << "the login sets the shell's user";
  EXPECT_EQ(shell.calls.back(), "startApplication");
  model.firstLoadUser();
  EXPECT_EQ(view.user._userName, "ann");
  EXPECT_EQ(view.calls, (std::vector<std::string>{"setUser", "addCategories"}));
  EXPECT_FALSE(view.categories.empty());
}

TEST_F(ModelReports, ItemsOfTheActiveCategoryShowOnTheView) {
  model.registerUser("ann", "pw");
  model.firstLoadUser();
  FakeOutcome outcome;
  for (const auto& [name, cat] :
       {std::pair{"coat", "2"}, std::pair{"hat", "2"}, std::pair{"belt", "3"}}) {
    Item item = piece(name, cat);
    model.activCatId = cat;
    model.saveItem(item, platform::PixelBuffer::create(30, 20), outcome);
    finishWrites();
  }
  EXPECT_EQ(outcome.heard, (std::vector<std::string>{"0%", "done", "0%", "done", "0%", "done"}));
  view.calls.clear();
  model.activCatId = "2";
  model.loadItems("2");
  EXPECT_EQ(view.calls, (std::vector<std::string>{"deleteItems", "setItems"}));
  ASSERT_EQ(view.items_arr.size(), 2u);
  EXPECT_EQ(view.items_arr[0].name, "coat");
  EXPECT_EQ(view.items_arr[1].name, "hat");
  // A category without pieces only empties the list.
  view.calls.clear();
  model.activCatId = "4";
  model.loadItems("4");
  EXPECT_EQ(view.calls, std::vector<std::string>{"deleteItems"});
  // The view's count names the next piece's file.
  model.activCatId = "2";
  model.loadItems("2");
  Item next = piece("scarf", "2");
  model.saveItem(next, platform::PixelBuffer::create(30, 20), outcome);
  EXPECT_NE(next.image().find("_2.png"), std::string::npos) << next.image();
  finishWrites();
}

TEST_F(ModelReports, FavouritesShowChangeAndGoOnTheView) {
  model.registerUser("ann", "pw");
  model.loadFavorites();
  EXPECT_EQ(view.calls.back(), "addFavorites");
  EXPECT_FALSE(view.favorites_arr.has_value()) << "none yet";
  FakeOutcome outcome;
  FavoriteRecord look;
  look.name = "Sunday";
  model.saveFavorite(look, platform::PixelBuffer::create(20, 30, false), outcome);
  finishWrites();
  EXPECT_EQ(outcome.heard, (std::vector<std::string>{"0%", "done"}));
  EXPECT_EQ(view.calls.back(), "addNewFavorites");
  ASSERT_TRUE(view.favorites_arr.has_value());
  ASSERT_EQ(view.favorites_arr->size(), 1u);
  model.deleteFavorite(view.favorites_arr->at(0).id, view.favorites_arr->at(0).image);
  EXPECT_EQ(view.calls.back(), "removeFavorites") << "the last one went";
}

// A save that fails is told through the shell, and the caller's outcome hears the same line.
TEST_F(ModelReports, AFailedSaveIsToldAndTheOutcomeHearsWhy) {
  model.registerUser("ann", "pw");
  const fs::path blocked = docs.path() / ".kelmora" / "favorites" / shell.userID;
  fs::create_directories(blocked.parent_path());
  testing_support::writeFile(blocked, "in the way");
  FakeOutcome outcome;
  FavoriteRecord look;
  look.name = "Sunday";
  view.calls.clear();
  model.saveFavorite(look, platform::PixelBuffer::create(20, 30, false), outcome);
  finishWrites();
  EXPECT_EQ(shell.notices, std::vector<std::string>{Model::kNotWritten});
  EXPECT_EQ(outcome.heard,
            (std::vector<std::string>{"0%", std::string("failed: ") + Model::kNotWritten}));
  EXPECT_TRUE(view.calls.empty()) << "the list is not read again after a failure";
}

// Fields saved without a photo: the view shows them at once (the name in the header), and
// never as a new login (setUser, which moves on to the home screen).
TEST_F(ModelReports, FieldsSavedWithoutAPhotoShowOnTheViewAtOnce) {
  model.registerUser("ann", "pw");
  model.firstLoadUser();
  view.calls.clear();
  model.user_obj._userName = "annie";
  model.updateUser();
  EXPECT_EQ(view.calls, std::vector<std::string>{"showUserFields"});
  EXPECT_EQ(view.user._userName, "annie");
}

// A new profile photo: the view's header gets the user again once the file is whole, and a
// Facebook user has no row to name it.
TEST_F(ModelReports, AProfilePhotoShowsOnTheHeaderOnceWritten) {
  model.registerUser("ann", "pw");
  FakeOutcome outcome;
  model.updateUser(platform::PixelBuffer::create(40, 40, false), outcome);
  EXPECT_TRUE(view.calls.empty()) << "nothing before the file is whole";
  finishWrites();
  EXPECT_EQ(outcome.heard, (std::vector<std::string>{"0%", "done"}));
  ASSERT_EQ(view.calls, std::vector<std::string>{"setUser"});
  EXPECT_EQ(view.user._userImage, shell.userID + ".jpg");
  EXPECT_TRUE(
      fs::exists(docs.path() / ".kelmora" / "images" / "profile" / (shell.userID + ".jpg")));
}

}  // namespace
