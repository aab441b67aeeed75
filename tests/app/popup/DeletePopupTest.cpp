#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/Model.h"
#include "app/popup/DeletePopup.h"
#include "app/screens/FavoriteDisplay.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "platform/events/InputEvents.h"
#include "tests/app/popup/WardrobeFixture.h"

using namespace kelmora;
using popup_testing::WardrobeFixture;

namespace {

// Two tops on the sheet with "silk" selected, and one favourite outfit on view, so that each
// mode has something it could wrongly throw away.
struct DeletePopupTest : WardrobeFixture {
  std::string silkId;

  void SetUp() override {
    WardrobeFixture::SetUp();
    if (HasFatalFailure()) return;
    silkId = addPiece("silk", "1", typeId("Blouse"), occId("Formal"), seasonId("Summer"));
    addPiece("knit", "1", typeId("Sweater"), occId("Casual"), seasonId("Winter"));
    sql("INSERT INTO Favorites (FavName, FavImage, FavItem, UserId) VALUES ('Sunday', "
        "'Sunday_0.jpg', '0', ?)",
        {{"", userId}});
    model().loadFavorites();
    ASSERT_TRUE(model().favorites_arr.has_value());
    // The first favourite of the home list, as the viewer shows it.
    app.main->mainMenu->activFavorite = 8;

    model().loadItems(model().activCatId);
    ASSERT_TRUE(app.host.tap("itemButton"));
    settle();
    ASSERT_TRUE(app.host.tap("item_" + silkId));
    ASSERT_EQ(model().activItem.value_or(ItemRecord{}).name, "silk");
  }

  DeletePopup& popup() { return *app.main->deleteItem; }
  void tap(const std::string& name) { ASSERT_TRUE(app.host.tap(name)) << name; }

  std::vector<std::string> storedPieces() {
    std::vector<std::string> names;
    for (const platform::db::Row& r : sql("SELECT ItemName FROM Items ORDER BY ItemId"))
      names.push_back(r.at("ItemName"));
    return names;
  }
  size_t storedFavorites() { return sql("SELECT FavId FROM Favorites").size(); }

  // Opens the popup in `mode` through its opener: the sheet's remove button for a piece, the
  // favourite viewer for a favourite.
  void open(int mode) {
    if (mode == DeletePopup::kSelectedPiece)
      tap("removeButton");
    else
      app.main->favoriteDisplay->openDelete();
    ASSERT_TRUE(popup().visible());
    // Nothing below can be touched while it shows.
    EXPECT_FALSE(app.host.findTouchable("item_" + silkId).has_value());
  }
};

struct Mode {
  int mode;
  bool deletesPiece;
  bool deletesFavorite;
};

void PrintTo(const Mode& m, std::ostream* os) {
  *os << "mode " << m.mode;
}

struct DeleteModes : DeletePopupTest, ::testing::WithParamInterface<Mode> {};

TEST_P(DeleteModes, DeleteRunsTheModesActionOnceAndCloses) {
  const Mode m = GetParam();
  open(m.mode);
  EXPECT_EQ(popup().deleteType, m.mode);
  tap("deleteConfirm");
  EXPECT_FALSE(popup().visible());
  EXPECT_EQ(popup().deleteType, m.mode);
  const std::vector<std::string> left =
      m.deletesPiece ? std::vector<std::string>{"knit"} : std::vector<std::string>{"silk", "knit"};
  EXPECT_EQ(storedPieces(), left);
  EXPECT_EQ(storedFavorites(), m.deletesFavorite ? 0u : 1u);
  if (m.deletesPiece) {
    // The sheet lists what is left and nothing stays selected.
    EXPECT_FALSE(model().activItem.has_value());
    EXPECT_EQ(loadedNames(), std::vector<std::string>{"knit"});
    EXPECT_EQ(sheet().items_arr.size(), 1u);
  } else {
    EXPECT_EQ(model().activItem.value_or(ItemRecord{}).name, "silk");
  }
  if (m.deletesFavorite) {
    EXPECT_FALSE(model().favorites_arr.has_value());
  }
  // The popup is gone: a second tap where its button was deletes nothing more.
  EXPECT_FALSE(app.host.findTouchable("deleteConfirm").has_value());
}

TEST_P(DeleteModes, CancelAndEscapeChangeNothing) {
  const Mode m = GetParam();
  for (const char* how : {"Cancel", "Escape"}) {
    SCOPED_TRACE(how);
    open(m.mode);
    if (std::string(how) == "Cancel")
      tap("deleteCancel");
    else
      app.host.key(platform::Key::Escape);
    EXPECT_FALSE(popup().visible());
    EXPECT_EQ(popup().deleteType, m.mode);
    EXPECT_EQ(storedPieces(), (std::vector<std::string>{"silk", "knit"}));
    EXPECT_EQ(storedFavorites(), 1u);
    EXPECT_EQ(model().activItem.value_or(ItemRecord{}).name, "silk");
    EXPECT_TRUE(app.host.findTouchable("item_" + silkId).has_value());
  }
}

// The try-on canvas's mode is opened by the try-on screen's clear button (TryonTest).
INSTANTIATE_TEST_SUITE_P(Modes, DeleteModes,
                         ::testing::Values(Mode{DeletePopup::kSelectedPiece, true, false},
                                           Mode{DeletePopup::kFavorite, false, true}),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                           return "mode" + std::to_string(info.param.mode);
                         });

}  // namespace
