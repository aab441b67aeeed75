#include "app/model/OutfitStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/model/Migrations.h"
#include "app/model/Statements.h"
#include "platform/Log.h"
#include "platform/io/Database.h"
#include "tests/support/TempDir.h"

using namespace kelmora;

namespace {

// The template database brought to the newest schema, in a folder of its own.
class OutfitStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::log::setEcho(false);
    std::filesystem::copy_file(std::filesystem::path(KELMORA_ASSETS_DIR) / "assets.db", file());
    ASSERT_EQ(Migrations::run(file(), 0), Migrations::Outcome::Migrated);
    statements.open(file());
  }
  void TearDown() override { platform::log::setEcho(true); }

  std::filesystem::path file() const { return dir.path() / "kelmora.db"; }
  std::string count(const std::string& table) {
    platform::db::Result r =
        platform::db::Database(file()).run("SELECT COUNT(*) AS n FROM " + table);
    EXPECT_TRUE(r.ok()) << r.error;
    return r.rows.empty() ? "" : r.rows[0].at("n");
  }
  static OutfitRecipe recipe(int layers) {
    OutfitRecipe r;
    r.folder = "Look_0";
    r.photo = "photo.jpg";
    r.photoRotation = 90;
    for (int i = 0; i < layers; ++i)
      r.layers.push_back({std::to_string(i + 1), i == 0 ? "layer-0.png" : "",
                          LayerPlace{1.5 * i, -2.25, 0.75, 0.5, 12.5 * i, 0.5}, ""});
    return r;
  }

  testing_support::TempDir dir;
  Statements statements;
  OutfitStore store{statements};
};

// The favourite and its layers come back as written, the numbers exact; another user's
// favourite reads as none.
TEST_F(OutfitStoreTest, ARecipeReadsBackAsItWasWritten) {
  FavoriteRecord look{"", "Look", false, "Look_0.jpg", "Look_0"};
  std::string id;
  ASSERT_TRUE(store.insert(look, recipe(3), "7", &id));
  ASSERT_FALSE(id.empty());
  const std::optional<OutfitRecipe> read = store.recipe(id, "7");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, recipe(3));
  EXPECT_EQ(store.pieces(id), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_FALSE(store.recipe(id, "8").has_value());
}

// Whole or nothing: a replace of a favourite that is not the user's, or a write that fails
// half-way (a layer row the table refuses), changes no row at all.
TEST_F(OutfitStoreTest, AFailingWriteLeavesEveryRowAsItWas) {
  FavoriteRecord look{"", "Look", false, "Look_0.jpg", "Look_0"};
  std::string id;
  ASSERT_TRUE(store.insert(look, recipe(2), "7", &id));
  FavoriteRecord other{"", "Other", false, "Other_1.jpg", "Other_1"};
  EXPECT_FALSE(store.replace(id, other, recipe(1), "8"));
  EXPECT_FALSE(store.replace("999", other, recipe(1), "7"));
  EXPECT_EQ(count("Favorites"), "1");
  EXPECT_EQ(count("OutfitLayers"), "2");
  EXPECT_EQ(*store.recipe(id, "7"), recipe(2));

  // A layer row refused after the favourite's row went in: neither stays.
  ASSERT_TRUE(platform::db::Database(file())
                  .run("CREATE TRIGGER NoSecondLayer BEFORE INSERT ON OutfitLayers "
                       "WHEN NEW.Depth = 1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                  .ok());
  EXPECT_FALSE(store.insert(other, recipe(2), "7"));
  EXPECT_FALSE(store.replace(id, other, recipe(2), "7"));
  EXPECT_EQ(count("Favorites"), "1");
  EXPECT_EQ(count("OutfitLayers"), "2");
  EXPECT_EQ(*store.recipe(id, "7"), recipe(2));

  EXPECT_TRUE(store.remove(id));
  EXPECT_EQ(count("Favorites"), "0");
  EXPECT_EQ(count("OutfitLayers"), "0");
}

}  // namespace
