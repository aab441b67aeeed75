#include "app/model/WardrobeStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/model/Migrations.h"
#include "app/model/Statements.h"
#include "platform/Log.h"
#include "platform/io/Database.h"
#include "tests/support/TempDir.h"

using namespace kelmora;

namespace kelmora {

// Failures name the records' fields.
void PrintTo(const ItemRecord& r, std::ostream* os) {
  *os << "{" << r.id << ", " << r.name << ", " << r.catId << ", " << r.typeId << ", " << r.occId
      << ", " << r.seasonId << ", " << r.image << ", " << r.userId << "}";
}
void PrintTo(const FavoriteRecord& r, std::ostream* os) {
  *os << "{" << r.id << ", " << r.name << ", " << r.item << ", " << r.image << "}";
}
void PrintTo(const ChoiceRecord& r, std::ostream* os) {
  *os << "{" << r.id << ", " << r.name << ", " << r.catId << "}";
}

}  // namespace kelmora

namespace {

using Names = std::vector<std::string>;

// The template database in a folder of its own, migrated, read and written through the store.
class WardrobeStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(std::filesystem::path(KELMORA_ASSETS_DIR) / "assets.db", file());
    // As the app opens it: brought to the newest schema first.
    ASSERT_EQ(Migrations::run(file(), 0), Migrations::Outcome::Migrated);
    statements.open(file());
  }

  std::filesystem::path file() const { return dir.path() / "kelmora.db"; }
  platform::db::Rows sql(const std::string& statement,
                         const std::vector<platform::db::Param>& params = {}) {
    platform::db::Result r = platform::db::Database(file()).run(statement, params);
    EXPECT_TRUE(r.ok()) << r.error;
    return r.rows;
  }
  template <class Record>
  static Names field(const std::vector<Record>& records, std::string Record::*member) {
    Names out;
    for (const Record& r : records) out.push_back(r.*member);
    return out;
  }

  testing_support::TempDir dir;
  Statements statements;
  WardrobeStore store{statements};
};

}  // namespace

// Every field comes from its own column, and a NULL reads as the empty text: the piece is
// still listed (its row shows its name without a picture) rather than dropped.
TEST_F(WardrobeStoreTest, PiecesComeInInsertionOrderEachColumnInItsFieldNullAsEmpty) {
  sql("INSERT INTO Items (ItemName, CatId, TypeId, OccId, SeasonId, Image, UserId) "
      "VALUES ('zebra top', 2, 11, 3, 4, 'zebra.png', 7)");
  sql("INSERT INTO Items (ItemName, CatId, TypeId, OccId, SeasonId, Image, UserId) "
      "VALUES (NULL, 2, NULL, 5, 1, NULL, 7)");
  sql("INSERT INTO Items (ItemName, CatId, TypeId, OccId, SeasonId, Image, UserId, Price, "
      "Currency, Brand, Colour, Notes, PurchaseDate) VALUES ('alpha top', 2, 11, 3, 4, "
      "'alpha.png', 7, 1250, 'EUR', 'Acme', '#102030', 'Dry clean', '2026-05-01')");
  // Another user's piece and another category's stay out.
  sql("INSERT INTO Items (ItemName, CatId, UserId) VALUES ('theirs', 2, 8), ('shoes', 5, 7)");

  const std::optional<ItemRecords> items = store.items("2", "7", {}, {}, {});
  ASSERT_TRUE(items.has_value());
  ASSERT_EQ(items->size(), 3u);
  EXPECT_EQ((*items)[0], (ItemRecord{"1", "zebra top", "2", "11", "3", "4", "zebra.png", "7"}));
  EXPECT_EQ((*items)[1], (ItemRecord{"2", "", "2", "", "5", "1", "", "7"}));
  EXPECT_EQ((*items)[2], (ItemRecord{"3", "alpha top", "2", "11", "3", "4", "alpha.png", "7",
                                     "1250", "EUR", "Acme", "#102030", "Dry clean", "2026-05-01"}));

  struct Filter {
    std::optional<std::string> type, occasion, season;
    Names expected;
  };
  for (const Filter& f :
       {Filter{"11", {}, {}, {"zebra top", "alpha top"}}, Filter{{}, "5", {}, {""}},
        Filter{{}, {}, "4", {"zebra top", "alpha top"}}, Filter{"99", {}, {}, {}}}) {
    const auto filtered = store.items("2", "7", f.type, f.occasion, f.season);
    ASSERT_TRUE(filtered.has_value());
    EXPECT_EQ(field(*filtered, &ItemRecord::name), f.expected);
  }
}

// A type row holds two ids, its own and its category's; the pickers pass the type's own.
TEST_F(WardrobeStoreTest, ChoicesCarryTheirKindsOwnIdAndKeepTheirOrders) {
  sql("INSERT INTO Season (Name) VALUES ('All year')");
  sql("INSERT INTO Occasion (Name) VALUES ('Allotment')");

  const std::optional<ChoiceRecords> types = store.types();
  ASSERT_TRUE(types.has_value());
  const platform::db::Rows typeRows = sql("SELECT * FROM Type ORDER BY Name");
  ASSERT_EQ(types->size(), typeRows.size());
  for (size_t i = 0; i < typeRows.size(); ++i) {
    SCOPED_TRACE(typeRows[i].at("Name"));
    EXPECT_EQ((*types)[i], (ChoiceRecord{typeRows[i].at("TypeId"), typeRows[i].at("Name"),
                                         typeRows[i].at("CatId")}));
  }

  const auto occasions = store.occasions();
  ASSERT_TRUE(occasions.has_value());
  Names occasionIds;
  for (const auto& r : sql("SELECT OccId FROM Occasion ORDER BY Name"))
    occasionIds.push_back(r.at("OccId"));
  EXPECT_EQ(field(*occasions, &ChoiceRecord::id), occasionIds);
  EXPECT_EQ(occasions->front().name, "Allotment");
  EXPECT_EQ(occasions->front().catId, "");

  // Seasons keep the table's order: the one added last comes last, whatever its name.
  const auto seasons = store.seasons();
  ASSERT_TRUE(seasons.has_value());
  Names seasonIds;
  for (const auto& r : sql("SELECT SeasonId FROM Season ORDER BY SeasonId"))
    seasonIds.push_back(r.at("SeasonId"));
  EXPECT_EQ(field(*seasons, &ChoiceRecord::id), seasonIds);
  EXPECT_EQ(seasons->back().name, "All year");
}

TEST_F(WardrobeStoreTest, FavouritesComeNewestFirstWithTheirFlag) {
  // Ids given out of insertion order: the highest id is the newest, wherever it lies.
  sql("INSERT INTO Favorites (FavId, FavName, FavImage, FavItem, UserId) VALUES "
      "(5, 'Tue', 'Tue_1.jpg', '1', 3), (2, 'Mon', 'Mon_0.jpg', '0', 3), "
      "(9, NULL, NULL, NULL, 3), (7, 'Other', 'Other_0.jpg', '1', 4)");
  const std::optional<FavoriteRecords> favorites = store.favorites("loadFavorites", "3");
  ASSERT_TRUE(favorites.has_value());
  EXPECT_EQ(*favorites, (FavoriteRecords{{"9", "", false, ""},
                                         {"5", "Tue", true, "Tue_1.jpg"},
                                         {"2", "Mon", false, "Mon_0.jpg"}}));
}

TEST_F(WardrobeStoreTest, CategoriesKeepTheTablesOrder) {
  const std::optional<CategoryRecords> categories = store.categories();
  ASSERT_TRUE(categories.has_value());
  EXPECT_EQ(field(*categories, &CategoryRecord::id), (Names{"1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(field(*categories, &CategoryRecord::name),
            (Names{"Tops", "Bottoms", "Dresses", "Outerwear", "Shoes", "Accessories"}));
}

// Model keeps its lists when a read fails and empties them when it finds nothing: the store
// must tell the two apart.
TEST_F(WardrobeStoreTest, AFailedReadIsNothingAndAReadWithoutRowsAnEmptyList) {
  ASSERT_TRUE(store.items("1", "3", {}, {}, {}).has_value());
  EXPECT_TRUE(store.items("1", "3", {}, {}, {})->empty());
  ASSERT_TRUE(store.favorites("loadFavorites", "3").has_value());
  EXPECT_TRUE(store.favorites("loadFavorites", "3")->empty());

  platform::log::setEcho(false);
  platform::log::clear();
  sql("DROP TABLE Favorites");
  sql("DROP TABLE Season");
  EXPECT_FALSE(store.favorites("loadNewFavorites", "3").has_value());
  EXPECT_FALSE(store.seasons().has_value());
  platform::log::setEcho(true);
  EXPECT_TRUE(platform::log::contains("loadNewFavorites: database error"));
  EXPECT_TRUE(platform::log::contains("loadSeason: database error"));
}

// Ids and file names of pieces and outfits go into paths (the owner's folders, what a delete
// removes): a row whose owner is no number or whose picture is not a plain file name is
// refused, each with one log line, and the sound rows of the same read still come.
TEST_F(WardrobeStoreTest, RowsWhoseIdsOrFileNamesCouldLeaveTheirFolderAreRefused) {
  struct Case {
    const char* image;
    const char* user;
    bool taken;
  };
  const Case cases[] = {
      {"id_rsa", "7", true},  // an odd name, but a plain one
      {"", "7", true},        // no picture: shown as one that cannot be read
      {"../../../id_rsa", "7", false},
      {"/etc/passwd", "7", false},
      {"sub/a.png", "7", false},
      {"..", "7", false},
      {"a.png", "../../../victim3", false},
      {"a.png", "7a", false},
      {"a.png", "-7", false},
      {"a.png", "7.5", false},
      {"a.png", "0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.image) + " of " + c.user);
    sql("DELETE FROM Items");
    sql("DELETE FROM Favorites");
    sql("INSERT INTO Items (ItemName, CatId, Image, UserId) VALUES ('piece', 1, ?, ?)",
        {{"", c.image}, {"", c.user}});
    sql("INSERT INTO Favorites (FavName, FavImage, UserId) VALUES ('look', ?, ?)",
        {{"", c.image}, {"", c.user}});
    platform::log::clear();
    const std::optional<ItemRecords> items = store.items("1", c.user, {}, {}, {});
    const std::optional<FavoriteRecords> favorites = store.favorites("loadFavorites", c.user);
    ASSERT_TRUE(items.has_value());
    ASSERT_TRUE(favorites.has_value());
    EXPECT_EQ(items->size(), c.taken ? 1u : 0u);
    EXPECT_EQ(favorites->size(), c.taken ? 1u : 0u);
    EXPECT_EQ(platform::log::lines().size(), c.taken ? 0u : 2u);
    EXPECT_EQ(platform::log::contains("loadItems: a row is refused"), !c.taken);
    EXPECT_EQ(platform::log::contains("loadFavorites: a row is refused"), !c.taken);
  }
}

// Names longer than the fields take are read cut to 100 characters, never inside a
// character; the file name, which must match the file, is never cut.
TEST_F(WardrobeStoreTest, OverLongNamesAreReadCutBetweenCharacters) {
  const std::string image = std::string(150, 'i') + ".png";
  // 99 letters, then a four-byte emoji across the limit.
  const std::string longName =
      std::string(99, 'a') + "\xF0\x9F\x91\x97\xF0\x9F\x91\x97" + std::string(1 << 20, 'z');
  sql("INSERT INTO Items (ItemName, CatId, Image, UserId) VALUES (?, 1, ?, 7)",
      {{"", longName}, {"", image}});
  sql("INSERT INTO Favorites (FavName, FavImage, UserId) VALUES (?, 'f.jpg', 7)", {{"", longName}});
  const std::string cut = std::string(99, 'a') + "\xF0\x9F\x91\x97";
  const std::optional<ItemRecords> items = store.items("1", "7", {}, {}, {});
  ASSERT_TRUE(items.has_value());
  ASSERT_EQ(items->size(), 1u);
  EXPECT_EQ(items->front().name, cut);
  EXPECT_EQ(items->front().image, image);
  const std::optional<FavoriteRecords> favorites = store.favorites("loadFavorites", "7");
  ASSERT_TRUE(favorites.has_value());
  ASSERT_EQ(favorites->size(), 1u);
  EXPECT_EQ(favorites->front().name, cut);
}
