#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Model.h"
#include "platform/io/Database.h"
#include "tests/support/ModelHarness.h"

using namespace kelmora;

namespace {

// A logged-in user with three pieces and an outfit, and a wall clock set by the test.
class WearDiaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.env.wallClock = [this] { return now; };
    h.startUp();
    ASSERT_TRUE(h.model.registerUser("ann", "pw"));
    ASSERT_TRUE(h.model.firstLoadUser());
    sql("INSERT INTO Items (ItemName, CatId, TypeId, OccId, SeasonId, Image, UserId) VALUES "
        "('Shirt', 1, 2, 1, 1, 's.png', 1), ('Jeans', 2, 9, 1, 1, 'j.png', 1), "
        "('Coat', 4, 23, 2, 4, 'c.png', 1)");
    sql("INSERT INTO Favorites (FavName, FavImage, FavItem, UserId) VALUES ('Monday', 'm.jpg', "
        "'0', 1)");
  }

  platform::db::Rows sql(const std::string& statement) {
    const platform::db::Result r =
        platform::db::Database(h.docs / ".kelmora" / "kelmora.db").run(statement);
    EXPECT_TRUE(r.ok()) << r.error;
    return r.rows;
  }
  std::vector<std::string> worn(const WearRecords& records) {
    std::vector<std::string> out;
    for (const WearRecord& r : records)
      out.push_back(r.date + (r.favId.empty() ? " piece " + r.itemId : " outfit " + r.favId));
    return out;
  }

  // 2027-01-03 10:30 UTC.
  std::time_t now = 1798972200;
  testing_support::ModelHarness h;
};

void setZone(const char* tz) {
  setenv("TZ", tz, 1);
  tzset();
}

}  // namespace

// A piece worn twice on one day counts once, also within one record and across records of
// the outfit and the canvas; another day is another record.
TEST_F(WearDiaryTest, APieceWornTwiceOnOneDayCountsOnce) {
  const CalendarDate day{2027, 1, 3};
  ASSERT_TRUE(h.model.markWorn(day, std::nullopt, {"1", "2", "1"}));
  ASSERT_TRUE(h.model.markWorn(day, std::string("1"), {"2"}));
  ASSERT_TRUE(h.model.markWorn(day, std::string("1"), {}));
  ASSERT_TRUE(h.model.markWorn(day.plusDays(-1), std::nullopt, {"1"}));
  const std::optional<WearRecords> all = h.model.allWorn();
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(worn(*all), (std::vector<std::string>{"2027-01-02 piece 1", "2027-01-03 piece 1",
                                                  "2027-01-03 piece 2", "2027-01-03 outfit 1"}));
  EXPECT_EQ(all->back().writtenAt, "2027-01-03T10:30:00Z");
  EXPECT_TRUE(h.model.outfitPieces("1").empty());
  EXPECT_TRUE(h.shell.notices.empty());

  const std::optional<WearRecords> second = h.model.wornBetween(day, day);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->size(), 3u);
}

// An outfit with a recipe is worn with the pieces it was dressed from that are still in the
// wardrobe: a piece deleted since, and a piece twice on the canvas, count as nothing more.
TEST_F(WearDiaryTest, AnOutfitIsWornWithThePiecesOfItsRecipeStillInTheWardrobe) {
  sql("UPDATE Favorites SET FavRecipe = 'Monday' WHERE FavId = 1");
  sql("INSERT INTO OutfitLayers (FavId, Depth, ItemId, X, Y, ScaleX, ScaleY, Rotation, Alpha) "
      "VALUES (1, 0, 3, 0, 0, 1, 1, 0, 1), (1, 1, 99, 0, 0, 1, 1, 0, 1), "
      "(1, 2, 1, 0, 0, 1, 1, 0, 1), (1, 3, 3, 5, 5, 1, 1, 0, 1)");
  ASSERT_TRUE(h.model.markWorn({2027, 1, 3}, std::string("1"), {}));
  const std::optional<WearRecords> all = h.model.allWorn();
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(worn(*all), (std::vector<std::string>{"2027-01-03 outfit 1", "2027-01-03 piece 1",
                                                  "2027-01-03 piece 3"}));
}

// A record is removed by its id, and only the user's own: another user's id is left alone.
TEST_F(WearDiaryTest, ARecordIsRemovedByItsOwnerOnly) {
  ASSERT_TRUE(h.model.markWorn({2027, 1, 3}, std::nullopt, {"1", "2"}));
  sql("INSERT INTO Wear (UserId, WornOn, ItemId, WrittenAt) VALUES (9, '2027-01-03', 3, 'x')");
  const std::string otherId = sql("SELECT WearId FROM Wear WHERE UserId = 9")[0].at("WearId");
  const WearRecords mine = *h.model.allWorn();
  ASSERT_EQ(mine.size(), 2u);

  EXPECT_TRUE(h.model.removeWorn(mine[0].id));
  EXPECT_TRUE(h.model.removeWorn(otherId));
  EXPECT_FALSE(h.model.removeWorn("1 OR 1=1"));
  EXPECT_EQ(worn(*h.model.allWorn()), (std::vector<std::string>{"2027-01-03 piece 2"}));
  EXPECT_EQ(sql("SELECT COUNT(*) AS n FROM Wear WHERE UserId = 9")[0].at("n"), "1");
}

// "Today" is the local date where the record is written; read in another time zone the record
// keeps its date, since it is a calendar date and not an instant.
TEST_F(WearDiaryTest, DatesAreTheWritersCalendarDatesWhateverTheReadersZone) {
  const char* saved = std::getenv("TZ");
  const std::string restore = saved ? saved : "";
  setZone("EAST-14");
  const CalendarDate today = h.model.today();
  EXPECT_EQ(today, (CalendarDate{2027, 1, 4}));
  ASSERT_TRUE(h.model.markWorn(today, std::nullopt, {"3"}));

  setZone("WEST11");
  EXPECT_EQ(h.model.today(), (CalendarDate{2027, 1, 2}));
  const std::optional<WearRecords> read = h.model.wornBetween({2027, 1, 4}, {2027, 1, 4});
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(worn(*read), (std::vector<std::string>{"2027-01-04 piece 3"}));
  // The moment of writing is the same instant in every zone.
  EXPECT_EQ(read->front().writtenAt, "2027-01-03T10:30:00Z");
  if (saved)
    setZone(restore.c_str());
  else {
    unsetenv("TZ");
    tzset();
  }
}

// A wardrobe that cannot be written tells the user, and records nothing.
TEST_F(WearDiaryTest, ARecordThatCannotBeWrittenIsTold) {
  sql("DROP TABLE Wear");
  EXPECT_FALSE(h.model.markWorn({2027, 1, 3}, std::string("1"), {"1"}));
  ASSERT_EQ(h.shell.notices.size(), 1u);
  EXPECT_EQ(h.shell.notices.back(), Model::kDatabaseNotSaved);
  EXPECT_FALSE(h.model.allWorn().has_value());
}

// An edited piece keeps its category and picture; its details are read back as written, and
// an empty detail is stored as nothing told.
TEST_F(WearDiaryTest, AnEditedPieceIsWrittenWholeAndReadBack) {
  ItemRecord piece = h.model.allItems()->at(0);
  piece.name = "Linen shirt";
  piece.typeId = "3";
  piece.occId = "2";
  piece.seasonId = "2";
  piece.catId = "5";
  piece.image = "other.png";
  piece.price = "4999";
  piece.currency = "EUR";
  piece.brand = "Acme";
  piece.colour = "#A0B0C0";
  piece.notes = "Wash cold";
  piece.purchaseDate = "2026-05-01";
  ASSERT_TRUE(h.model.updateItem(piece));
  const ItemRecord back = h.model.allItems()->at(0);
  ItemRecord expected = piece;
  expected.catId = "1";
  expected.image = "s.png";
  EXPECT_EQ(back, expected);

  piece.brand = "";
  ASSERT_TRUE(h.model.updateItem(piece));
  EXPECT_EQ(sql("SELECT Brand IS NULL AS none FROM Items WHERE ItemId = 1")[0].at("none"), "1");
  // Another user's piece is not theirs to edit.
  sql("UPDATE Items SET UserId = 2 WHERE ItemId = 2");
  ItemRecord other = h.model.allItems()->at(1);  // the coat; the jeans are no longer listed
  EXPECT_EQ(other.name, "Coat");
  other.id = "2";
  other.name = "Taken";
  h.model.updateItem(other);
  EXPECT_EQ(sql("SELECT ItemName FROM Items WHERE ItemId = 2")[0].at("ItemName"), "Jeans");
}
