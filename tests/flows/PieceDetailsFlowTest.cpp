#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/objects/ListItem.h"
#include "app/popup/EditPiece.h"
#include "app/popup/FilterAdd.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "app/screens/PieceActions.h"
#include "platform/Log.h"
#include "platform/io/Database.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Journey.h"

using namespace kelmora;
using testing_support::AppHarness;

namespace {

namespace fs = std::filesystem;

// Two pieces of the first category, with thumbnails of two colours each (three fifths denim
// blue, two fifths white, the rest of the picture cleared), and the user on the items sheet.
struct PieceDetailsFlow : ::testing::Test {
  AppHarness app{640, 960};
  testing_support::Journey journey{app};
  std::string user;

  void SetUp() override {
    platform::log::setEcho(false);
    app.startUp();
    journey.registerAccount("mia", "pw");
    user = app.main->userID;
    const fs::path thumbs = app.docs.path() / ".kelmora" / "thumbs" / user;
    fs::create_directories(thumbs);
    for (const char* image : {"shirt.png", "tee.png"}) writeThumb(thumbs / image);
    sql("INSERT INTO Items (ItemName, CatId, TypeId, OccId, SeasonId, Image, UserId) VALUES "
        "('Linen shirt', 1, 2, 1, 1, 'shirt.png', ?), ('Striped tee', 1, 1, 2, 2, 'tee.png', ?)",
        {{"", user}, {"", user}});
    journey.tap("Tops");
    journey.settle();
    app.advance(200);
  }
  void TearDown() override { platform::log::setEcho(true); }

  static void writeThumb(const fs::path& file) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 120);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0x1E / 255.0, 0x50 / 255.0, 0xA0 / 255.0);
    cairo_rectangle(cr, 0, 0, 100, 60);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xF0 / 255.0, 0xF0 / 255.0);
    cairo_rectangle(cr, 0, 60, 100, 40);
    cairo_fill(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(s, file.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
  }
  platform::db::Rows sql(const std::string& statement,
                         const std::vector<platform::db::Param>& params = {}) {
    const platform::db::Result r =
        platform::db::Database(app.docs.path() / ".kelmora" / "kelmora.db").run(statement, params);
    EXPECT_TRUE(r.ok()) << r.error;
    return r.rows;
  }
  platform::db::Row piece(const std::string& id) {
    return sql("SELECT * FROM Items WHERE ItemId = ?", {{"", id}}).at(0);
  }
  EditPiece& editor() { return *app.main->editPiece; }
  std::string selectedId() {
    const Items& sheet = *app.main->mainMenu->itemsScreen;
    if (!sheet.activItem) return "";
    return sheet.items_arr.at(static_cast<size_t>(sheet.activItem->index)).id;
  }
  // The piece's row selected (a tap, unless it still is from an earlier edit), then its Edit.
  void openEditor(const std::string& itemId) {
    if (selectedId() != itemId) journey.tap("item_" + itemId);
    ASSERT_TRUE(app.main->mainMenu->itemsScreen->pieceActions->visible());
    journey.tap("editButton");
    ASSERT_TRUE(editor().isOpen());
  }
  // Replaces a field's text by typing, as a person would after clearing it.
  void retype(const std::string& field, const std::string& text) {
    journey.tap(field);
    for (platform::TextField* tf :
         {editor().name_tf.get(), editor().price_tf.get(), editor().brand_tf.get(),
          editor().colour_tf.get(), editor().notes_tf.get(), editor().purchase_tf.get()})
      if (tf->name() == field) tf->setText("");
    app.host.type(text);
  }
};

}  // namespace

// Every field: the form opens with the piece's own values, each one changed by touch and
// typing (the colour from a swatch of the picture), Done writes them all, the picture and
// category stay, and the sheet shows the new name.
TEST_F(PieceDetailsFlow, EveryFieldIsEditedAndSavedWithThePictureKept) {
  openEditor("1");
  EXPECT_EQ(editor().name_tf->text(), "Linen shirt");
  EXPECT_EQ(editor().price_tf->text(), "");
  EXPECT_EQ(editor().swatchColours(), (std::vector<uint32_t>{0x1E50A0, 0xF0F0F0}));

  retype("name_tf", "Oxford shirt");
  for (const auto& [button, row] :
       {std::pair{"editType", "Blouse"}, std::pair{"editOccasion", "Work"},
        std::pair{"editSeason", "Autumn"}}) {
    journey.tap(button);
    journey.tapRow(row);
    journey.tap("filterAddDone");
  }
  retype("price_tf", "1,249.90");
  retype("brand_tf", "Acme");
  journey.tap("swatch_1");
  EXPECT_EQ(editor().colour_tf->text(), "#F0F0F0");
  retype("notes_tf", "Iron inside out");
  retype("purchase_tf", "2024-02-29");
  journey.tap("editDone");
  EXPECT_FALSE(editor().isOpen());

  const platform::db::Row row = piece("1");
  EXPECT_EQ(row.at("ItemName"), "Oxford shirt");
  EXPECT_EQ(row.at("TypeId"), "3");  // Blouse
  EXPECT_EQ(row.at("OccId"), "2");   // Work
  EXPECT_EQ(row.at("SeasonId"), "3");
  EXPECT_EQ(row.at("Price"), "124990");
  EXPECT_EQ(row.at("Currency"), app.main->model->priceFormat().currency);
  EXPECT_EQ(row.at("Brand"), "Acme");
  EXPECT_EQ(row.at("Colour"), "#F0F0F0");
  EXPECT_EQ(row.at("Notes"), "Iron inside out");
  EXPECT_EQ(row.at("PurchaseDate"), "2024-02-29");
  EXPECT_EQ(row.at("CatId"), "1");
  EXPECT_EQ(row.at("Image"), "shirt.png");
  const Items& sheet = *app.main->mainMenu->itemsScreen;
  ASSERT_EQ(sheet.items_arr.size(), 2u);
  EXPECT_EQ(sheet.items_arr[0].name, "Oxford shirt");
  // The edited piece's row is made again in its place and stays selected, its actions shown.
  EXPECT_EQ(selectedId(), "1");
  EXPECT_TRUE(sheet.pieceActions->visible());

  // Opened again, the form shows what was saved; Cancel leaves the row as it is.
  openEditor("1");
  EXPECT_EQ(editor().price_tf->text(), "1249.90");
  EXPECT_EQ(editor().purchase_tf->text(), "2024-02-29");
  retype("brand_tf", "Other");
  journey.tap("editCancel");
  EXPECT_FALSE(editor().isOpen());
  EXPECT_EQ(piece("1").at("Brand"), "Acme");
}

// In a locale that writes decimals with a comma, "12,50" is twelve and a half; what cannot be
// a price is refused on the field with its reason, and nothing is saved.
TEST_F(PieceDetailsFlow, PricesFollowTheLocaleAndBadInputIsRefusedOnTheField) {
  app.main->model->setPriceFormat({",", ".", "EUR", 2});
  const platform::db::Row before = piece("2");
  struct Refused {
    const char* field;
    const char* typed;
    std::string reason;
  };
  const Refused refused[] = {
      {"price_tf", "twelve", std::string(kPriceNotNumber) + "12,50."},
      {"price_tf", "12.50", std::string(kPriceNotNumber) + "12,50."},
      {"price_tf", "-3", kPriceNegative},
      {"price_tf", "99999999", kPriceTooLarge},
      {"purchase_tf", "1/5/2026", EditPiece::kDateFormat},
      {"purchase_tf", "2026-02-30", EditPiece::kDateFormat},
      {"purchase_tf", "2999-01-01", EditPiece::kDateFuture},
      {"name_tf", "   ", EditPiece::kNameNeeded},
  };
  openEditor("2");
  for (const Refused& r : refused) {
    retype("price_tf", "");
    retype("purchase_tf", "");
    retype("name_tf", "Striped tee");
    retype(r.field, r.typed);
    journey.tap("editDone");
    EXPECT_TRUE(editor().isOpen()) << r.typed;
    EXPECT_EQ(editor().fieldError(r.field), r.reason) << r.typed;
    EXPECT_EQ(piece("2"), before) << r.typed;
  }
  // Typing again takes the reason away; a good price is saved in minor units.
  retype("name_tf", "Striped tee");
  retype("purchase_tf", "");
  retype("price_tf", "12,50");
  EXPECT_EQ(editor().fieldError("price_tf"), "");
  journey.tap("editDone");
  EXPECT_FALSE(editor().isOpen());
  EXPECT_EQ(piece("2").at("Price"), "1250");
  EXPECT_EQ(piece("2").at("Currency"), "EUR");
  openEditor("2");
  EXPECT_EQ(editor().price_tf->text(), "12,50");
}

// A name another piece has is taken as it is at adding: both pieces keep their own rows and
// their own pictures, so neither can stand for the other.
TEST_F(PieceDetailsFlow, ANameAnotherPieceHasIsKeptApartByItsOwnPicture) {
  openEditor("2");
  retype("name_tf", "Linen shirt");
  journey.tap("editDone");
  EXPECT_FALSE(editor().isOpen());
  const platform::db::Rows rows = sql("SELECT ItemId, ItemName, Image FROM Items ORDER BY ItemId");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("ItemName"), "Linen shirt");
  EXPECT_EQ(rows[1].at("ItemName"), "Linen shirt");
  EXPECT_NE(rows[0].at("Image"), rows[1].at("Image"));
  for (const char* image : {"shirt.png", "tee.png"})
    EXPECT_TRUE(fs::exists(app.docs.path() / ".kelmora" / "thumbs" / user / image)) << image;
  // The renamed piece keeps its own picture.
  EXPECT_EQ(sql("SELECT Image FROM Items WHERE ItemId = 2")[0].at("Image"), "tee.png");
}
