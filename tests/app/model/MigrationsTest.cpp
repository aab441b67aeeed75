#include "app/model/CheckMarker.h"
#include "app/model/Migrations.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Model.h"
#include "platform/Log.h"
#include "platform/display/PixelBuffer.h"
#include "platform/io/Database.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/TempDir.h"

using namespace kelmora;
using platform::db::Database;
using platform::db::Rows;

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The password hash an account of the older release stores.
std::string hashOf(const std::string& password) {
  EXPECT_GE(sodium_init(), 0);
  char out[crypto_pwhash_STRBYTES];
  EXPECT_EQ(
      crypto_pwhash_str(out, password.c_str(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE),
      0);
  return out;
}

// Runs SQL text (many statements) on a database file, made when missing.
void execute(const fs::path& file, const std::string& sql) {
  platform::db::Connection c(file, platform::db::OpenMode::Create);
  ASSERT_TRUE(c.isOpen()) << c.error();
  char* error = nullptr;
  ASSERT_EQ(sqlite3_exec(c.handle(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
}

// A wardrobe of the first release (schema version 0), with rows in it: three accounts, two
// of them of one name (that release let a race make such pairs), pieces and outfits.
void makeOldWardrobe(const fs::path& file) {
  execute(file, readText(fs::path(KELMORA_SOURCE_DIR) / "tests" / "data" / "schema-v0.sql"));
  const Database db(file);
  const std::vector<std::pair<std::string, std::string>> accounts = {
      {"ann", "pw"}, {"twin", "one"}, {"twin", "two"}};
  for (const auto& [name, password] : accounts)
    ASSERT_TRUE(db.run("INSERT INTO Profile (UserName, UserPass, UserImage, UserEmail, "
                       "UserGender, UserLocation) VALUES (?, ?, ?, ?, ?, ?)",
                       {{"", name},
                        {"", hashOf(password)},
                        {"", ""},
                        {"", name + "@example.org"},
                        {"", ""},
                        {"", "Riga"}})
                    .ok());
  ASSERT_TRUE(db.run("INSERT INTO Items (ItemName, CatId, TypeId, OccId, SeasonId, Image, UserId) "
                     "VALUES ('Shirt', 1, 2, 1, 1, 'Shirt_1_2_1_1_0.png', 1), "
                     "('Jeans', 2, 9, 1, 5, 'Jeans_2_9_1_5_0.png', 1), "
                     "('Coat', 4, 23, 2, 4, 'Coat_4_23_2_4_0.png', 3)")
                  .ok());
  ASSERT_TRUE(db.run("INSERT INTO Favorites (FavName, FavImage, FavItem, UserId) VALUES "
                     "('Monday', 'Monday_0.jpg', '1', 1), ('Party', 'Party_0.jpg', '0', 3)")
                  .ok());
}

// The files the old wardrobe's rows name, in place beside it (their bytes are not read here).
void placeOldFiles(const fs::path& kelmora) {
  const std::vector<fs::path> files = {kelmora / "items" / "1" / "Shirt_1_2_1_1_0.png",
                                       kelmora / "thumbs" / "1" / "Shirt_1_2_1_1_0.png",
                                       kelmora / "items" / "1" / "Jeans_2_9_1_5_0.png",
                                       kelmora / "thumbs" / "1" / "Jeans_2_9_1_5_0.png",
                                       kelmora / "items" / "3" / "Coat_4_23_2_4_0.png",
                                       kelmora / "thumbs" / "3" / "Coat_4_23_2_4_0.png",
                                       kelmora / "favorites" / "1" / "Monday_0.jpg",
                                       kelmora / "favorites" / "3" / "Party_0.jpg"};
  for (const fs::path& f : files) {
    fs::create_directories(f.parent_path());
    std::ofstream(f, std::ios::binary) << "picture bytes";
  }
}

Rows rows(const fs::path& file, const std::string& sql) {
  const platform::db::Result r = Database(file).run(sql);
  EXPECT_TRUE(r.ok()) << r.error;
  return r.rows;
}

// The rows of the first release's columns, as they were.
Rows oldColumns(const fs::path& file) {
  Rows out = rows(file,
                  "SELECT UserId, UserName, UserPass, UserImage, UserGender, UserLocation, "
                  "UserEmail FROM Profile ORDER BY UserId");
  for (platform::db::Row& r : rows(file,
                                   "SELECT ItemId, ItemName, CatId, TypeId, OccId, SeasonId, "
                                   "Image, UserId FROM Items ORDER BY ItemId"))
    out.push_back(r);
  for (platform::db::Row& r :
       rows(file, "SELECT FavId, FavName, FavImage, FavItem, UserId FROM Favorites ORDER BY FavId"))
    out.push_back(r);
  return out;
}

bool indexExists(const fs::path& file, const std::string& name) {
  return !rows(file,
               "SELECT name FROM sqlite_master WHERE type = 'index' AND name = '" + name + "'")
              .empty();
}

// A wardrobe of the release before the wear diary (schema version 2), as that release left
// it: the old wardrobe with its two steps applied the way they were, and a Facebook
// account's own row.
void makeVersion2Wardrobe(const fs::path& file) {
  makeOldWardrobe(file);
  execute(file,
          "CREATE UNIQUE INDEX ProfileByUserName ON Profile (UserName) WHERE UserId NOT IN (3);"
          "ALTER TABLE Profile ADD COLUMN FacebookId TEXT;"
          "CREATE UNIQUE INDEX ProfileByFacebookId ON Profile (FacebookId) "
          "WHERE FacebookId IS NOT NULL;"
          "INSERT INTO Profile (UserName, UserPass, FacebookId) VALUES ('Face Book', '', '777');"
          "PRAGMA user_version = 2;");
}

// Writes a statement and says whether SQLite took it.
bool accepts(const fs::path& file, const std::string& sql) {
  return Database(file).run(sql).ok();
}

}  // namespace

// Every step from the first release's database: the data as it was, the version the newest,
// the new indexes in place; a second run finds nothing to do.
TEST(Migrations, AnOldWardrobeIsBroughtToTheNewestVersionWithItsDataAsItWas) {
  testing_support::TempDir dir;
  const fs::path file = dir / "kelmora.db";
  makeOldWardrobe(file);
  ASSERT_EQ(Migrations::version(file), 0);
  const Rows before = oldColumns(file);

  EXPECT_EQ(Migrations::run(file, 0), Migrations::Outcome::Migrated);
  EXPECT_EQ(Migrations::version(file), Migrations::kVersion);
  EXPECT_EQ(oldColumns(file), before);
  EXPECT_TRUE(indexExists(file, "ProfileByUserName"));
  EXPECT_TRUE(indexExists(file, "ProfileByFacebookId"));
  // Every old row stays a local account: none is taken for a Facebook user's.
  EXPECT_EQ(rows(file, "SELECT COUNT(*) AS n FROM Profile WHERE FacebookId IS NOT NULL")[0].at("n"),
            "0");

  const std::string bytes = readText(file);
  EXPECT_EQ(Migrations::run(file, 0), Migrations::Outcome::Current);
  EXPECT_EQ(readText(file), bytes) << "a current database is not written";
}

// Two accounts of one name from the older release keep their name and their login; no new
// account can take a name an account holds, the duplicated one included.
TEST(Migrations, OldAccountsOfOneNameKeepTheirLoginAndNoNewOneTakesAName) {
  testing_support::ModelHarness h;
  const fs::path file = h.docs / ".kelmora" / "kelmora.db";
  fs::create_directories(file.parent_path());
  makeOldWardrobe(file);
  placeOldFiles(file.parent_path());
  h.startUp();
  ASSERT_EQ(Migrations::version(file), Migrations::kVersion);

  ASSERT_TRUE(h.model.setLogin("twin", "two"));
  EXPECT_EQ(h.shell.userID, "3");
  ASSERT_TRUE(h.model.setLogin("twin", "one"));
  EXPECT_EQ(h.shell.userID, "2");
  EXPECT_FALSE(h.model.registerUser("twin", "three"));
  EXPECT_FALSE(h.model.registerUser("ann", "x"));
  EXPECT_TRUE(h.model.registerUser("Ann", "x"));
  EXPECT_EQ(rows(file, "SELECT COUNT(*) AS n FROM Profile")[0].at("n"), "4");
  EXPECT_TRUE(h.shell.notices.empty());

  // The old rows read as before: ann's pieces and outfit, twin two's.
  ASSERT_TRUE(h.model.setLogin("ann", "pw"));
  EXPECT_EQ(h.model.user_obj._email, "ann@example.org");
  EXPECT_EQ(h.model.user_obj._location, "Riga");
  h.model.firstLoadUser();
  h.model.loadItems("1");
  ASSERT_EQ(h.view.items_arr.size(), 1u);
  EXPECT_EQ(h.view.items_arr[0].image, "Shirt_1_2_1_1_0.png");
  h.model.loadFavorites();
  ASSERT_TRUE(h.view.favorites_arr.has_value());
  ASSERT_EQ(h.view.favorites_arr->size(), 1u);
  EXPECT_EQ(h.view.favorites_arr->front().name, "Monday");
  EXPECT_TRUE(h.view.favorites_arr->front().item);
}

// A step that cannot be applied leaves the database as the step before left it: here the
// second step finds its column already there (a database changed by other means).
TEST(Migrations, AStepThatFailsIsUndoneWholeAndTheEarlierOnesStay) {
  testing_support::TempDir dir;
  const fs::path file = dir / "kelmora.db";
  makeOldWardrobe(file);
  execute(file, "ALTER TABLE Profile ADD COLUMN FacebookId TEXT;");
  const Rows before = oldColumns(file);
  platform::log::clear();

  EXPECT_EQ(Migrations::run(file, 0), Migrations::Outcome::Failed);
  EXPECT_EQ(Migrations::version(file), 1);
  EXPECT_TRUE(indexExists(file, "ProfileByUserName"));
  EXPECT_FALSE(indexExists(file, "ProfileByFacebookId"));
  EXPECT_EQ(oldColumns(file), before);
  EXPECT_TRUE(platform::log::contains("Schema step 2 failed"));
}

// A database of a newer build is opened read-only and never changed: it is read (logins
// work, the pieces show), every save fails with the wardrobe's own line, and the file keeps
// every byte.
TEST(Migrations, ANewerDatabaseIsOnlyReadAndEverySaveSaysItCannotBeWritten) {
  testing_support::ModelHarness h;
  const fs::path file = h.docs / ".kelmora" / "kelmora.db";
  fs::create_directories(file.parent_path());
  makeOldWardrobe(file);
  placeOldFiles(file.parent_path());
  ASSERT_EQ(Migrations::run(file, 0), Migrations::Outcome::Migrated);
  execute(file, "INSERT INTO Profile (FacebookId, UserPass) VALUES ('777', '');");
  execute(file, "PRAGMA user_version = " + std::to_string(Migrations::kVersion + 1) + ";");
  const std::string bytes = readText(file);
  platform::log::clear();

  h.startUp();
  EXPECT_TRUE(platform::log::contains("opened read-only"));
  ASSERT_TRUE(h.model.setLogin("ann", "pw"));
  h.model.firstLoadUser();
  h.model.loadItems("1");
  EXPECT_EQ(h.view.items_arr.size(), 1u);

  EXPECT_TRUE(h.model.registerUser("bob", "pw"));
  ASSERT_EQ(h.shell.notices.size(), 1u);
  EXPECT_EQ(h.shell.notices.back(), Model::kDatabaseNotSaved);

  testing_support::FakeOutcome outcome;
  Item item;
  item.setName("Hat");
  item.setCatId("1");
  h.model.saveItem(item, platform::PixelBuffer::create(20, 20, false), outcome);
  h.finishWrites();
  ASSERT_FALSE(outcome.heard.empty());
  EXPECT_EQ(outcome.heard.back(), std::string("failed: ") + Model::kDatabaseNotSaved);

  h.model.user_obj._location = "Oslo";
  h.model.updateUser();
  EXPECT_EQ(h.shell.notices.back(), Model::kDatabaseNotSaved);

  // A Facebook account made before still logs in; a new one cannot be made.
  h.shell.facebook = FacebookProfile{"777", "Face Book", "", "", ""};
  EXPECT_TRUE(h.model.firstLoadUser());
  EXPECT_EQ(h.shell.userID, "4");
  h.shell.facebook = FacebookProfile{"778", "Other", "", "", ""};
  EXPECT_FALSE(h.model.firstLoadUser());
  EXPECT_EQ(h.shell.userID, "");
  h.shell.facebook.reset();

  EXPECT_EQ(readText(file), bytes);
  EXPECT_EQ(Migrations::version(file), Migrations::kVersion + 1);
}

namespace {

// A wardrobe of the release before recipes (schema version 2): the first release's tables
// with steps 1 and 2 as that release applied them, and rows in every table, a Facebook
// account's and a choice of every list among them.
void makeVersion2WardrobeWithEveryTable(const fs::path& file) {
  makeOldWardrobe(file);
  execute(file,
          "CREATE UNIQUE INDEX ProfileByUserName ON Profile (UserName) WHERE UserId NOT IN (3);"
          "ALTER TABLE Profile ADD COLUMN FacebookId TEXT;"
          "CREATE UNIQUE INDEX ProfileByFacebookId ON Profile (FacebookId) "
          "WHERE FacebookId IS NOT NULL;"
          "INSERT INTO Profile (UserName, UserPass, FacebookId) VALUES ('Face', '', '777');"
          "INSERT INTO Categories (CatName) VALUES ('Bags');"
          "INSERT INTO Type (Name, CatId) VALUES ('Tote', 7);"
          "INSERT INTO Occasion (Name) VALUES ('Hiking');"
          "INSERT INTO Season (Name) VALUES ('Monsoon');"
          "PRAGMA user_version = 2;");
}

}  // namespace

// From the previous release's database: every table keeps its rows and every column its
// values, the picture files stay as they were, the old outfits have no recipe (they open as
// their pictures only) and a new outfit saves with one.
TEST(Migrations, AVersion2WardrobeGainsRecipesWithNothingLost) {
  testing_support::ModelHarness h;
  const fs::path file = h.docs / ".kelmora" / "kelmora.db";
  fs::create_directories(file.parent_path());
  makeVersion2WardrobeWithEveryTable(file);
  placeOldFiles(file.parent_path());
  ASSERT_EQ(Migrations::version(file), 2);
  const std::vector<std::string> tables = {"Categories", "Type",      "Occasion", "Season",
                                           "Items",      "Favorites", "Profile"};
  std::vector<Rows> before;
  for (const std::string& table : tables)
    before.push_back(rows(file, "SELECT * FROM " + table + " ORDER BY rowid"));
  std::vector<std::string> pictures;
  for (const auto& entry : fs::recursive_directory_iterator(file.parent_path()))
    if (entry.is_regular_file() && entry.path() != file &&
        entry.path().filename() != CheckMarker::kFileName)  // the start-up check's own mark
      pictures.push_back(entry.path().string() + "=" + readText(entry.path()));
  std::sort(pictures.begin(), pictures.end());

  h.startUp();
  ASSERT_EQ(Migrations::version(file), Migrations::kVersion);
  for (size_t i = 0; i < tables.size(); ++i) {
    SCOPED_TRACE(tables[i]);
    Rows after = rows(file, "SELECT * FROM " + tables[i] + " ORDER BY rowid");
    ASSERT_EQ(after.size(), before[i].size());
    for (platform::db::Row& row : after) {
      // The new columns are empty for every old outfit.
      for (const char* added : {"FavRecipe", "FavPhoto", "FavPhotoRotation"}) {
        if (tables[i] != "Favorites") continue;
        EXPECT_EQ(row.at(added), "");
        row.erase(added);
      }
      // And for every old piece, the details the diary added.
      for (const char* added : {"Price", "Currency", "Brand", "Colour", "Notes", "PurchaseDate"}) {
        if (tables[i] != "Items") continue;
        EXPECT_EQ(row.at(added), "");
        row.erase(added);
      }
    }
    EXPECT_EQ(after, before[i]);
  }
  EXPECT_EQ(rows(file, "SELECT COUNT(*) AS n FROM OutfitLayers")[0].at("n"), "0");
  std::vector<std::string> picturesAfter;
  for (const auto& entry : fs::recursive_directory_iterator(file.parent_path()))
    if (entry.is_regular_file() && entry.path() != file &&
        entry.path().filename() != CheckMarker::kFileName)  // the start-up check's own mark
      picturesAfter.push_back(entry.path().string() + "=" + readText(entry.path()));
  std::sort(picturesAfter.begin(), picturesAfter.end());
  EXPECT_EQ(picturesAfter, pictures);

  // Ann's old outfit reads with no recipe and no pieces; a new one saves with its recipe.
  ASSERT_TRUE(h.model.setLogin("ann", "pw"));
  h.model.firstLoadUser();
  h.model.loadFavorites();
  ASSERT_TRUE(h.model.favorites_arr.has_value());
  const FavoriteRecord old = h.model.favorites_arr->front();
  EXPECT_EQ(old.recipe, "");
  const std::optional<OutfitRecipe> none = h.model.outfitRecipe(old.id);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->folder, "");
  EXPECT_TRUE(h.model.outfitPieces(old.id).empty());

  testing_support::FakeOutcome outcome;
  FavoriteRecord look;
  look.name = "Tuesday";
  RecipeDraft draft;
  draft.layers.push_back({"1", LayerPlace{5, 6, 0.5, 0.5, 30, 0.5}, nullptr});
  h.model.saveOutfit(look, platform::PixelBuffer::create(40, 60, false), draft, outcome);
  h.finishWrites();
  ASSERT_FALSE(outcome.heard.empty());
  EXPECT_EQ(outcome.heard.back(), "done");
  EXPECT_EQ(h.model.outfitPieces(h.model.savedFavourite.id), (std::vector<ItemId>{"1"}));
  const std::optional<OutfitRecipe> recipe = h.model.outfitRecipe(h.model.savedFavourite.id);
  ASSERT_TRUE(recipe.has_value());
  EXPECT_EQ(recipe->folder, "Tuesday_1");
  ASSERT_EQ(recipe->layers.size(), 1u);
  EXPECT_EQ(recipe->layers[0].place, (LayerPlace{5, 6, 0.5, 0.5, 30, 0.5}));
  EXPECT_EQ(recipe->layers[0].pieceImage, "Shirt_1_2_1_1_0.png");
  EXPECT_EQ(recipe->layers[0].picture, "");
}

// The release before the diary's database: every row of every table as it was, the pieces'
// new details empty, and the wear table in place with its rules: one record of a piece or an
// outfit a day, a calendar date and exactly one of outfit or piece.
TEST(Migrations, AVersion2WardrobeGetsThePiecesDetailsAndTheWearTableWithItsRowsAsTheyWere) {
  testing_support::TempDir dir;
  const fs::path file = dir / "kelmora.db";
  makeVersion2Wardrobe(file);
  ASSERT_EQ(Migrations::version(file), 2);
  const Rows before = oldColumns(file);
  const Rows facebookBefore = rows(file, "SELECT UserId, FacebookId FROM Profile ORDER BY UserId");
  const Rows choicesBefore = rows(file,
                                  "SELECT (SELECT COUNT(*) FROM Categories) AS c, (SELECT "
                                  "COUNT(*) FROM Type) AS t, (SELECT COUNT(*) FROM Occasion) AS "
                                  "o, (SELECT COUNT(*) FROM Season) AS s");

  ASSERT_EQ(Migrations::run(file, 0), Migrations::Outcome::Migrated);
  EXPECT_EQ(Migrations::version(file), 4);
  EXPECT_EQ(oldColumns(file), before);
  EXPECT_EQ(rows(file, "SELECT UserId, FacebookId FROM Profile ORDER BY UserId"), facebookBefore);
  EXPECT_EQ(rows(file,
                 "SELECT (SELECT COUNT(*) FROM Categories) AS c, (SELECT COUNT(*) FROM Type) AS "
                 "t, (SELECT COUNT(*) FROM Occasion) AS o, (SELECT COUNT(*) FROM Season) AS s"),
            choicesBefore);
  EXPECT_EQ(rows(file,
                 "SELECT COUNT(*) AS n FROM Items WHERE Price IS NULL AND Currency IS NULL AND "
                 "Brand IS NULL AND Colour IS NULL AND Notes IS NULL AND PurchaseDate IS NULL")[0]
                .at("n"),
            "3");
  EXPECT_EQ(rows(file, "SELECT COUNT(*) AS n FROM Wear")[0].at("n"), "0");

  // A piece's details are stored as given; a price in whole minor units.
  EXPECT_TRUE(accepts(file,
                      "UPDATE Items SET Price = 1250, Currency = 'EUR', Brand = 'Acme', Colour "
                      "= '#102030', Notes = 'n', PurchaseDate = '2026-12-24' WHERE ItemId = 1"));
  EXPECT_EQ(rows(file, "SELECT Price, typeof(Price) AS t FROM Items WHERE ItemId = 1")[0],
            (platform::db::Row{{"Price", "1250"}, {"t", "integer"}}));

  const std::string insert = "INSERT INTO Wear (UserId, WornOn, FavId, ItemId, WrittenAt) VALUES ";
  EXPECT_TRUE(accepts(file, insert + "(1, '2027-01-02', NULL, 1, '2027-01-02T08:00:00Z')"));
  EXPECT_TRUE(accepts(file, insert + "(1, '2027-01-02', 1, NULL, '2027-01-02T08:00:00Z')"));
  EXPECT_TRUE(accepts(file, insert + "(1, '2027-01-03', NULL, 1, '2027-01-03T08:00:00Z')"));
  EXPECT_TRUE(accepts(file, insert + "(3, '2027-01-02', NULL, 1, '2027-01-02T08:00:00Z')"))
      << "another user's record of the same day is their own";
  struct Refused {
    const char* values;
    const char* why;
  };
  const Refused refused[] = {
      {"(1, '2027-01-02', NULL, 1, '2027-01-02T09:00:00Z')", "the same piece twice a day"},
      {"(1, '2027-01-02', 1, NULL, '2027-01-02T09:00:00Z')", "the same outfit twice a day"},
      {"(1, '2027-01-04', NULL, NULL, 'x')", "neither outfit nor piece"},
      {"(1, '2027-01-04', 1, 1, 'x')", "both an outfit and a piece"},
      {"(1, '4.1.2027', NULL, 1, 'x')", "a date not written as a calendar date"},
      {"(1, '2027-01-04T10:00', NULL, 1, 'x')", "an instant, not a date"},
      {"(NULL, '2027-01-04', NULL, 1, 'x')", "no user"},
  };
  for (const Refused& r : refused) EXPECT_FALSE(accepts(file, insert + r.values)) << r.why;
  EXPECT_EQ(rows(file, "SELECT COUNT(*) AS n FROM Wear")[0].at("n"), "4");

  const std::string bytes = readText(file);
  EXPECT_EQ(Migrations::run(file, 0), Migrations::Outcome::Current);
  EXPECT_EQ(readText(file), bytes);
}

// The diary's step cut short (its table already there, made by other means) leaves the
// version at the step before, and the pieces without the new columns.
TEST(Migrations, TheDiaryStepFailsWholeWhenItsTableIsThere) {
  testing_support::TempDir dir;
  const fs::path file = dir / "kelmora.db";
  makeVersion2Wardrobe(file);
  execute(file, "CREATE TABLE Wear (x);");
  platform::log::clear();

  EXPECT_EQ(Migrations::run(file, 0), Migrations::Outcome::Failed);
  EXPECT_EQ(Migrations::version(file), 3);
  EXPECT_TRUE(platform::log::contains("Schema step 4 failed"));
  EXPECT_FALSE(accepts(file, "SELECT Price FROM Items"));
}
