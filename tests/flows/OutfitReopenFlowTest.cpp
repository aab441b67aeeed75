#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/ScreenIndex.h"
#include "app/mobile/ui/UIButton.h"
#include "app/objects/Layer.h"
#include "app/objects/ListItem.h"
#include "app/popup/SaveFavPopup.h"
#include "app/screens/Categories.h"
#include "app/screens/DistortItem.h"
#include "app/screens/FavoriteDisplay.h"
#include "app/screens/Items.h"
#include "app/screens/MagicWand.h"
#include "app/screens/MainMenu.h"
#include "app/screens/RotateItem.h"
#include "app/screens/StartScreen.h"
#include "app/screens/Tryon.h"
#include "platform/Log.h"
#include "platform/display/PixelBuffer.h"
#include "platform/io/ImageDecode.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Journey.h"

using namespace kelmora;
using testing_support::AppHarness;

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// How far a composite lies from a stored outfit: the mean and the worst difference of one
// colour channel.
struct Difference {
  double mean = 0;
  int worst = 0;
};

Difference differenceOf(const platform::PixelBuffer& a, const platform::PixelBuffer& b) {
  Difference d;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const uint32_t p = a.getPixel(x, y), q = b.getPixel(x, y);
      for (int shift : {0, 8, 16}) {
        const int diff = std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF));
        sum += diff;
        d.worst = std::max(d.worst, diff);
      }
    }
  d.mean = sum / (3.0 * a.width() * a.height());
  return d;
}

// A user dresses a photo of theirself taken sideways (the camera's turn in its EXIF tag) in
// three pieces, one rubbed at, one bent, one turned and half transparent, and saves the look;
// after logging out and in they open it again, find it as they left it, move a piece and
// replace the outfit, then duplicate it as a second look. Every step by touch.
struct OutfitReopenFlow : ::testing::Test {
  AppHarness app{640, 960};
  testing_support::Journey go{app};

  void SetUp() override {
    platform::log::setEcho(false);
    platform::log::clear();
    app.startUp();
  }
  void TearDown() override { platform::log::setEcho(true); }

  Tryon& tryon() { return *app.main->tryon; }
  FavoriteDisplay& viewer() { return *app.main->favoriteDisplay; }
  Items& sheet() { return *app.main->mainMenu->itemsScreen; }
  Layer& active() { return *tryon().getActivLayer(); }
  fs::path kelmora() const { return app.docs.path() / ".kelmora"; }

  void tool(const char* id) {
    if (!tryon().toolButton().activState) {
      go.tap("toolButton");
      app.advance(400);
    }
    go.tap(id);
    app.advance(400);
  }
  void closeTools() {
    if (!tryon().toolButton().activState) return;
    go.tap("toolButton");
    app.advance(400);
  }
  void dragFrom(const std::string& name, double dx, double dy) {
    const auto p = app.host.findTouchable(name);
    ASSERT_TRUE(p) << name;
    app.host.drag(p->x, p->y, p->x + dx, p->y + dy, 300);
    app.advance(50);
  }
  platform::Point onActive(double fx, double fy) {
    const platform::Rect b = active().bitmap()->getBounds(&app.host.stage());
    return {b.x + b.width * fx, b.y + b.height * fy};
  }
  // From the try-on screen (or the main menu with the sheet open): the sheet's piece `i` on
  // the canvas as a new layer.
  void tryOn(size_t i) {
    if (Navigator::activScreen() == ScreenIndex::Tryon) {
      go.tap("itemTryonButton");
      go.settle();
    }
    ASSERT_GT(sheet().items_arr.size(), i);
    go.tap("item_" + sheet().items_arr[i].id);
    app.advance(400);
    go.tap("tryonButton");
    go.settle();
    ASSERT_EQ(Navigator::activScreen(), ScreenIndex::Tryon);
    app.advance(100);
  }
  void waitForCanvas() {
    for (int i = 0; i < 200 && tryon().loading(); ++i) app.advance(20);
    ASSERT_FALSE(tryon().loading());
  }
  void waitForSave() {
    for (int i = 0; i < 400 && tryon().preloadShown(); ++i) app.advance(50);
    ASSERT_FALSE(tryon().preloadShown());
  }
  // Each layer from the bottom up: its piece and the dump of its transforms.
  Names layerDump() {
    Names out;
    for (int i = 0; i < tryon().layersHolder()->numChildren(); ++i) {
      const auto layer = std::dynamic_pointer_cast<Layer>(tryon().layersHolder()->getChildAt(i));
      out.push_back(layer->itemId + " " + layer->dumpDetails());
    }
    return out;
  }
  Names homeRows() {
    Names names;
    for (const auto& row : app.main->mainMenu->catScreen->favlistItems_arr)
      names.push_back(row->name());
    return names;
  }
  const FavoriteRecord& favorite(const std::string& name) {
    const auto& list = app.main->model->favorites_arr;
    EXPECT_TRUE(list.has_value());
    const auto it = std::find_if(list->begin(), list->end(),
                                 [&](const FavoriteRecord& f) { return f.name == name; });
    EXPECT_NE(it, list->end()) << name;
    return *it;
  }
  fs::path recipes() const { return kelmora() / "recipes" / app.main->userID; }
};

TEST_F(OutfitReopenFlow, ATurnedPhotoWithThreeEditedPiecesOpensAgainReplacesAndDuplicates) {
  go.registerAccount("ada", "pw");
  go.tap("Tops");
  go.settle();
  go.addPiece({"Linen shirt", "Shirt", "Work", "Summer", "photos/clothes-shirt.jpg"});
  go.addPiece({"Denim jacket", "Cardigan", "Casual", "Autumn", "photos/clothes-jacket.jpg"});
  go.addPiece({"Wool scarf", "Sweater", "Casual", "Winter", "photos/clothes-scarf.jpg"});
  ASSERT_EQ(sheet().items_arr.size(), 3u);

  // The photo, stored sideways with an EXIF turn, and the shirt rubbed at one side.
  tryOn(0);
  go.tap("camButton");
  go.tap("imageChooseChoose");
  app.host.media().pick(fs::path(KELMORA_FIXTURES_DIR) / "exif/camera-orient6.jpg");
  app.advance(200);
  ASSERT_NE(tryon().userImage(), nullptr);
  tool("ERASE_BUTTON");
  dragFrom("eraseSize", 60, 0);
  const platform::Point a = onActive(0.1, 0.5);
  app.host.drag(a.x, a.y, a.x + 60, a.y + 20, 200);
  app.advance(50);
  tool("ERASE_BUTTON");
  closeTools();
  EXPECT_TRUE(active().edited());

  // The jacket bent at a corner and moved aside.
  tryOn(1);
  tool("DISTORT_BUTTON");
  ASSERT_TRUE(tryon()._distortItem->visible());
  dragFrom("corner", 40, 30);
  tool("DISTORT_BUTTON");
  closeTools();
  EXPECT_TRUE(active().edited());
  const platform::Point j = onActive(0.5, 0.5);
  app.host.drag(j.x, j.y, j.x - 90, j.y + 60, 300);
  app.advance(50);

  // The scarf turned and half transparent: its pixels stay the piece's own.
  tryOn(2);
  tool("ROTATE_BUTTON");
  dragFrom("dragerRot", tryon()._rotateItem->horSlide / 8, 0);
  tool("ROTATE_BUTTON");
  tool("TRANS_BUTTON");
  closeTools();
  EXPECT_DOUBLE_EQ(active().image()->alpha(), 0.5);
  EXPECT_NEAR(active().image()->rotation(), 45, 1);
  EXPECT_FALSE(active().edited());
  const Names dressed = layerDump();
  ASSERT_EQ(dressed.size(), 3u);

  const platform::PixelBufferPtr first = tryon().getTryonBitmapdata();
  ASSERT_NE(first, nullptr);
  go.tap("saveButton");
  go.tap("favName_tf");
  app.host.type("Sunday");
  go.tap("saveFavDone");
  waitForSave();
  const FavoriteRecord saved = favorite("Sunday");
  EXPECT_EQ(saved.recipe, "Sunday_0");
  // The photo and the two edited layers are kept; the scarf keeps only its piece.
  for (const char* file : {"photo.jpg", "layer-0.png", "layer-1.png"})
    EXPECT_TRUE(fs::is_regular_file(recipes() / saved.recipe / file)) << file;
  EXPECT_FALSE(fs::exists(recipes() / saved.recipe / "layer-2.png"));
  const std::vector<ItemId> pieces = app.main->model->outfitPieces(saved.id);
  ASSERT_EQ(pieces.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(dressed[i].substr(0, pieces[i].size()), pieces[i]);

  // Out and in again, then the outfit from the home list and Edit.
  app.main->startScreen->logOut();
  go.settle();
  go.logIn("ada", "pw");
  EXPECT_TRUE(tryon().layers().empty());
  EXPECT_EQ(homeRows(), (Names{"Sunday"}));
  // The sheet left open over the home list is parked first.
  go.tap("itemButton");
  go.settle();
  go.tapRow("Sunday");
  go.settle();
  ASSERT_EQ(Navigator::activScreen(), ScreenIndex::FavoriteDisplay);
  EXPECT_DOUBLE_EQ(viewer().editButton()->alpha(), 1);
  go.tap("editFav");
  go.settle();
  ASSERT_EQ(Navigator::activScreen(), ScreenIndex::Tryon);
  waitForCanvas();
  EXPECT_EQ(layerDump(), dressed);
  ASSERT_TRUE(tryon().openedOutfit().has_value());
  EXPECT_EQ(tryon().openedOutfit()->id, saved.id);

  // The reopened canvas composites to the stored picture within JPEG error: the stored
  // picture is a quality-80 JPEG of the first composite, and the photo under the pieces is
  // itself kept as a quality-80 JPEG.
  const platform::PixelBufferPtr composite = tryon().getTryonBitmapdata();
  ASSERT_NE(composite, nullptr);
  const platform::DecodedImage stored =
      platform::decodeImageFile(app.main->model->favoriteFile(saved.image));
  ASSERT_TRUE(stored.ok()) << stored.error;
  ASSERT_EQ(stored.pixels->width(), composite->width());
  ASSERT_EQ(stored.pixels->height(), composite->height());
  const Difference d = differenceOf(*composite, *stored.pixels);
  const Difference saving = differenceOf(*first, *stored.pixels);
  const Difference canvas = differenceOf(*composite, *first);
  std::printf(
      "[ outfit   ] per channel, mean / worst: reopened vs stored JPEG %.2f / %d; first "
      "composite vs stored JPEG %.2f / %d; reopened vs first composite %.2f / %d\n",
      d.mean, d.worst, saving.mean, saving.worst, canvas.mean, canvas.worst);
  // Measured here: the reopened canvas misses the stored picture by 2.31 / 54, as the first
  // composite itself does (2.32 / 54, the picture's own JPEG error); the reopened canvas and
  // the first composite differ by 0.91 / 31, the photo's JPEG error under the pieces.
  EXPECT_LT(d.mean, 3.0);
  EXPECT_LE(d.worst, 64);
  EXPECT_LT(canvas.mean, 1.5);

  // The wand and the bar's undo work on a reopened layer as on a fresh one.
  const platform::PixelBuffer& top = *active().bitmap()->buffer();
  const std::vector<uint32_t> opened = top.getPixels(top.rect());
  tool("MAGIC_BUTTON");
  ASSERT_TRUE(tryon()._magicWand->visible());
  const platform::Point w = onActive(0.5, 0.5);
  app.host.tap(w.x, w.y);
  app.advance(200);
  EXPECT_NE(top.getPixels(top.rect()), opened);
  tool("UNDO_BUTTON");
  EXPECT_EQ(top.getPixels(top.rect()), opened);
  tool("MAGIC_BUTTON");
  closeTools();
  EXPECT_EQ(layerDump(), dressed);

  // Every layer is an ordinary one: the bottom one selected and moved, then the outfit
  // replaced, keeping its place, its name and its id.
  const auto bottom = std::dynamic_pointer_cast<Layer>(tryon().layersHolder()->getChildAt(2));
  tool("DOWN_BUTTON");
  tool("DOWN_BUTTON");
  closeTools();
  EXPECT_EQ(bottom->level, 0);
  const platform::Point s = onActive(0.5, 0.5);
  app.host.drag(s.x, s.y, s.x + 40, s.y - 30, 300);
  app.advance(50);
  const Names moved = layerDump();
  EXPECT_NE(moved, dressed);

  // Save as new under the outfit's own name is refused; Replace takes it.
  go.tap("saveButton");
  ASSERT_TRUE(app.main->saveFavPopup->visible());
  EXPECT_FALSE(app.host.findTouchable("saveFavDone"));
  EXPECT_EQ(app.main->saveFavPopup->name_str, "Sunday");
  go.tap("saveAsNewDone");
  EXPECT_TRUE(app.main->saveFavPopup->visible());
  EXPECT_EQ(app.main->saveFavPopup->name_tf->text(), SaveFavPopup::kTaken);
  go.tap("favName_tf");
  app.host.type("Sunday");
  go.tap("replaceFavDone");
  waitForSave();
  EXPECT_FALSE(app.main->saveFavPopup->visible());
  ASSERT_EQ(app.main->model->favorites_arr->size(), 1u);
  const FavoriteRecord replaced = favorite("Sunday");
  EXPECT_EQ(replaced.id, saved.id);
  EXPECT_NE(replaced.image, saved.image);
  EXPECT_FALSE(fs::exists(app.main->model->favoriteFile(saved.image)));
  EXPECT_FALSE(fs::exists(recipes() / saved.recipe));
  EXPECT_TRUE(fs::is_regular_file(recipes() / replaced.recipe / "photo.jpg"));
  const std::optional<OutfitRecipe> recipe = app.main->model->outfitRecipe(replaced.id);
  ASSERT_TRUE(recipe.has_value());
  ASSERT_EQ(recipe->layers.size(), 3u);
  // The scarf, now at the bottom, is where it was moved to.
  EXPECT_EQ(recipe->layers[0].itemId, pieces[2]);
  EXPECT_DOUBLE_EQ(recipe->layers[0].place.x, bottom->x());
  EXPECT_DOUBLE_EQ(recipe->layers[0].place.alpha, 0.5);

  // Moved once more and replaced again: the replacement's own files go in their turn.
  const platform::Point s2 = onActive(0.5, 0.5);
  app.host.drag(s2.x, s2.y, s2.x - 20, s2.y + 10, 300);
  app.advance(50);
  go.tap("saveButton");
  go.tap("replaceFavDone");
  waitForSave();
  const FavoriteRecord again = favorite("Sunday");
  EXPECT_EQ(again.id, saved.id);
  const std::vector<fs::path> outfits(
      fs::directory_iterator(app.main->model->favoriteFile(again.image).parent_path()), {});
  ASSERT_EQ(outfits.size(), 1u);
  EXPECT_EQ(outfits[0].filename(), again.image);
  const std::vector<fs::path> folders(fs::directory_iterator(recipes()), {});
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0].filename(), again.recipe);
  const Names movedAgain = layerDump();

  // Back to the viewer, Duplicate, and the copy saved as a new look.
  go.tap("itemTryonButton");
  go.settle();
  ASSERT_EQ(Navigator::activScreen(), ScreenIndex::FavoriteDisplay);
  go.tap("duplicateFav");
  go.settle();
  waitForCanvas();
  EXPECT_NE(moved, movedAgain);
  EXPECT_EQ(layerDump(), movedAgain);
  EXPECT_FALSE(tryon().openedOutfit().has_value());
  go.tap("saveButton");
  EXPECT_TRUE(app.host.findTouchable("saveFavDone"));
  go.tap("favName_tf");
  app.host.type("Monday");
  go.tap("saveFavDone");
  waitForSave();
  go.tap("itemTryonButton");
  go.settle();
  go.tap("favBack");
  go.settle();
  ASSERT_EQ(Navigator::activScreen(), ScreenIndex::MainMenu);
  EXPECT_EQ(homeRows(), (Names{"Monday", "Sunday"}));
  EXPECT_EQ(app.main->model->outfitPieces(favorite("Monday").id),
            app.main->model->outfitPieces(again.id));
}

}  // namespace
