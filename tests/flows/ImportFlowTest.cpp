/*
 * Drives the import of many photos at once through the running app, from the library pick through
 * the review grid to the saved pieces. The fixture prepares good, broken and absent files, and
 * each test picks from them by index. Results are checked twice: on the review's tiles while it is
 * open, and then in the database and picture folders on disk. An account must be registered and a
 * category opened before an import, since the import button is on the items sheet and the folders
 * are named by user. The app's clock moves only when a test advances it or a journey step does.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/PhotoImport.h"
#include "app/mobile/ui/UIList.h"
#include "app/objects/ProgressOverlay.h"
#include "app/screens/ImportReview.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "platform/Log.h"
#include "platform/io/Database.h"
#include "platform/io/ImageDecode.h"
#include "platform/media/MediaHandle.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Journey.h"

using namespace kelmora;
using testing_support::AppHarness;

namespace {

namespace fs = std::filesystem;

fs::path photo(const char* name) {
  return fs::path(KELMORA_FIXTURES_DIR) / "photos" / name;
}

// A user catalogues a drawer of photos at once: eight picked in the library, of which two
// cannot be read and one is a piece saved before through the form.
struct ImportFlow : ::testing::Test {
  // Declared before `go`, which is built from it; members are initialised in declaration order.
  AppHarness app{640, 960};
  testing_support::Journey go{app};
  std::vector<fs::path> picked;

  void SetUp() override {
    // The echo setting outlives the fixture, so TearDown turns it on again for the tests that
    // follow.
    platform::log::setEcho(false);
    platform::log::clear();
    app.startUp();
    // FF D8 opens a JPEG and the next FF announces a marker, whose type is then the space, 0x20.
    // That is the number in the decoder's message the first test expects.
    const fs::path broken = app.docs.path() / "holiday-scan.jpg";
    std::ofstream(broken) << "\xFF\xD8\xFF not really a jpeg";
    // Tests rely on these positions: 2 is the broken file, 5 a path that is never created, 6 the
    // scarf, 7 the skirt and 8 the shoe.
    picked = {photo("clothes-shirt.jpg"), photo("clothes-dress.jpg"),  broken,
              photo("clothes-hat.jpg"),   photo("clothes-jacket.jpg"), app.docs.path() / "gone.jpg",
              photo("clothes-scarf.jpg"), photo("clothes-skirt.jpg"),  photo("clothes-shoe.jpg")};
  }
  void TearDown() override { platform::log::setEcho(true); }

  Items& sheet() { return *app.main->mainMenu->itemsScreen; }
  ImportReview& review() { return *sheet().importReview; }
  // Reads the user's id at each call, so it gives the right folder only after an account is
  // registered.
  fs::path folder(const char* kind) {
    return app.docs.path() / ".kelmora" / kind / app.main->userID;
  }
  // Opens the database file afresh, so it sees what was really written and not the app's lists. A
  // failed query is reported here, as its empty rows could otherwise pass for "nothing saved". The
  // order by ItemId puts the earliest piece first.
  platform::db::Rows items() {
    platform::db::Database db(app.docs.path() / ".kelmora" / "kelmora.db");
    platform::db::Result r = db.run("SELECT * FROM Items ORDER BY ItemId");
    EXPECT_TRUE(r.ok()) << r.error;
    return r.rows;
  }
  // Returns after only 50 ms of app time, while a larger import is still under way; tests that
  // need it finished advance further themselves.
  void importAll(const std::vector<fs::path>& files) {
    go.tap("importButton");
    app.host.media().pick(platform::MediaHandle::readyAll(files));
    app.advance(50);
  }
};

}  // namespace

TEST_F(ImportFlow, EightPhotosReviewedTogetherSaveSixWholePiecesAndTellTheRest) {
  go.registerAccount("ada", "pw");
  go.tap("Tops");
  go.settle();
  // The same photo as picked[6], which makes that one a duplicate. Its type and occasion match
  // those chosen for the others later, while its season differs, so this row serves as the
  // reference for the saved ids.
  go.addPiece({"Snow scarf", "Shirt", "Work", "Winter", "photos/clothes-scarf.jpg"});
  ASSERT_EQ(items().size(), 1u);

  // The shirt, dress, a broken file, hat, jacket, a file gone, the scarf saved already, the
  // shoe.
  importAll(
      {picked[0], picked[1], picked[2], picked[3], picked[4], picked[5], picked[6], picked[8]});
  ASSERT_TRUE(review().showing());
  EXPECT_TRUE(app.host.findTouchable("importCancel"));
  // One photo a frame on the headless clock: the band counts them as they arrive, and the
  // review takes touches meanwhile.
  const std::string early = review().progressText();
  EXPECT_TRUE(early.ends_with(" of 8")) << early;
  EXPECT_NE(early, "8 of 8");
  EXPECT_TRUE(app.host.findTouchable("reviewType"));
  app.advance(500);
  ASSERT_FALSE(review().importing());
  EXPECT_FALSE(app.host.findTouchable("importCancel")) << "the band goes with the last photo";
  EXPECT_EQ(review().import().workers(), 0u);

  const auto& tiles = review().tiles();
  ASSERT_EQ(tiles.size(), 8u);
  // The name is made from the file name: clothes-shirt.jpg gives "Clothes shirt".
  EXPECT_EQ(tiles[0].name, "Clothes shirt");
  EXPECT_EQ(tiles[2].status->text(), "Cannot decode JPEG: Unsupported marker type 0x20");
  EXPECT_EQ(tiles[5].status->text(), "File not found");
  EXPECT_TRUE(tiles[6].result.duplicate) << "the scarf is in the wardrobe";
  EXPECT_EQ(tiles[6].status->text(), "Already in your wardrobe");
  auto selection = [&] {
    std::vector<bool> out;
    for (const auto& t : review().tiles()) out.push_back(t.selected);
    return out;
  };
  // At first the readable, new photos are selected: not tile 2 (broken), 5 (absent) or 6
  // (duplicate).
  EXPECT_EQ(selection(), (std::vector<bool>{true, true, false, true, true, false, false, true}));
  go.tap("tile_2");
  EXPECT_FALSE(review().tiles()[2].selected) << "an unreadable photo is never selected";
  // Selects each readable tile, the duplicate included, so a user may save it again. When those
  // are all selected already, the next tap clears them; the third tap below leaves six selected
  // for the save.
  go.tap("selectAll");
  EXPECT_EQ(selection(), (std::vector<bool>{true, true, false, true, true, false, true, true}));
  go.tap("selectAll");
  EXPECT_EQ(selection(), std::vector<bool>(8, false));
  go.tap("selectAll");

  // Six at once: type, occasion and season.
  for (const auto& [button, row] :
       {std::pair{"reviewType", "Shirt"}, std::pair{"reviewOccasion", "Work"},
        std::pair{"reviewSeason", "Summer"}}) {
    go.tap(button);
    go.tapRow(row);
    go.tap("filterAddDone");
  }
  go.tap("reviewSave");
  // Saving goes on over many frames. The bound of 800 steps of 50 ms, 40 seconds of app time,
  // turns a save that never ends into a failure instead of a hang.
  for (int i = 0; i < 800 && review().showing(); ++i) app.advance(50);
  app.advance(300);
  EXPECT_FALSE(review().showing()) << "nothing savable is left: the grid closes";

  // Six new pieces whole, with their fields, picture, thumbnail and original.
  const platform::db::Rows rows = items();
  ASSERT_EQ(rows.size(), 7u);
  std::multiset<std::string> names;
  // Starts at 1 because row 0 is the scarf saved through the form. The names go into a multiset,
  // so the order in which the six were saved does not matter.
  for (size_t i = 1; i < rows.size(); ++i) {
    names.insert(rows[i].at("ItemName"));
    EXPECT_EQ(rows[i].at("CatId"), rows[0].at("CatId"));
    EXPECT_EQ(rows[i].at("TypeId"), rows[0].at("TypeId"));
    EXPECT_EQ(rows[i].at("OccId"), rows[0].at("OccId"));
    EXPECT_NE(rows[i].at("SeasonId"), rows[0].at("SeasonId")) << "Summer, not Winter";
    for (const char* kind : {"items", "thumbs", "originals"}) {
      // One file name from the Image column serves all three folders.
      const fs::path file = folder(kind) / rows[i].at("Image");
      EXPECT_TRUE(platform::decodeImageFile(file).ok()) << kind << " " << file;
    }
  }
  EXPECT_EQ(names, (std::multiset<std::string>{"Clothes shirt", "Clothes dress", "Clothes hat",
                                               "Clothes jacket", "Clothes scarf", "Clothes shoe"}));
  EXPECT_EQ(sheet().items_arr.size(), 7u) << "the sheet lists them";
}

// Tile 0 is the skirt and tile 1 the shoe. Fields chosen in the review go to selected tiles only,
// so the skirt is completed in two rounds while the shoe keeps lacking all three.
TEST_F(ImportFlow, SaveWritesOnlyCompleteTilesAndMarksWhatTheOthersLack) {
  go.registerAccount("ada", "pw");
  go.tap("Tops");
  go.settle();
  importAll({picked[7], picked[8]});
  app.advance(200);
  ASSERT_EQ(review().tiles().size(), 2u);
  go.tap("tile_1");  // the shoe out of the selection
  go.tap("reviewType");
  go.tapRow("Shirt");
  go.tap("filterAddDone");
  go.tap("reviewSave");
  app.advance(500);
  EXPECT_TRUE(items().empty()) << "no tile has all its fields";
  ASSERT_EQ(review().tiles().size(), 2u);
  EXPECT_EQ(review().tiles()[0].status->text(), "Missing occasion, season");
  // The refused save marks the unselected shoe as well.
  EXPECT_EQ(review().tiles()[1].status->text(), "Missing type, occasion, season");

  for (const auto& [button, row] :
       {std::pair{"reviewOccasion", "Work"}, std::pair{"reviewSeason", "Summer"}}) {
    go.tap(button);
    go.tapRow(row);
    go.tap("filterAddDone");
  }
  // Choosing the last field clears the message without another save.
  EXPECT_EQ(review().tiles()[0].status->text(), "") << "complete now";
  go.tap("reviewSave");
  // A saved tile leaves the grid, so the wait ends once one tile remains, or after 20 seconds of
  // app time.
  for (int i = 0; i < 400 && review().tiles().size() > 1; ++i) app.advance(50);
  app.advance(300);
  const platform::db::Rows rows = items();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("ItemName"), "Clothes skirt");
  ASSERT_EQ(review().tiles().size(), 1u) << "the shoe stays for later";
  EXPECT_EQ(review().tiles()[0].name, "Clothes shoe");
  EXPECT_EQ(review().tiles()[0].status->text(), "Missing type, occasion, season");
  EXPECT_TRUE(app.host.findTouchable("tile_0")) << "renumbered from 0";
}

TEST_F(ImportFlow, CancelDuringTheImportSavesNothingAndStopsTheWorkers) {
  go.registerAccount("ada", "pw");
  go.tap("Tops");
  go.settle();
  std::vector<fs::path> many;
  // Six rounds of the nine paths make 54 photos, enough for the import to be still running when it
  // is cancelled.
  for (int i = 0; i < 6; ++i) many.insert(many.end(), picked.begin(), picked.end());
  importAll(many);
  ASSERT_TRUE(review().importing());
  EXPECT_GT(review().import().workers(), 0u);
  const size_t arrived = review().import().delivered();
  // Guards the test itself: had all 54 arrived, the cancel would have nothing to stop.
  EXPECT_LT(arrived, many.size());
  go.tap("importCancel");
  EXPECT_FALSE(review().importing());
  EXPECT_FALSE(review().showing());
  EXPECT_EQ(review().import().workers(), 0u);
  EXPECT_TRUE(review().tiles().empty()) << "every picture let go of";
  // Gives a late result time to show up before the checks that nothing was saved.
  app.advance(1000);
  EXPECT_TRUE(items().empty());
  // Passes whether the folder was never made or exists but is empty.
  EXPECT_FALSE(fs::exists(folder("items")) && !fs::is_empty(folder("items")));
  // The sheet is usable again, and another import starts afresh.
  importAll({picked[0]});
  app.advance(200);
  ASSERT_EQ(review().tiles().size(), 1u);
  EXPECT_EQ(review().tiles()[0].name, "Clothes shirt");

  // Escape closes the review as its close button does, and the sheet takes keys again.
  app.host.key(platform::Key::Escape);
  app.advance(20);
  EXPECT_FALSE(review().showing());
  EXPECT_TRUE(review().tiles().empty());
  EXPECT_TRUE(items().empty());
}
