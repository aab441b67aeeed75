#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIList.h"
#include "app/objects/Item.h"
#include "app/objects/ListItem.h"
#include "app/popup/Notice.h"
#include "app/screens/AddNewItem.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "platform/Log.h"
#include "platform/display/PixelBuffer.h"
#include "platform/io/Database.h"
#include "platform/io/ImageDecode.h"
#include "platform/time/FrameClock.h"
#include "platform/tween/TweenEngine.h"
#include "tests/platform/io/CodecTestSupport.h"
#include "tests/support/AppHarness.h"

using namespace kelmora;
using testing_support::AppHarness;

namespace {

// A thumbnail colour per piece, distinct enough to be found in a frame.
struct Piece {
  const char* name;
  const char* catId;
  const char* image;
  uint32_t rgb;
};
constexpr Piece kPieces[] = {
    {"Linen shirt", "1", "shirt.png", 0xC0392B},
    {"Striped tee", "1", "tee.png", 0x2980B9},
    {"Wool jumper", "1", "jumper.png", 0x27AE60},
    {"Jeans", "2", "jeans.png", 0x8E44AD},
};

// A user registers, finds the pieces written for them under the documents folder, opens a
// category and picks a piece, as a person at the device would.
struct ItemsFlow : ::testing::Test {
  AppHarness app{640, 960};

  void SetUp() override {
    platform::log::setEcho(false);
    platform::log::clear();
    app.startUp();
  }
  void TearDown() override { platform::log::setEcho(true); }

  void settle() { app.advance(300 + 300 + 250); }
  void registerAccount(const std::string& name, const std::string& pass) {
    ASSERT_TRUE(app.host.tap("register_button"));
    ASSERT_TRUE(app.host.tap("userReg_tf"));
    app.host.type(name);
    ASSERT_TRUE(app.host.tap("passReg_tf"));
    app.host.type(pass);
    ASSERT_TRUE(app.host.tap("passRepeatReg_tf"));
    app.host.type(pass);
    ASSERT_TRUE(app.host.tap("registerDone"));
    settle();
    ASSERT_EQ(Navigator::activScreen(), 1);
  }
  void writeWardrobe(const std::string& userId) {
    const auto thumbs = app.docs.path() / ".kelmora" / "thumbs" / userId;
    std::filesystem::create_directories(thumbs);
    platform::db::Database db(app.docs.path() / ".kelmora" / "kelmora.db");
    for (const Piece& p : kPieces) {
      const platform::db::Result r = db.run(
          "INSERT INTO Items (ItemName, CatId, TypeId, OccId, SeasonId, Image, UserId) VALUES "
          "(?, ?, '1', '1', '1', ?, ?)",
          {{"", p.name}, {"", p.catId}, {"", p.image}, {"", userId}});
      ASSERT_TRUE(r.ok()) << r.error;
      writeThumb(thumbs / p.image, p.rgb);
    }
  }
  static void writeThumb(const std::filesystem::path& file, uint32_t rgb) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 240);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                         (rgb & 0xFF) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(s, file.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
  }
  Items& sheet() { return *app.main->mainMenu->itemsScreen; }
  // How many pixels of the current frame show this colour exactly.
  int pixelsOf(uint32_t rgb) {
    const std::filesystem::path shot = app.docs.path() / "frame.png";
    EXPECT_TRUE(app.host.screenshot(shot));
    const platform::DecodedImage frame = platform::decodeImageFile(shot);
    EXPECT_TRUE(frame.ok()) << frame.error;
    if (!frame.ok()) return 0;
    int n = 0;
    for (int y = 0; y < frame.pixels->height(); ++y)
      for (int x = 0; x < frame.pixels->width(); ++x) n += frame.pixels->getPixel(x, y) == rgb;
    return n;
  }
};

}  // namespace

TEST_F(ItemsFlow, OpeningACategoryShowsItsThumbnailsAndATapPicksThePiece) {
  registerAccount("mia", "pw 2024");
  writeWardrobe(app.main->userID);
  // Nothing of the wardrobe shows while the sheet is parked over the categories.
  EXPECT_FALSE(sheet().listActive());

  ASSERT_TRUE(app.host.tap("Tops"));
  settle();
  ASSERT_TRUE(sheet().listActive());
  ASSERT_DOUBLE_EQ(sheet().x(), 0);
  EXPECT_EQ(sheet().category_tf->text(), "Tops");
  ASSERT_EQ(sheet().items_arr.size(), 3u);
  // The three thumbnails are on screen, the other category's is not.
  EXPECT_GT(pixelsOf(0xC0392B), 150 * 150);
  EXPECT_GT(pixelsOf(0x2980B9), 150 * 150);
  EXPECT_GT(pixelsOf(0x27AE60), 100 * 100);
  EXPECT_EQ(pixelsOf(0x8E44AD), 0);

  // A tap on the striped tee selects it; it is the piece the try-on screen will take.
  ASSERT_TRUE(app.host.tap(sheet().rowAt(1)->name()));
  app.advance(400);
  ASSERT_TRUE(app.main->model->activItem.has_value());
  EXPECT_EQ(app.main->model->activItem.value().name, "Striped tee");
  EXPECT_EQ(app.main->model->activItem.value().image, "tee.png");
  EXPECT_DOUBLE_EQ(sheet().rowAt(1)->back->alpha(), 1);

  // Another tap on it lets it go.
  ASSERT_TRUE(app.host.tap(sheet().rowAt(1)->name()));
  app.advance(400);
  EXPECT_FALSE(app.main->model->activItem.has_value());
  EXPECT_EQ(sheet().activItem, nullptr);
  EXPECT_DOUBLE_EQ(sheet().rowAt(1)->back->alpha(), 0);

  // The list button parks the sheet; the next category brings its own pieces.
  ASSERT_TRUE(app.host.tap("itemButton"));
  settle();
  EXPECT_FALSE(sheet().listActive());
  ASSERT_TRUE(app.host.tap("Bottoms"));
  settle();
  EXPECT_EQ(sheet().category_tf->text(), "Bottoms");
  ASSERT_EQ(sheet().items_arr.size(), 1u);
  EXPECT_GT(pixelsOf(0x8E44AD), 150 * 150);
  EXPECT_EQ(pixelsOf(0xC0392B), 0);
}

TEST_F(ItemsFlow, AMissingThumbnailStillLetsThePieceBePicked) {
  registerAccount("noor", "pw");
  writeWardrobe(app.main->userID);
  std::filesystem::remove(app.docs.path() / ".kelmora" / "thumbs" / app.main->userID / "tee.png");
  ASSERT_TRUE(app.host.tap("Tops"));
  settle();
  ASSERT_EQ(sheet().items_arr.size(), 3u);
  EXPECT_EQ(pixelsOf(0x2980B9), 0);
  EXPECT_GT(pixelsOf(0xC0392B), 150 * 150);
  ASSERT_TRUE(app.host.tap(sheet().rowAt(1)->name()));
  app.advance(400);
  EXPECT_EQ(app.main->model->activItem.value().name, "Striped tee");
}

// A thumbnails folder whose files grew large (written at another size, or tampered with):
// each is decoded shrunk to the square it is shown in, and one claiming more than a picture
// may have is refused and shown as missing, not decoded reduced.
TEST_F(ItemsFlow, AnOversizedThumbnailIsShrunkWhileDecodedAndOnePastTheLimitIsRefused) {
  registerAccount("lena", "pw");
  writeWardrobe(app.main->userID);
  const auto thumbs = app.docs.path() / ".kelmora" / "thumbs" / app.main->userID;
  {
    // The striped tee's thumbnail is 2400 pixels a side.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2400, 2400);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0x29 / 255.0, 0x80 / 255.0, 0xB9 / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(s, (thumbs / "tee.png").c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
  }
  // The jumper's is a 28-megapixel JPEG under the PNG's name.
  const std::vector<uint8_t> jpeg = codec_test::solidJpeg(7000, 4000, 0x27, 0xAE, 0x60);
  {
    std::FILE* f = std::fopen((thumbs / "jumper.png").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(jpeg.data(), 1, jpeg.size(), f), jpeg.size());
    std::fclose(f);
  }

  ASSERT_TRUE(app.host.tap("Tops"));
  settle();
  ASSERT_EQ(sheet().items_arr.size(), 3u);
  const ListItem& tee = *sheet().rowAt(1);
  ASSERT_EQ(tee.thumbnailState(), ListItem::Thumbnail::Shown);
  // Its long side covers the square, and is less than twice it.
  const double side = Model::thumbSize_int * Model::getscreenFactor();
  const auto [w, h] = tee.decodedSize();
  EXPECT_GE(w, side);
  EXPECT_LT(w, 2 * side);
  EXPECT_EQ(h, w);
  EXPECT_GT(pixelsOf(0x2980B9), 150 * 150);

  EXPECT_EQ(sheet().rowAt(2)->thumbnailState(), ListItem::Thumbnail::Missing);
  EXPECT_TRUE(platform::log::contains("7000x4000, more than the 24 megapixels"));
  EXPECT_GT(pixelsOf(0xC0392B), 150 * 150);
}

// A long category: the user throws the grid down to its last piece and back. Only the rows
// around the window hold pictures, the far ones come back with their own picture in their
// own place, and a piece reached by throwing is picked like any other. A throw that starts
// on a thumbnail picks nothing.
TEST_F(ItemsFlow, ALongCategoryScrollsToItsLastPieceWhichCanBePicked) {
  registerAccount("ines", "pw 99");
  const std::string user = app.main->userID;
  const auto thumbs = app.docs.path() / ".kelmora" / "thumbs" / user;
  std::filesystem::create_directories(thumbs);
  constexpr int kCount = 300;
  constexpr uint32_t kFirst = 0xD35400, kLast = 0x16A085, kOthers = 0x7F8C8D;
  writeThumb(thumbs / "first.png", kFirst);
  writeThumb(thumbs / "last.png", kLast);
  writeThumb(thumbs / "other.png", kOthers);
  // One statement for all the rows, numbered 1 to kCount.
  const std::string count = std::to_string(kCount);
  const platform::db::Result r =
      platform::db::Database(app.docs.path() / ".kelmora" / "kelmora.db")
          .run(
              "INSERT INTO Items (ItemName, CatId, TypeId, OccId, SeasonId, Image, UserId) "
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                  count +
                  ") SELECT 'Piece ' || i, 1, 1, 1, 1, CASE i WHEN 1 THEN 'first.png' "
                  "WHEN " +
                  count + " THEN 'last.png' ELSE 'other.png' END, ? FROM n",
              {{"", user}});
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_TRUE(app.host.tap("Tops"));
  settle();
  ASSERT_EQ(sheet().items_arr.size(), static_cast<size_t>(kCount));
  UIList& grid = *sheet().itemsList;
  // Rows exist only in and near the window: the first is made, the last is not yet.
  ASSERT_NE(sheet().rowAt(0), nullptr);
  EXPECT_EQ(sheet().rowAt(kCount - 1), nullptr);
  const double firstY = sheet().rowAt(0)->y();
  const double lineStep = sheet().rowAt(2)->y() - firstY;
  const double lastY = firstY + (kCount - 1) / 2 * lineStep;
  EXPECT_GT(pixelsOf(kFirst), 150 * 150);
  EXPECT_EQ(pixelsOf(kLast), 0);

  auto held = [&] {
    int n = 0;
    for (const auto& r : sheet().rowsMade()) n += r->cachedBitmap() != nullptr;
    return n;
  };
  int mostMade = 0;
  // Down the middle of the first column, so that most flicks start on a thumbnail.
  const double x = sheet().rowAt(0)->getBounds(&app.host.stage()).x + 120;
  int onRow = 0;
  auto throwGrid = [&](double fromY, double toY) {
    const platform::DisplayObject* under = app.host.stage().objectUnderPoint(x, fromY);
    for (const auto& r : sheet().rowsMade()) onRow += under && r->contains(under);
    app.host.drag(x, fromY, x, toY, 100);
    for (int i = 0; i < 11 * 60 && app.host.stage().tweens().busy(); ++i) {
      app.advance(1000.0 / 60);
      mostMade = std::max(mostMade, static_cast<int>(sheet().rowsMade().size()));
    }
  };
  // Every flick starts on a thumbnail; none of them picks it.
  int flicks = 0, mostHeld = 0;
  while (grid.lastNearRow() < kCount - 1 && flicks < 40) {
    throwGrid(850, 250);
    ++flicks;
    mostHeld = std::max(mostHeld, held());
  }
  ASSERT_EQ(grid.lastNearRow(), kCount - 1) << "the end of the grid was not reached";
  EXPECT_GT(onRow, flicks / 2);
  EXPECT_FALSE(grid.listMoving());
  EXPECT_FALSE(app.main->model->activItem.has_value());
  EXPECT_EQ(sheet().activItem, nullptr);
  // A few screens of rows and pictures at most, whatever was scrolled past.
  EXPECT_LT(mostHeld, 40);
  EXPECT_LT(mostMade, 40);
  EXPECT_GT(mostMade, 0);
  // The first row was let go of far up.
  EXPECT_EQ(sheet().rowAt(0), nullptr);

  // The last piece shows its own picture where the layout put it, and a tap picks it.
  throwGrid(850, 250);
  const std::shared_ptr<ListItem> last = sheet().rowAt(kCount - 1);
  ASSERT_NE(last, nullptr);
  EXPECT_DOUBLE_EQ(last->y(), lastY);
  EXPECT_EQ(last->index, kCount - 1);
  EXPECT_EQ(last->name(), "item_" + sheet().items_arr.back().id);
  EXPECT_GT(pixelsOf(kLast), 150 * 150);
  EXPECT_EQ(pixelsOf(kFirst), 0);
  ASSERT_TRUE(app.host.tap(last->name()));
  app.advance(400);
  ASSERT_TRUE(app.main->model->activItem.has_value());
  EXPECT_EQ(app.main->model->activItem.value().name, "Piece " + std::to_string(kCount));
  ASSERT_TRUE(app.host.tap(last->name()));
  app.advance(400);
  EXPECT_FALSE(app.main->model->activItem.has_value());

  // Back to the top: the first piece is made again, in its place, with its picture; the last
  // is let go of.
  for (int i = 0; i < 200 && grid.contentY() < grid.windowRect().y; ++i) throwGrid(250, 850);
  EXPECT_DOUBLE_EQ(grid.contentY(), grid.windowRect().y);
  ASSERT_NE(sheet().rowAt(0), nullptr);
  EXPECT_DOUBLE_EQ(sheet().rowAt(0)->y(), firstY);
  EXPECT_EQ(sheet().rowAt(kCount - 1), nullptr);
  EXPECT_GT(pixelsOf(kFirst), 150 * 150);
  ASSERT_TRUE(app.host.tap(sheet().rowAt(0)->name()));
  app.advance(400);
  EXPECT_EQ(app.main->model->activItem.value().name, "Piece 1");
}

// A piece whose files are gone (its folders emptied by hand, or restored from an older copy)
// keeps its row: the grid shows the "picture missing" drawing in its place, and the piece is
// picked and deleted like any other, without a word of failure.
TEST_F(ItemsFlow, APieceWhosePictureIsGoneShowsItsDrawingAndIsDeleted) {
  registerAccount("ines", "pw");
  writeWardrobe(app.main->userID);
  const auto thumbs = app.docs.path() / ".kelmora" / "thumbs" / app.main->userID;
  std::filesystem::remove(thumbs / "tee.png");
  ASSERT_TRUE(app.host.tap("Tops"));
  settle();
  ASSERT_EQ(sheet().items_arr.size(), 3u);
  ASSERT_EQ(sheet().rowAt(1)->thumbnailState(), ListItem::Thumbnail::Missing);
  // The drawing's tile is on screen where the tee's thumbnail would be.
  EXPECT_GT(pixelsOf(kelmora::art::colour::kSurfaceDeep), 100 * 100);
  EXPECT_EQ(pixelsOf(0x2980B9), 0);

  ASSERT_TRUE(app.host.tap(sheet().rowAt(1)->name()));
  app.advance(400);
  ASSERT_EQ(app.main->model->activItem.value().name, "Striped tee");
  ASSERT_TRUE(app.host.tap("removeButton"));
  ASSERT_TRUE(app.host.tap("deleteConfirm"));
  settle();

  platform::db::Database db(app.docs.path() / ".kelmora" / "kelmora.db");
  const platform::db::Result left = db.run("SELECT ItemName FROM Items ORDER BY ItemId");
  ASSERT_TRUE(left.ok()) << left.error;
  ASSERT_EQ(left.rows.size(), 3u);
  for (const auto& row : left.rows) EXPECT_NE(row.at("ItemName"), "Striped tee");
  ASSERT_EQ(sheet().items_arr.size(), 2u);
  EXPECT_FALSE(app.main->notice->showing()) << app.main->notice->text();
  EXPECT_EQ(pixelsOf(kelmora::art::colour::kSurfaceDeep), 0) << "no drawing is left";
  EXPECT_TRUE(std::filesystem::exists(thumbs / "shirt.png"));
  EXPECT_TRUE(std::filesystem::exists(thumbs / "jumper.png"));
}

// In a long category scrolled down, a piece deleted through the confirmation and a piece
// saved change the grid in place: the rows before stay the very same, those after move one
// place, the grid stays where the user scrolled it, and every row keeps its piece's name.
TEST_F(ItemsFlow, ADeleteAndASaveInALongCategoryChangeTheGridInPlace) {
  registerAccount("ines", "pw 7");
  const std::string user = app.main->userID;
  const auto thumbs = app.docs.path() / ".kelmora" / "thumbs" / user;
  std::filesystem::create_directories(thumbs);
  writeThumb(thumbs / "same.png", 0x7F8C8D);
  const platform::db::Result r =
      platform::db::Database(app.docs.path() / ".kelmora" / "kelmora.db")
          .run(
              "INSERT INTO Items (ItemName, CatId, TypeId, OccId, SeasonId, Image, UserId) "
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120) "
              "SELECT 'Piece ' || i, 1, 1, 1, 1, 'same.png', ? FROM n",
              {{"", user}});
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_TRUE(app.host.tap("Tops"));
  settle();
  UIList& grid = *sheet().itemsList;
  const platform::Rect& w = grid.windowRect();
  for (int i = 0; i < 12; ++i) app.host.stage().wheel(320, w.y + w.height / 2, 0, -1);
  app.advance(100);
  const double scrolled = grid.contentY();
  ASSERT_LT(scrolled, w.y);
  auto expectNamesFollowRecords = [&] {
    for (const auto& row : sheet().rowsMade()) {
      const ItemRecord& record = sheet().items_arr.at(static_cast<size_t>(row->index));
      EXPECT_EQ(row->name(), "item_" + record.id);
      EXPECT_EQ(row->title()->text(), record.name);
    }
  };

  // The third row in the window is deleted.
  std::vector<std::shared_ptr<ListItem>> inView;
  for (const auto& row : sheet().rowsMade())
    if (row->visible()) inView.push_back(row);
  ASSERT_GE(inView.size(), 4u);
  const std::shared_ptr<ListItem> before = inView[1], gone = inView[2], after = inView[3];
  const int at = gone->index;
  const double yAt = gone->y();
  const std::string goneName = gone->item().name;
  ASSERT_TRUE(app.host.tap(gone->name()));
  app.advance(400);
  ASSERT_TRUE(app.host.tap("removeButton"));
  ASSERT_TRUE(app.host.tap("deleteConfirm"));
  settle();
  ASSERT_EQ(sheet().items_arr.size(), 119u);
  EXPECT_DOUBLE_EQ(grid.contentY(), scrolled);
  EXPECT_EQ(sheet().rowAt(static_cast<size_t>(at - 1)), before);
  EXPECT_EQ(sheet().rowAt(static_cast<size_t>(at)), after) << "the next row moved into its place";
  EXPECT_DOUBLE_EQ(after->y(), yAt);
  EXPECT_EQ(after->index, at);
  EXPECT_FALSE(app.host.findTouchable("item_" + gone->item().id));
  for (const ItemRecord& record : sheet().items_arr) EXPECT_NE(record.name, goneName);
  expectNamesFollowRecords();
  EXPECT_FALSE(app.main->model->activItem.has_value());

  // A new piece is saved: it joins at the end, and the grid stays where it was.
  Item item;
  item.setName("New coat");
  item.setCatId(app.main->model->activCatId);
  item.setTypeId("1");
  item.setOccasionId("1");
  item.setSeasonId("1");
  app.main->model->saveItem(item, platform::PixelBuffer::create(300, 200, true, 0xFF2040A0),
                            *app.main->addNewItem);
  for (int i = 0; i < 2000 && app.main->model->pictureWrites() > 0; ++i)
    app.advance(platform::FrameClock::kFrameMs);
  settle();
  ASSERT_EQ(sheet().items_arr.size(), 120u);
  EXPECT_EQ(sheet().items_arr.back().name, "New coat");
  EXPECT_EQ(app.main->mainMenu->items_arr, sheet().items_arr);
  EXPECT_DOUBLE_EQ(grid.contentY(), scrolled);
  EXPECT_EQ(sheet().rowAt(static_cast<size_t>(at)), after);
  expectNamesFollowRecords();

  // At the end of the grid the new piece is a row like any other: asked for by name, as a
  // script's "tap @item_<id>" asks, it is scrolled into view, made and picked.
  ASSERT_EQ(sheet().rowAt(119), nullptr);
  ASSERT_TRUE(app.host.tap("item_" + sheet().items_arr.back().id));
  app.advance(400);
  ASSERT_NE(sheet().rowAt(119), nullptr);
  EXPECT_TRUE(sheet().rowAt(119)->visible());
  EXPECT_EQ(app.main->model->activItem.value().name, "New coat");
  // A name no piece has is not found, and moves nothing.
  const double y = grid.contentY();
  EXPECT_FALSE(app.host.findTouchable("item_999999"));
  EXPECT_DOUBLE_EQ(grid.contentY(), y);
}
