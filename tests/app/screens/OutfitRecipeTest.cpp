#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/objects/Layer.h"
#include "app/screens/Tryon.h"
#include "platform/display/PixelBuffer.h"
#include "platform/io/Database.h"
#include "platform/io/ImageDecode.h"
#include "tests/support/NoticeDump.h"
#include "tests/support/TryonScene.h"

using namespace kelmora;

namespace {

namespace fs = std::filesystem;

// User 7's canvas with three pieces that are rows of the wardrobe (ids 1, 2 and 3): a red
// one whose pixels are changed, a green one left as it is and a blue one changed and changed
// back, saved as the outfit "Look".
struct OutfitRecipeScene : testing_support::TryonScene {
  void SetUp() override {
    TryonScene::SetUp();
    for (const auto& [id, image, rgb] :
         {std::tuple{"1", "red.png", 0xC03020u}, std::tuple{"2", "green.png", 0x30A040u},
          std::tuple{"3", "blue.png", 0x3050C0u}}) {
      piece(image, 60, 80, rgb);
      sql("INSERT INTO Items (ItemId, ItemName, CatId, TypeId, OccId, SeasonId, Image, UserId) "
          "VALUES (?, ?, 1, 1, 1, 1, ?, 7)",
          {{"", id}, {"", image}, {"", image}});
      tryon().addNewLayer(image, id);
      app.advance(50);
    }
    ASSERT_EQ(tryon().layers().size(), 3u);
    platform::PixelBuffer& red = *tryon().layers()[0]->bitmap()->buffer();
    red.fillRect({0, 0, 20, 20}, 0);
    edited = red.clone();
    platform::PixelBuffer& blue = *tryon().layers()[2]->bitmap()->buffer();
    const uint32_t kept = blue.getPixel32(5, 5);
    blue.setPixel32(5, 5, 0xFFFFFFFF);
    blue.setPixel32(5, 5, kept);
    tryon().layers()[1]->setPosition(30, -40);
    tryon().layers()[2]->image()->setRotation(20);
    tryon().layers()[2]->image()->setAlpha(0.5);

    tryon().saveComposition("Look");
    for (int i = 0; i < 200 && tryon().preloadShown(); ++i) app.advance(50);
    ASSERT_FALSE(tryon().preloadShown());
    ASSERT_TRUE(model().favorites_arr.has_value());
    look = model().favorites_arr->front();
    ASSERT_EQ(look.name, "Look");
  }

  Model& model() { return *app.main->model; }
  platform::db::Rows sql(const std::string& statement,
                         const std::vector<platform::db::Param>& p = {}) {
    platform::db::Result r = platform::db::Database(model().databasePath()).run(statement, p);
    EXPECT_TRUE(r.ok()) << r.error;
    return r.rows;
  }
  fs::path folder() const { return app.docs.path() / ".kelmora" / "recipes" / kUser / look.recipe; }
  void reopen() {
    const std::optional<OutfitRecipe> recipe = model().outfitRecipe(look.id);
    ASSERT_TRUE(recipe.has_value());
    tryon().openOutfit(look, *recipe, false);
    for (int i = 0; i < 100 && tryon().loading(); ++i) app.advance(20);
    ASSERT_FALSE(tryon().loading());
  }

  platform::PixelBufferPtr edited;
  FavoriteRecord look;
};

// Only the layer whose pixels differ from its piece keeps its picture (a change undone is no
// edit); the rest keep their piece and their transforms, bottom up.
TEST_F(OutfitRecipeScene, OnlyTheEditedLayerKeepsItsPicture) {
  EXPECT_TRUE(fs::is_regular_file(folder() / "layer-0.png"));
  EXPECT_FALSE(fs::exists(folder() / "layer-1.png"));
  EXPECT_FALSE(fs::exists(folder() / "layer-2.png"));
  EXPECT_FALSE(fs::exists(folder() / "photo.jpg")) << "the canvas had no photo";
  const std::optional<OutfitRecipe> recipe = model().outfitRecipe(look.id);
  ASSERT_TRUE(recipe.has_value());
  ASSERT_EQ(recipe->layers.size(), 3u);
  EXPECT_EQ(recipe->layers[0].picture, "layer-0.png");
  EXPECT_EQ(recipe->layers[1].place, (LayerPlace{30, -40, 1, 1, 0, 1}));
  EXPECT_EQ(recipe->layers[2].place, (LayerPlace{0, 0, 1, 1, 20, 0.5}));
  EXPECT_EQ(model().outfitPieces(look.id), (std::vector<ItemId>{"1", "2", "3"}));

  reopen();
  ASSERT_EQ(tryon().layers().size(), 3u);
  EXPECT_TRUE(tryon().layers()[0]->bitmap()->buffer()->equals(*edited));
  EXPECT_TRUE(tryon().layers()[0]->edited());
  EXPECT_FALSE(tryon().layers()[1]->edited());
  EXPECT_EQ(tryon().layers()[1]->itemId, "2");
}

// Deleted pieces: the edited one opens from its kept picture, the others are left out with one
// notice that counts them. The outfit's rows still name every piece.
TEST_F(OutfitRecipeScene, DeletedPiecesOpenFromTheirKeptPictureOrAreLeftOutWithOneNotice) {
  for (const auto& [id, image] :
       {std::pair{"1", "red.png"}, std::pair{"2", "green.png"}, std::pair{"3", "blue.png"}})
    model().deleteItem(id, image);
  EXPECT_FALSE(fs::exists(items() / "red.png"));
  EXPECT_EQ(model().outfitPieces(look.id), (std::vector<ItemId>{"1", "2", "3"}));

  reopen();
  ASSERT_EQ(tryon().layers().size(), 1u);
  EXPECT_EQ(tryon().layers()[0]->itemId, "1");
  EXPECT_TRUE(tryon().layers()[0]->bitmap()->buffer()->equals(*edited));
  EXPECT_EQ(testing_support::noticeInDump(app), Tryon::leftOutText(2));
  EXPECT_EQ(Tryon::leftOutText(1), "A deleted piece is left out of this outfit.");
}

// Deleting the outfit takes its picture, its recipe's files and its layer rows; the pieces
// stay.
TEST_F(OutfitRecipeScene, DeletingTheOutfitRemovesItsRecipe) {
  ASSERT_TRUE(fs::is_directory(folder()));
  model().deleteFavorite(look.id, look.image);
  EXPECT_FALSE(fs::exists(folder()));
  EXPECT_FALSE(fs::exists(model().favoriteFile(look.image)));
  EXPECT_EQ(sql("SELECT COUNT(*) AS n FROM OutfitLayers")[0].at("n"), "0");
  EXPECT_EQ(sql("SELECT COUNT(*) AS n FROM Items")[0].at("n"), "3");
  EXPECT_TRUE(fs::is_regular_file(items() / "red.png"));
}

}  // namespace
