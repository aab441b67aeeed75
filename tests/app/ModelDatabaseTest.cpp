#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Model.h"
#include "app/objects/Item.h"
#include "platform/Log.h"
#include "platform/display/PixelBuffer.h"
#include "platform/io/Database.h"
#include "platform/time/FrameClock.h"
#include "tests/support/ModelHarness.h"

using namespace kelmora;
using platform::db::Connection;
using platform::db::Database;
using platform::db::Row;
using platform::db::Rows;
using platform::db::Statement;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

std::vector<std::string> column(const Rows& rows, const std::string& name) {
  std::vector<std::string> out;
  for (const Row& r : rows) out.push_back(r.at(name));
  return out;
}

// One field of every record, in order.
template <class Record>
std::vector<std::string> field(const std::vector<Record>& records, std::string Record::*member) {
  std::vector<std::string> out;
  for (const Record& r : records) out.push_back(r.*member);
  return out;
}

using Names = std::vector<std::string>;

// Model alone, on a bare stage: what it shows goes to a fake wardrobe view.
class Wardrobe : public testing::Test {
 protected:
  void SetUp() override {
    app.startUp();
    model().registerUser("ann", "pw");
    annId = app.shell.userID;
    ASSERT_FALSE(annId.empty());
    platform::log::clear();
  }

  Model& model() { return app.model; }
  testing_support::FakeView& menu() { return app.view; }
  std::filesystem::path workingDb() const { return app.docs.path() / ".kelmora" / "kelmora.db"; }

  // Saves an item of the current user into category `cat` (which becomes active, as the
  // add-item screen saves into the active category).
  Item save(const std::string& name, const std::string& cat, const std::string& type = "1",
            const std::string& occ = "1", const std::string& season = "1") {
    Item item;
    item.setName(name);
    item.setCatId(cat);
    item.setTypeId(type);
    item.setOccasionId(occ);
    item.setSeasonId(season);
    model().activCatId = cat;
    model().saveItem(item, platform::PixelBuffer::create(4, 4), outcome);
    finishPictureWrites();
    return item;
  }

  void saveFavorite(const std::string& name) {
    FavoriteRecord f;
    f.name = name;
    model().saveFavorite(f, platform::PixelBuffer::create(4, 4), outcome);
    finishPictureWrites();
    lastFavImage = f.image;
  }

  // A save ends (files written, list reloaded) once its pictures are encoded, a few frames
  // later for these small pictures.
  void finishPictureWrites() {
    for (int frame = 0; frame < 100 && model().pictureWrites() > 0; ++frame)
      app.advance(platform::FrameClock::kFrameMs);
    ASSERT_EQ(model().pictureWrites(), 0);
  }

  Rows table(const std::string& sql) const {
    auto r = Database(workingDb()).run(sql);
    EXPECT_TRUE(r.ok()) << r.error;
    return r.rows;
  }

  static size_t databaseLines() {
    size_t n = 0;
    for (const std::string& l : platform::log::lines())
      if (l.find("database") != std::string::npos) ++n;
    return n;
  }

  testing_support::ModelHarness app;
  testing_support::FakeOutcome outcome;
  std::string annId;
  std::string lastFavImage;
};

}  // namespace

TEST(ItemFileName, ALongNameIsCutAtACharacterBoundary) {
  Item item;
  std::string name;
  for (int i = 0; i < 200; ++i) name += "\xF0\x9F\x91\x97";  // 800 bytes of 4-byte characters
  item.setName(name);
  item.setCatId("1");
  item.setTypeId("1");
  item.setOccasionId("1");
  item.setSeasonId("1");
  const std::string file = item.fileName(12);
  EXPECT_LE(file.size(), 255u);
  const std::string tail = "_1_1_1_1_12.png";
  ASSERT_GT(file.size(), tail.size());
  EXPECT_EQ(file.substr(file.size() - tail.size()), tail);
  const std::string typed = file.substr(0, file.size() - tail.size());
  EXPECT_EQ(typed.size() % 4, 0u) << "no character is split";
  EXPECT_EQ(name.rfind(typed, 0), 0u);
}

TEST_F(Wardrobe, ItemsOfTheActiveCategoryComeInInsertionOrderWithTheirFileNames) {
  save("zebra top", "1");
  save("alpha top", "1");
  save("jeans", "2");
  save("mid top", "1");
  model().activCatId = "1";
  // The argument is not what is compared: the active category is.
  model().loadItems("2");
  EXPECT_EQ(field(menu().items_arr, &ItemRecord::name),
            (Names{"zebra top", "alpha top", "mid top"}));
  EXPECT_EQ(menu().itemsCount, 3);
  for (const ItemRecord& r : menu().items_arr) {
    EXPECT_EQ(r.userId, annId);
    EXPECT_EQ(r.catId, "1");
  }
  // Each file name counts the items listed when it was saved: two tops were listed when
  // "mid top" was saved (the jeans' save listed one item of category 2).
  EXPECT_EQ(menu().items_arr[2].image, "mid top_1_1_1_1_1.png");
  EXPECT_EQ(menu().items_arr[0].image, "zebra top_1_1_1_1_0.png");
}

TEST_F(Wardrobe, FiltersNarrowByOneFieldAndNoMatchKeepsTheList) {
  save("a", "3", "16", "1", "2");
  save("b", "3", "17", "2", "2");
  save("c", "3", "16", "2", "4");
  struct Case {
    const char* what;
    std::optional<std::string> type, occ, season;
    Names expected;
  };
  // clang-format off
  const Case cases[] = {
      {"no filter", {}, {}, {}, {"a", "b", "c"}},
      {"type", "16", {}, {}, {"a", "c"}},
      {"occasion", {}, "2", {}, {"b", "c"}},
      {"season", {}, {}, "2", {"a", "b"}},
      {"all three", "16", "2", "4", {"c"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    model().loadItems(model().activCatId, c.type, c.occ, c.season);
    EXPECT_EQ(field(menu().items_arr, &ItemRecord::name), c.expected) << c.what;
    EXPECT_EQ(menu().itemsCount, static_cast<int>(c.expected.size())) << c.what;
  }
  // A type that no item of this category has: only the list is emptied; the rows and the
  // count last handed over stay.
  model().loadItems(model().activCatId, std::string("18"));
  EXPECT_EQ(field(menu().items_arr, &ItemRecord::name), (Names{"c"}));
  EXPECT_EQ(menu().itemsCount, 1);
  // So does a category without items.
  model().activCatId = "6";
  model().loadItems("6");
  EXPECT_EQ(menu().itemsCount, 1);
}

TEST_F(Wardrobe, TwoUsersSeeOnlyTheirOwnItemsAndFavourites) {
  save("ann's coat", "4");
  saveFavorite("ann's look");
  model().registerUser("bob", "pw2");
  const std::string bobId = app.shell.userID;
  ASSERT_NE(bobId, annId);

  model().activCatId = "4";
  model().loadItems("4");
  // Bob has no items: the list is emptied and nothing of Ann's is handed over.
  EXPECT_EQ(field(menu().items_arr, &ItemRecord::name), (Names{"ann's coat"})) << "unchanged rows";
  model().loadFavorites();
  EXPECT_FALSE(model().favorites_arr.has_value());
  save("bob's coat", "4");
  EXPECT_EQ(field(menu().items_arr, &ItemRecord::name), (Names{"bob's coat"}));
  saveFavorite("bob's look");
  ASSERT_TRUE(model().favorites_arr.has_value());
  EXPECT_EQ(field(*model().favorites_arr, &FavoriteRecord::name), (Names{"bob's look"}));
  EXPECT_FALSE(model().testFavName("ann's look"));

  ASSERT_TRUE(model().setLogin("ann", "pw"));
  model().loadItems("4");
  EXPECT_EQ(field(menu().items_arr, &ItemRecord::name), (Names{"ann's coat"}));
  model().loadFavorites();
  ASSERT_TRUE(model().favorites_arr.has_value());
  EXPECT_EQ(field(*model().favorites_arr, &FavoriteRecord::name), (Names{"ann's look"}));
  // Types, occasions and seasons are shared.
  EXPECT_FALSE(model().types_arr.empty());
  EXPECT_FALSE(model().occasion_arr.empty());
}

TEST_F(Wardrobe, FavouritesNewestFirstNamedByCountAndNothingWhenNoneAreLeft) {
  EXPECT_FALSE(model().testFavName("") || model().testFavName("Look"));
  saveFavorite("Look");
  EXPECT_EQ(lastFavImage, "Look_0.jpg");
  saveFavorite("look");
  EXPECT_EQ(lastFavImage, "look_1.jpg");
  saveFavorite("Beach / day");
  EXPECT_EQ(lastFavImage, "Beach _ day_2.jpg");
  ASSERT_TRUE(model().favorites_arr.has_value());
  EXPECT_EQ(field(*model().favorites_arr, &FavoriteRecord::name),
            (Names{"Beach / day", "look", "Look"}));

  EXPECT_TRUE(model().testFavName("Look"));
  EXPECT_TRUE(model().testFavName("look"));
  EXPECT_TRUE(model().testFavName("Beach / day"));
  EXPECT_FALSE(model().testFavName("LOOK"));
  EXPECT_FALSE(model().testFavName("Look "));
  EXPECT_FALSE(model().testFavName(""));
  // Each save rebuilt the home list's favourites section.
  ASSERT_TRUE(menu().favorites_arr.has_value());
  EXPECT_EQ(menu().favorites_arr->size(), 3u);

  // Deleting removes the outfit's file and the row; the last one leaves nothing.
  const auto folder = app.docs.path() / ".kelmora" / "favorites" / annId;
  std::filesystem::create_directories(folder);
  writeFile(folder / "Look_0.jpg", "jpeg");
  writeFile(folder / "keep.jpg", "jpeg");
  while (model().favorites_arr) {
    const FavoriteRecord newest = model().favorites_arr->front();
    model().deleteFavorite(newest.id, newest.image);
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "Look_0.jpg"));
  EXPECT_TRUE(std::filesystem::exists(folder / "keep.jpg"));
  EXPECT_TRUE(table("SELECT * FROM Favorites").empty());
  EXPECT_FALSE(menu().favorites_arr.has_value()) << "the section is removed";
  EXPECT_FALSE(model().testFavName("Look"));
  // After a deletion the numbers go on growing: the newest still has the highest id.
  saveFavorite("again");
  saveFavorite("again 2");
  const auto ids = field(*model().favorites_arr, &FavoriteRecord::id);
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_GT(std::stoi(ids[0]), std::stoi(ids[1]));
  EXPECT_GT(std::stoi(ids[1]), 3);
}

TEST_F(Wardrobe, TypesOccasionsAndSeasonsInTheirOrdersAndTypesFollowTheCategory) {
  model().loadFavorites();
  auto sortedByName = [](const ChoiceRecords& rows) {
    Names n = field(rows, &ChoiceRecord::name);
    return std::is_sorted(n.begin(), n.end());
  };
  ASSERT_FALSE(model().types_arr.empty());
  EXPECT_TRUE(sortedByName(model().types_arr));
  EXPECT_TRUE(sortedByName(model().occasion_arr));
  EXPECT_EQ(field(model().season_arr, &ChoiceRecord::name),
            column(table("SELECT * FROM Season ORDER BY SeasonId"), "Name"));

  for (const std::string cat : {"1", "5", "6", "99"}) {
    model().activCatId = cat;
    const ChoiceRecords types = model().getType();
    EXPECT_TRUE(sortedByName(types)) << cat;
    const Rows expected = table("SELECT * FROM Type WHERE CatId = " + cat + " ORDER BY Name");
    EXPECT_EQ(field(types, &ChoiceRecord::id), column(expected, "TypeId")) << cat;
  }
}

TEST_F(Wardrobe, DeleteItemRemovesBothFilesThenTheRow) {
  const Item first = save("shirt", "1");
  save("blouse", "1");
  const auto items = app.docs.path() / ".kelmora" / "items" / annId;
  const auto thumbs = app.docs.path() / ".kelmora" / "thumbs" / annId;
  std::filesystem::create_directories(items);
  std::filesystem::create_directories(thumbs);
  writeFile(items / first.image(), "png");
  writeFile(thumbs / first.image(), "png");
  writeFile(items / "other.png", "png");

  const std::string id = menu().items_arr.at(0).id;
  model().deleteItem(id, first.image());
  EXPECT_FALSE(std::filesystem::exists(items / first.image()));
  EXPECT_FALSE(std::filesystem::exists(thumbs / first.image()));
  EXPECT_TRUE(std::filesystem::exists(items / "other.png"));
  EXPECT_EQ(field(menu().items_arr, &ItemRecord::name), (Names{"blouse"}));

  // Missing files do not keep the row. An empty name removes no folder (the thumbs folder
  // is empty now, so removing it would succeed), and a name with a folder part no file
  // elsewhere.
  const std::string second = menu().items_arr.at(0).id;
  model().deleteItem(second, "");
  EXPECT_TRUE(std::filesystem::is_directory(items));
  EXPECT_TRUE(std::filesystem::is_directory(thumbs));
  writeFile(app.docs.path() / "outside.png", "png");
  model().deleteItem("999", "../../../outside.png");
  EXPECT_TRUE(std::filesystem::exists(app.docs.path() / "outside.png"));
  EXPECT_TRUE(table("SELECT * FROM Items").empty());
  EXPECT_EQ(databaseLines(), 0u);
}

TEST_F(Wardrobe, HostileTextIsStoredAsTyped) {
  const std::string name = "x'); DROP TABLE Items; --\xF0\x9F\x91\x97\t";
  save(name, "2");
  EXPECT_EQ(field(menu().items_arr, &ItemRecord::name), (Names{name}));
  saveFavorite("'; DELETE FROM Favorites; --");
  EXPECT_TRUE(model().testFavName("'; DELETE FROM Favorites; --"));
  EXPECT_EQ(table("SELECT * FROM Items").size(), 1u);
}

// A working database that is locked, damaged or missing: every wardrobe operation logs one
// line and changes nothing; once the file is sound again the next one works.
TEST_F(Wardrobe, BrokenDatabaseLogsOneLinePerOperationAndRecovers) {
  save("kept", "1");
  saveFavorite("kept look");
  model().loadFavorites();  // with the types, occasions and seasons
  ASSERT_FALSE(model().types_arr.empty());
  const std::string sound = readFile(workingDb());
  std::unique_ptr<Connection> holder;
  std::unique_ptr<Statement> lock;
  struct Case {
    const char* what;
    std::function<void()> breakIt;
  };
  const Case cases[] = {
      {"locked",
       [&] {
         holder = std::make_unique<Connection>(workingDb());
         lock = std::make_unique<Statement>(*holder, "BEGIN EXCLUSIVE");
         ASSERT_EQ(lock->step(), Statement::Step::Done);
       }},
      {"damaged", [&] { writeFile(workingDb(), std::string(8192, '#')); }},
      {"missing", [&] { std::filesystem::remove(workingDb()); }},
  };
  for (const Case& c : cases) {
    c.breakIt();
    const std::vector<std::pair<const char*, std::function<void()>>> ops = {
        {"saveItem", [&] { save("lost", "1"); }},
        {"loadItems", [&] { model().loadItems("1"); }},
        {"loadNewFavorites", [&] { model().loadNewFavorites(); }},
        {"saveFavorite", [&] { saveFavorite("lost look"); }},
        {"deleteItem", [&] { model().deleteItem("1", "kept_1_1_1_1_0.png"); }},
        {"loadTypes", [&] { model().loadTypes(); }},
    };
    for (const auto& [op, run] : ops) {
      platform::log::clear();
      run();
      EXPECT_EQ(databaseLines(), 1u) << c.what << " " << op;
      EXPECT_TRUE(platform::log::contains(op)) << c.what << " " << op;
      EXPECT_EQ(field(menu().items_arr, &ItemRecord::name), (Names{"kept"})) << c.what << " " << op;
      ASSERT_TRUE(model().favorites_arr.has_value()) << c.what << " " << op;
      EXPECT_EQ(model().favorites_arr->size(), 1u) << c.what << " " << op;
    }
    EXPECT_FALSE(model().types_arr.empty()) << "a failed read keeps the types";
    // After a login, a failed favourites read must not leave the previous list in place.
    platform::log::clear();
    model().loadFavorites();
    EXPECT_EQ(databaseLines(), 1u) << c.what;
    EXPECT_FALSE(model().favorites_arr.has_value()) << c.what;

    lock.reset();
    holder.reset();
    writeFile(workingDb(), sound);
    platform::log::clear();
    model().loadFavorites();
    ASSERT_TRUE(model().favorites_arr.has_value()) << c.what;
    EXPECT_EQ(field(*model().favorites_arr, &FavoriteRecord::name), (Names{"kept look"})) << c.what;
    save("back", "1");
    EXPECT_EQ(field(menu().items_arr, &ItemRecord::name), (Names{"kept", "back"})) << c.what;
    EXPECT_EQ(databaseLines(), 0u) << c.what;
    // The next case starts from the sound file again.
    ASSERT_TRUE(Database(workingDb()).run("DELETE FROM Items WHERE ItemName = 'back'").ok());
    model().loadItems("1");
  }
}
