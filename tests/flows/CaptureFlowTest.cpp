#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/objects/ListItem.h"
#include "app/objects/ProgressOverlay.h"
#include "app/popup/NewItem.h"
#include "app/screens/AddNewItem.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "platform/Log.h"
#include "platform/display/PixelBuffer.h"
#include "platform/io/Database.h"
#include "platform/io/ImageDecode.h"
#include "tests/support/AppHarness.h"

using namespace kelmora;
using testing_support::AppHarness;

namespace {

namespace fs = std::filesystem;

fs::path fixture(const std::string& name) {
  return fs::path(KELMORA_FIXTURES_DIR) / name;
}

// One piece as the user describes it: the texts typed and the rows tapped in the pick lists,
// the ids those rows stand for in the template database, and its photo with the size the
// photo has once turned upright.
struct Piece {
  std::string name;
  const char* type;
  const char* occasion;
  const char* season;
  const char* typeId;
  const char* occId;
  const char* seasonId;
  const char* photo;
  int uprightW, uprightH;
};

// Three pieces of "Tops" (category 1). The second photo is stored turned (EXIF orientation 6)
// and the third piece's name holds a folder separator and letters outside ASCII.
const std::vector<Piece> kPieces = {
    {"Linen shirt", "Shirt", "Work", "Summer", "2", "2", "2", "photos/clothes-shirt.jpg", 200, 200},
    {"Garden sweater", "Sweater", "Casual", "Winter", "4", "1", "4", "exif/camera-orient6.jpg", 428,
     640},
    {"Été/blouse ✿", "Blouse", "Party", "Summer", "3", "4", "2", "photos/kitten-on-white.jpg", 640,
     480},
};

// A user registers, adds three pieces to "Tops" through the form, the pick lists, the photo
// popup and the picture editor, finds them in the grid, filters the grid by a season and
// deletes one piece, as a person at the device would; the wardrobe on disk follows.
struct CaptureFlow : ::testing::Test {
  AppHarness app{640, 960};

  void SetUp() override {
    platform::log::setEcho(false);
    platform::log::clear();
    app.startUp();
  }
  void TearDown() override { platform::log::setEcho(true); }

  // A slide: its delay and duration, and the quality restore after it.
  void settle() { app.advance(300 + 300 + 250); }
  void tap(const std::string& name) {
    ASSERT_TRUE(app.host.tap(name)) << "no touchable " << name;
    app.advance(50);
  }
  void registerAccount() {
    tap("register_button");
    tap("userReg_tf");
    app.host.type("lena");
    tap("passReg_tf");
    app.host.type("pw");
    tap("passRepeatReg_tf");
    app.host.type("pw");
    tap("registerDone");
    settle();
    ASSERT_EQ(Navigator::activScreen(), 1);
  }

  Items& sheet() { return *app.main->mainMenu->itemsScreen; }
  AddNewItem& screen() { return *app.main->addNewItem; }
  fs::path folder(const std::string& kind) {
    return app.docs.path() / ".kelmora" / kind / app.main->userID;
  }
  platform::db::Rows itemRows() {
    platform::db::Result r = platform::db::Database(app.docs.path() / ".kelmora" / "kelmora.db")
                                 .run("SELECT * FROM Items ORDER BY ItemId", {});
    EXPECT_TRUE(r.ok()) << r.error;
    return r.rows;
  }
  std::vector<std::string> gridNames() {
    std::vector<std::string> names;
    for (const ItemRecord& row : sheet().items_arr) names.push_back(row.name);
    return names;
  }
  // Frames pass until the items sheet's progress overlay has come and gone.
  void waitForSave() {
    for (int i = 0; i < 400 && sheet().preloader->visible(); ++i) app.advance(50);
    ASSERT_FALSE(sheet().preloader->visible());
    app.advance(200);  // the reloaded grid asks for its thumbnails
  }

  // Taps the pick list's row, dragging the list up first while the row lies below its
  // window (the lists are in the order of the names).
  void tapRow(const std::string& row) {
    for (int drags = 0; drags < 4 && !app.host.findTouchable(row); ++drags) {
      app.host.drag(320, 650, 320, 350, 300);
      app.advance(1500);
    }
    tap(row);
  }
  // Name, type, occasion and season through the form and the pick lists.
  void describe(const Piece& p) {
    tap("addButton");
    settle();
    ASSERT_EQ(Navigator::activScreen(), ScreenIndex::AddNewItem);
    EXPECT_FALSE(app.host.findTouchable("photoButton"));
    tap("name_tf");
    app.host.type(p.name);
    app.host.key(platform::Key::Enter);
    const std::pair<const char*, const char*> lists[] = {
        {"selectType", p.type}, {"selectOccasion", p.occasion}, {"selectSeason", p.season}};
    for (const auto& [button, row] : lists) {
      tap(button);
      tapRow(row);
      tap("filterAddDone");
    }
    EXPECT_TRUE(app.host.findTouchable("photoButton"));
  }
  // "Take a photo", the library, the scripted pick, the 700 ms hand-over, Done.
  void addPiece(const Piece& p) {
    describe(p);
    tap("photoButton");
    tap("newItemChoose");
    app.host.media().pick(fixture(p.photo));
    app.advance(50);
    EXPECT_TRUE(app.host.findTouchable("removingBack"));  // "Removing Background" is up
    app.advance(NewItem::kHandOverMs + 100);
    ASSERT_NE(screen().processedBitmap(), nullptr) << p.name;
    ASSERT_TRUE(app.host.tap("editorDone"));
    // The picture is encoded behind the items sheet's progress overlay.
    EXPECT_TRUE(sheet().preloader->visible());
    settle();
    ASSERT_EQ(Navigator::activScreen(), 1);
    waitForSave();
  }
};

TEST_F(CaptureFlow, ThreePiecesAddedFilteredBySeasonAndOneDeleted) {
  registerAccount();
  tap("Tops");
  settle();
  ASSERT_TRUE(sheet().listActive());

  // A picked file that is not a picture first: the overlay comes down with one line in the
  // log, nothing is stored, and "Take a photo" serves for the next pick.
  describe(kPieces[0]);
  tap("photoButton");
  tap("newItemChoose");
  platform::log::clear();
  app.host.media().pick(fixture("bad/truncated.jpg"));
  app.advance(NewItem::kHandOverMs + 100);
  EXPECT_EQ(platform::log::lines().size(), 1u);
  EXPECT_FALSE(app.host.findTouchable("removingBack"));
  EXPECT_EQ(screen().processedBitmap(), nullptr);
  EXPECT_TRUE(itemRows().empty());
  ASSERT_TRUE(app.host.findTouchable("photoButton"));
  // Back to the sheet without saving; the pieces are then added from the start.
  tap("itemsButton");
  settle();
  ASSERT_EQ(Navigator::activScreen(), 1);

  for (const Piece& p : kPieces) addPiece(p);

  // The rows, exactly as typed and chosen.
  const platform::db::Rows rows = itemRows();
  ASSERT_EQ(rows.size(), kPieces.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(kPieces[i].name);
    EXPECT_EQ(rows[i].at("ItemName"), kPieces[i].name);
    EXPECT_EQ(rows[i].at("CatId"), "1");
    EXPECT_EQ(rows[i].at("TypeId"), kPieces[i].typeId);
    EXPECT_EQ(rows[i].at("OccId"), kPieces[i].occId);
    EXPECT_EQ(rows[i].at("SeasonId"), kPieces[i].seasonId);
    EXPECT_EQ(rows[i].at("UserId"), app.main->userID);
  }
  // The items count in the name is the size of the grid shown before each save.
  EXPECT_EQ(rows[0].at("Image"), "Linen shirt_1_2_2_2_0.png");
  EXPECT_EQ(rows[1].at("Image"), "Garden sweater_1_4_1_4_1.png");
  EXPECT_TRUE(rows[2].at("Image").ends_with("_1_3_4_2_2.png")) << rows[2].at("Image");

  // Picture and thumbnail on disk: PNGs of the processed picture (the upright photo at the
  // view's width) and of its thumbnail (longer side 240), the background gone at (1, 1).
  for (size_t i = 0; i < rows.size(); ++i) {
    const Piece& p = kPieces[i];
    SCOPED_TRACE(p.name);
    const fs::path picture = folder("items") / rows[i].at("Image");
    const fs::path thumb = folder("thumbs") / rows[i].at("Image");
    EXPECT_EQ(picture.parent_path(), folder("items"));
    const platform::DecodedImage big = platform::decodeImageFile(picture);
    const platform::DecodedImage small = platform::decodeImageFile(thumb);
    ASSERT_TRUE(big.ok()) << big.error;
    ASSERT_TRUE(small.ok()) << small.error;
    const int w = 640, h = p.uprightH * 640 / p.uprightW;
    EXPECT_EQ(big.pixels->width(), w);
    EXPECT_EQ(big.pixels->height(), h);
    const int longer = std::max(w, h);
    EXPECT_EQ(small.pixels->width(), std::max(1, w * 240 / longer));
    EXPECT_EQ(small.pixels->height(), std::max(1, h * 240 / longer));
    EXPECT_EQ(big.pixels->getPixel32(1, 1) >> 24, 0u);
  }

  // The grid of "Tops" holds the three pieces, each with its thumbnail.
  EXPECT_EQ(gridNames(),
            (std::vector<std::string>{kPieces[0].name, kPieces[1].name, kPieces[2].name}));
  ASSERT_EQ(sheet().items_arr.size(), 3u);
  for (const auto& row : sheet().rowsMade()) {
    EXPECT_EQ(row->thumbnailState(), ListItem::Thumbnail::Shown) << row->itemImage;
    EXPECT_NE(row->cachedBitmap(), nullptr) << row->itemImage;
  }

  // Filtered by "Summer": the shirt and the blouse.
  tap("filterButton");
  tap("seasonButton");
  tap("Summer");
  tap("filterDone");
  app.advance(200);
  EXPECT_EQ(gridNames(), (std::vector<std::string>{kPieces[0].name, kPieces[2].name}));

  // The blouse deleted through the confirmation.
  const std::string gone = rows[2].at("Image");
  ASSERT_EQ(sheet().items_arr.size(), 2u);
  tap(sheet().rowAt(1)->name());
  app.advance(400);
  ASSERT_EQ(app.main->model->activItem.value().name, kPieces[2].name);
  tap("removeButton");
  tap("deleteConfirm");
  app.advance(200);

  const platform::db::Rows left = itemRows();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].at("ItemName"), kPieces[0].name);
  EXPECT_EQ(left[1].at("ItemName"), kPieces[1].name);
  EXPECT_FALSE(fs::exists(folder("items") / gone));
  EXPECT_FALSE(fs::exists(folder("thumbs") / gone));
  for (const platform::db::Row& row : left) {
    EXPECT_TRUE(fs::exists(folder("items") / row.at("Image"))) << row.at("Image");
    EXPECT_TRUE(fs::exists(folder("thumbs") / row.at("Image"))) << row.at("Image");
  }
  // Nothing else lies in the two folders.
  for (const char* kind : {"items", "thumbs"}) {
    std::set<std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder(kind)))
      files.insert(e.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{left[0].at("Image"), left[1].at("Image")})) << kind;
  }
  // The deletion reloads the whole category, without the filter.
  EXPECT_EQ(gridNames(), (std::vector<std::string>{kPieces[0].name, kPieces[1].name}));
}

// The upright photo as decoded is many times the size of the editor's picture: once the
// editor holds its own copy at the view's width, nothing keeps the decoded photo, neither
// after Cancel nor after Done.
TEST_F(CaptureFlow, TheDecodedPhotoIsLetGoOnceTheEditorHasItsCopy) {
  registerAccount();
  tap("Tops");
  settle();
  std::weak_ptr<platform::PixelBuffer> delivered;
  NewItem& popup = *app.main->newItemImage;
  const auto pickPhoto = [&] {
    tap("photoButton");
    // The screen's own receivers, with the hand-over watched.
    NewItem::Receivers receivers = screen().photoReceivers();
    receivers.showMedia = [this, &delivered](const platform::PixelBufferPtr& b) {
      delivered = b;
      screen().showMedia(b);
    };
    popup.showPopup(std::move(receivers));
    tap("newItemChoose");
    app.host.media().pick(fixture("photos/clothes-shirt.jpg"));
    app.advance(NewItem::kHandOverMs + 150);
    ASSERT_NE(screen().processedBitmap(), nullptr);
    ASSERT_NE(screen().scaledPhoto(), nullptr);
  };

  describe(kPieces[0]);
  pickPhoto();
  EXPECT_TRUE(delivered.expired());
  tap("editorCancel");
  EXPECT_TRUE(delivered.expired());
  EXPECT_EQ(screen().scaledPhoto(), nullptr);

  pickPhoto();
  std::weak_ptr<platform::PixelBuffer> processed = screen().processedBitmap();
  ASSERT_TRUE(app.host.tap("editorDone"));
  settle();
  waitForSave();
  EXPECT_TRUE(delivered.expired());
  EXPECT_TRUE(processed.expired());
  EXPECT_EQ(itemRows().size(), 1u);
}

}  // namespace
