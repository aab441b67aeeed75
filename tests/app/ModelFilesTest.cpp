// The wardrobe's picture files at Model's edge: a whole headless app with a logged-in user,
// real encoders on the virtual clock, and the files decoded back from the documents folder.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/objects/Item.h"
#include "app/objects/ProgressOverlay.h"
#include "app/popup/Notice.h"
#include "app/screens/AddNewItem.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "app/screens/Profile.h"
#include "app/screens/Tryon.h"
#include "platform/Log.h"
#include "platform/display/Container.h"
#include "platform/display/PixelBuffer.h"
#include "platform/io/Database.h"
#include "platform/io/ImageDecode.h"
#include "platform/text/TextField.h"
#include "platform/time/FrameClock.h"
#include "tests/support/AppHarness.h"

using namespace kelmora;
using platform::PixelBuffer;
using platform::PixelBufferPtr;
using platform::db::Connection;
using platform::db::Database;
using platform::db::Statement;
using testing_support::AppHarness;
using testing_support::readFile;
using testing_support::writeFile;
namespace fs = std::filesystem;

namespace {

// Quadrants of an opaque, a translucent, a transparent and a white colour, with a block of
// varied values (every alpha among them) in the top-left corner.
PixelBufferPtr quadrants(int w, int h) {
  auto b = PixelBuffer::create(w, h);
  b->fillRect({0, 0, w / 2, h / 2}, 0xFF102030);
  b->fillRect({w / 2, 0, w - w / 2, h / 2}, 0x80FF8000);
  b->fillRect({0, h / 2, w / 2, h - h / 2}, 0x00000000);
  b->fillRect({w / 2, h / 2, w - w / 2, h - h / 2}, 0xFFFFFFFF);
  uint32_t v = 12345;
  for (int y = 0; y < std::min(h / 2, 40); ++y)
    for (int x = 0; x < std::min(w / 2, 40); ++x) {
      v = v * 1664525u + 1013904223u;
      b->setPixel32(x, y, v);
    }
  return b;
}

platform::DecodedImage decode(const fs::path& file) {
  return platform::decodeImageFile(file);
}

class PictureFiles : public testing::Test {
 protected:
  explicit PictureFiles(int w = 640, int h = 960) : app(w, h) {}

  void SetUp() override {
    platform::log::setEcho(false);
    app.startUp();
    model().registerUser("ann", "pw");
    uid = app.main->userID;
    ASSERT_FALSE(uid.empty());
    platform::log::clear();
  }
  void TearDown() override { platform::log::setEcho(true); }

  Model& model() { return *app.main->model; }
  MainMenu& menu() { return *app.main->mainMenu; }
  fs::path kelmora() const { return app.docs.path() / ".kelmora"; }
  fs::path items() const { return kelmora() / "items" / uid; }
  fs::path thumbs() const { return kelmora() / "thumbs" / uid; }
  fs::path favorites() const { return kelmora() / "favorites" / uid; }
  fs::path profilePhotos() const { return kelmora() / "images" / "profile"; }
  fs::path workingDb() const { return kelmora() / "kelmora.db"; }

  platform::db::Rows table(const std::string& sql) const {
    auto r = Database(workingDb()).run(sql);
    EXPECT_TRUE(r.ok()) << r.error;
    return r.rows;
  }

  static Item makeItem(const std::string& name, const std::string& type = "5") {
    Item item;
    item.setName(name);
    item.setCatId("2");
    item.setTypeId(type);
    item.setOccasionId("1");
    item.setSeasonId("3");
    return item;
  }

  // Runs frames until no picture is being written; `eachFrame` runs after every frame.
  // Answers the number of frames.
  int finishWrites(const std::function<void()>& eachFrame = nullptr) {
    int frames = 0;
    while (model().pictureWrites() > 0 && frames < 2000) {
      app.advance(platform::FrameClock::kFrameMs);
      ++frames;
      if (eachFrame) eachFrame();
    }
    EXPECT_EQ(model().pictureWrites(), 0) << "the flow came to its end";
    return frames;
  }

  Item saveItem(const std::string& name, const PixelBufferPtr& picture,
                const std::string& type = "5") {
    Item item = makeItem(name, type);
    model().activCatId = "2";
    model().saveItem(item, picture, *app.main->addNewItem);
    finishWrites();
    return item;
  }

  std::string saveFavorite(const std::string& name, const PixelBufferPtr& picture) {
    FavoriteRecord f;
    f.name = name;
    model().saveFavorite(f, picture, *app.main->tryon);
    finishWrites();
    return f.image;
  }

  static size_t linesWith(const std::string& text) {
    size_t n = 0;
    for (const std::string& l : platform::log::lines())
      if (l.find(text) != std::string::npos) ++n;
    return n;
  }

  AppHarness app;
  std::string uid;
};

}  // namespace

// --- file names ------------------------------------------------------------------------------

TEST(PictureFileNames, TypedTextStaysExceptWhatNoFileSystemTakes) {
  struct Case {
    std::string name;
    int count;
    int copy;
    std::string expected;
  };
  const std::string nul("a\0b", 3);
  // clang-format off
  const Case cases[] = {
      {"Red dress", 4, 1, "Red dress_2_5_1_3_4.png"},
      {"Red dress", 4, 2, "Red dress_2_5_1_3_4_2.png"},
      {"Red dress", 4, 3, "Red dress_2_5_1_3_4_3.png"},
      {"", 0, 1, "_2_5_1_3_0.png"},
      {"a/b\\c", 1, 1, "a_b_c_2_5_1_3_1.png"},
      {"<>:\"|?*", 0, 1, "________2_5_1_3_0.png"},
      {nul + "\t\n\x1f\x7f", 0, 1, "a_b_____2_5_1_3_0.png"},
      {"..", 0, 1, "_._2_5_1_3_0.png"},
      {".hidden", 0, 1, "_hidden_2_5_1_3_0.png"},
      {"../x", 0, 1, "_._x_2_5_1_3_0.png"},
      {"../../etc/passwd", 0, 1, "_._.._etc_passwd_2_5_1_3_0.png"},
      {"a.b. c ", 0, 1, "a.b. c _2_5_1_3_0.png"},
      {"\xF0\x9F\x91\x97 \xD7\xA9\xD7\x9E\xD7\x9C\xD7\x94 caf\xC3\xA9", 7, 1,
       "\xF0\x9F\x91\x97 \xD7\xA9\xD7\x9E\xD7\x9C\xD7\x94 caf\xC3\xA9_2_5_1_3_7.png"},
  };
  // clang-format on
  for (const Case& c : cases) {
    Item item;
    item.setName(c.name);
    item.setCatId("2");
    item.setTypeId("5");
    item.setOccasionId("1");
    item.setSeasonId("3");
    EXPECT_EQ(item.fileName(c.count, c.copy), c.expected) << c.name;
  }
  EXPECT_EQ(favoriteFileName("Beach / day", 2), "Beach _ day_2.jpg");
  EXPECT_EQ(favoriteFileName(".party?", 0, 3), "_party__0_3.jpg");
}

// Names far too long for a file are cut before a whole character, leaving as much of the
// name as fits, for characters of every UTF-8 length and with a copy number added.
TEST(PictureFileNames, LongNamesAreCutOnACharacterBoundaryWithinTheLimit) {
  const std::string characters[] = {"a", "\xC3\xA9", "\xD7\xA9", "\xE2\x82\xAC",
                                    "\xF0\x9F\x91\x97"};
  for (const std::string& ch : characters) {
    std::string name;
    for (int i = 0; i < 300; ++i) name += ch;
    for (int copy : {1, 2, 12}) {
      Item item;
      item.setName(name);
      item.setCatId("1");
      item.setTypeId("22");
      item.setOccasionId("3");
      item.setSeasonId("4");
      const std::string file = item.fileName(1234, copy);
      const std::string tail =
          "_1_22_3_4_1234" + (copy > 1 ? "_" + std::to_string(copy) : std::string()) + ".png";
      ASSERT_LE(file.size(), 255u);
      EXPECT_LE(file.size(), kMaxFileNameBytes);
      ASSERT_GT(file.size(), tail.size());
      EXPECT_EQ(file.substr(file.size() - tail.size()), tail) << ch.size();
      const std::string typed = file.substr(0, file.size() - tail.size());
      EXPECT_EQ(typed.size() % ch.size(), 0u) << "no character is split";
      EXPECT_EQ(name.rfind(typed, 0), 0u);
      EXPECT_LT(kMaxFileNameBytes - file.size(), ch.size()) << "as much as fits is kept";
    }
    const std::string fav = favoriteFileName(name, 3);
    EXPECT_LE(fav.size(), kMaxFileNameBytes);
    EXPECT_EQ(fav.substr(fav.size() - 6), "_3.jpg");
    EXPECT_EQ((fav.size() - 6) % ch.size(), 0u);
  }
}

// --- scaling -------------------------------------------------------------------------------

TEST(ScaleBitmapData, SizesCutTowardZeroAtLeastOnePixel) {
  struct Case {
    int w, h;
    double scale;
    int ew, eh;
  };
  // clang-format off
  const Case cases[] = {
      {1000, 1000, 240.0 / 1000, 240, 240},
      {1000, 500, 240.0 / 1000, 240, 120},
      {500, 1000, 240.0 / 1000, 120, 240},
      {1000, 3, 240.0 / 1000, 240, 1},      // 0.72 pixels thick
      {777, 500, 240 * 1.6875 / 777, 405, 260},  // 777 x that scale is a hair below 405
      {1000, 800, 240 * 1.25 / 1000, 300, 240},
      {10, 4, -0.5, 5, 2},                  // the absolute value
      {10, 4, 0, 1, 1},
      {3, 3, 2.5, 7, 7},
  };
  // clang-format on
  for (const Case& c : cases) {
    const PixelBufferPtr out = Model::scaleBitmapData(PixelBuffer::create(c.w, c.h), c.scale);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->width(), c.ew) << c.w << "x" << c.h << " by " << c.scale;
    EXPECT_EQ(out->height(), c.eh) << c.w << "x" << c.h << " by " << c.scale;
  }
  EXPECT_EQ(Model::scaleBitmapData(nullptr, 1), nullptr);
}

TEST(ScaleBitmapData, DrawsWithoutSmoothingOverTransparentBlack) {
  auto src = PixelBuffer::create(2, 2);
  src->setPixels({0, 0, 2, 2}, {0xFF0000FF, 0x80FF0000, 0x00000000, 0xFF00FF00});
  const PixelBufferPtr up = Model::scaleBitmapData(src, 2);
  ASSERT_EQ(up->width(), 4);
  EXPECT_TRUE(up->transparent());
  // Every pixel is one of the source's, none a blend of two.
  const std::vector<uint32_t> expected{0xFF0000FF, 0xFF0000FF, 0x80FF0000, 0x80FF0000,
                                       0xFF0000FF, 0xFF0000FF, 0x80FF0000, 0x80FF0000,
                                       0x00000000, 0x00000000, 0xFF00FF00, 0xFF00FF00,
                                       0x00000000, 0x00000000, 0xFF00FF00, 0xFF00FF00};
  EXPECT_EQ(up->getPixels(up->rect()), expected);

  // Places the source does not cover stay transparent black; an opaque source gives an
  // opaque result (its uncovered places black).
  auto opaque = PixelBuffer::create(3, 1, false, 0xFF336699);
  const PixelBufferPtr o = Model::scaleBitmapData(opaque, 0.5);
  EXPECT_FALSE(o->transparent());
  EXPECT_EQ(o->width(), 1);
  EXPECT_EQ(o->getPixel32(0, 0), 0xFF336699u);
}

// --- saving an item ----------------------------------------------------------------------

TEST_F(PictureFiles, AnItemIsWrittenWithItsThumbnailUnderOneNameFromACopyOfTheSource) {
  EXPECT_FALSE(fs::exists(kelmora() / "items")) << "no folder is made before it is needed";
  EXPECT_FALSE(fs::exists(kelmora() / "thumbs"));
  const PixelBufferPtr source = quadrants(1000, 1000);
  const std::vector<uint32_t> pixels = source->getPixels(source->rect());

  Item item = makeItem("Red dress");
  model().activCatId = "2";
  model().saveItem(item, source, *app.main->addNewItem);
  // The name is chosen at once; the pictures follow in frame slices, and the row only once
  // both are whole.
  EXPECT_EQ(item.image(), "Red dress_2_5_1_3_0.png");
  EXPECT_TRUE(table("SELECT * FROM Items").empty());
  EXPECT_EQ(model().savedItem.image(), item.image());
  EXPECT_EQ(model().itemSave().picturesHeld(), 1u) << "the thumbnail waits for the picture";
  EXPECT_FALSE(fs::exists(items() / item.image()));
  // The caller may change its picture at once: the file keeps what was handed over.
  source->fillRect(source->rect(), 0xFFFF00FF);
  finishWrites();
  const auto rows = table("SELECT * FROM Items");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("Image"), item.image());

  const auto picture = decode(items() / item.image());
  ASSERT_TRUE(picture.ok()) << picture.error;
  EXPECT_EQ(picture.pixels->width(), 1000);
  EXPECT_EQ(picture.pixels->height(), 1000);
  EXPECT_TRUE(picture.pixels->getPixels(picture.pixels->rect()) == pixels)
      << "the PNG decodes to the exact pixels";

  const auto thumb = decode(thumbs() / item.image());
  ASSERT_TRUE(thumb.ok()) << thumb.error;
  ASSERT_EQ(thumb.pixels->width(), 240);
  ASSERT_EQ(thumb.pixels->height(), 240);
  // Scaled without smoothing: outside the varied corner every pixel is its quadrant's
  // colour, also next to the quadrants' borders.
  const std::set<uint32_t> colours{0xFF102030, 0x80FF8000, 0x00000000, 0xFFFFFFFF};
  for (int y = 20; y < 240; ++y)
    for (int x = 20; x < 240; ++x)
      ASSERT_TRUE(colours.count(thumb.pixels->getPixel32(x, y))) << x << "," << y;
  EXPECT_EQ(thumb.pixels->getPixel32(119, 20), 0xFF102030u);
  EXPECT_EQ(thumb.pixels->getPixel32(120, 20), 0x80FF8000u);
  EXPECT_EQ(thumb.pixels->getPixel32(20, 120), 0x00000000u);
  EXPECT_EQ(thumb.pixels->getPixel32(239, 239), 0xFFFFFFFFu);

  EXPECT_EQ(model().itemSave().picturesHeld(), 0u) << "the thumbnail is let go once written";
  EXPECT_EQ(menu().items_arr.size(), 1u) << "the list is reloaded at the end";
  EXPECT_EQ(menu().itemsCount, 1);
  EXPECT_EQ(linesWith("Cannot"), 0u);
}

TEST_F(PictureFiles, ThumbnailsKeepTheAspectAndAreAtLeastOnePixelThick) {
  struct Case {
    int w, h, tw, th;
  };
  const Case cases[] = {{1000, 500, 240, 120},
                        {500, 1000, 120, 240},
                        {120, 60, 240, 120},
                        {2000, 4, 240, 1},
                        {3, 1500, 1, 240}};
  for (const Case& c : cases) {
    const Item item = saveItem("piece " + std::to_string(c.w), quadrants(c.w, c.h));
    const auto picture = decode(items() / item.image());
    ASSERT_TRUE(picture.ok()) << picture.error;
    EXPECT_EQ(picture.pixels->width(), c.w);
    EXPECT_EQ(picture.pixels->height(), c.h);
    const auto thumb = decode(thumbs() / item.image());
    ASSERT_TRUE(thumb.ok()) << thumb.error;
    EXPECT_EQ(thumb.pixels->width(), c.tw) << c.w << "x" << c.h;
    EXPECT_EQ(thumb.pixels->height(), c.th) << c.w << "x" << c.h;
  }
}

class LargeScreenPictureFiles : public PictureFiles {
 protected:
  LargeScreenPictureFiles() : PictureFiles(1080, 1920) {}
};

TEST_F(LargeScreenPictureFiles, ThumbnailsScaleWithTheScreenFactor) {
  ASSERT_EQ(Model::getscreenFactor(), 1.6875);
  const Item square = saveItem("square", quadrants(1000, 1000));
  const Item odd = saveItem("odd", quadrants(777, 500));
  const auto a = decode(thumbs() / square.image());
  const auto b = decode(thumbs() / odd.image());
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a.pixels->width(), 405);
  EXPECT_EQ(a.pixels->height(), 405);
  EXPECT_EQ(b.pixels->width(), 405);
  EXPECT_EQ(b.pixels->height(), 260);
}

// The items count in a new name is the size of the list shown last, filtered or not; the
// favourites count that of the favourites loaded.
TEST_F(PictureFiles, FileNamesCountTheListShownLast) {
  const auto small = PixelBuffer::create(8, 8, true, 0xFF808080);
  for (int i = 0; i < 10; ++i) saveItem("piece", small, i % 3 == 0 && i < 9 ? "6" : "5");
  EXPECT_EQ(menu().itemsCount, 10);
  model().loadItems(model().activCatId, std::string("6"));
  ASSERT_EQ(menu().itemsCount, 3);
  EXPECT_EQ(saveItem("Red dress", small).image(), "Red dress_2_5_1_3_3.png");
  EXPECT_EQ(menu().itemsCount, 11) << "the reload after the save lists the whole category";

  EXPECT_EQ(saveFavorite("Look", small), "Look_0.jpg");
  for (const char* name : {"b", "c", "d"}) saveFavorite(name, small);
  ASSERT_TRUE(model().favorites_arr.has_value());
  ASSERT_EQ(model().favorites_arr->size(), 4u);
  EXPECT_EQ(saveFavorite("Party", small), "Party_4.jpg");
  EXPECT_TRUE(fs::exists(favorites() / "Party_4.jpg"));
  EXPECT_TRUE(fs::exists(favorites() / "Look_0.jpg"));
}

// Same name, ids and count after a deletion would write over a listed piece's picture: the
// new one gets a copy number, and the row stores the name used.
TEST_F(PictureFiles, ATakenFileNameGetsACopyNumberAndNothingIsOverwritten) {
  const auto red = PixelBuffer::create(8, 8, true, 0xFFFF0000);
  const auto blue = PixelBuffer::create(8, 8, true, 0xFF0000FF);
  const Item first = saveItem("shirt", red);
  const Item second = saveItem("shirt", red);
  ASSERT_EQ(second.image(), "shirt_2_5_1_3_1.png");
  const std::string secondPicture = readFile(items() / second.image());
  const std::string secondThumb = readFile(thumbs() / second.image());
  model().deleteItem(menu().items_arr.at(0).id, first.image());
  ASSERT_EQ(menu().itemsCount, 1);

  const Item third = saveItem("shirt", blue);
  EXPECT_EQ(third.image(), "shirt_2_5_1_3_1_2.png");
  EXPECT_EQ(readFile(items() / second.image()), secondPicture);
  EXPECT_EQ(readFile(thumbs() / second.image()), secondThumb);
  const auto rows = table("SELECT Image FROM Items ORDER BY ItemId");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].at("Image"), third.image());

  // A name taken in either folder counts; the next free copy number is used.
  writeFile(thumbs() / "coat_2_5_1_3_2.png", "old");
  writeFile(items() / "coat_2_5_1_3_2_2.png", "old");
  EXPECT_EQ(saveItem("coat", blue).image(), "coat_2_5_1_3_2_3.png");
  EXPECT_EQ(readFile(thumbs() / "coat_2_5_1_3_2.png"), "old");

  fs::create_directories(favorites());
  writeFile(favorites() / "Look_0.jpg", "old");
  EXPECT_EQ(saveFavorite("Look", blue), "Look_0_2.jpg");
  EXPECT_EQ(readFile(favorites() / "Look_0.jpg"), "old");
  EXPECT_EQ(table("SELECT FavImage FROM Favorites").at(0).at("FavImage"), "Look_0_2.jpg");
}

// A row whose picture could not be written still holds its name. Were the name given again
// after a deletion, both rows would show the newer picture and deleting the older row would
// take it away.
TEST_F(PictureFiles, ANameARowHoldsIsTakenEvenWhenItsFileIsMissing) {
  const auto picture = PixelBuffer::create(8, 8, true, 0xFF00FF00);
  // Runs `run` with a file standing where `folder` should be, the folder's files set aside.
  auto blocked = [&](const fs::path& folder, const std::function<void()>& run) {
    const fs::path aside = folder.string() + ".aside";
    fs::rename(folder, aside);
    writeFile(folder, "in the way");
    run();
    fs::remove(folder);
    fs::rename(aside, folder);
  };

  const Item coat = saveItem("coat", picture);
  // A piece whose files went missing after it was saved (a save that fails leaves no row).
  const Item lost = saveItem("shirt", picture);
  ASSERT_EQ(lost.image(), "shirt_2_5_1_3_1.png");
  fs::remove(items() / lost.image());
  fs::remove(thumbs() / lost.image());
  model().deleteItem(menu().items_arr.at(0).id, coat.image());
  ASSERT_EQ(menu().itemsCount, 1) << "the lost shirt's row is listed";

  const Item shirt = saveItem("shirt", picture);
  EXPECT_EQ(shirt.image(), "shirt_2_5_1_3_1_2.png");
  model().deleteItem(menu().items_arr.at(0).id, lost.image());
  EXPECT_TRUE(decode(items() / shirt.image()).ok()) << "the new shirt keeps its picture";
  EXPECT_TRUE(decode(thumbs() / shirt.image()).ok());
  const auto rows = table("SELECT Image FROM Items");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("Image"), shirt.image());

  // The same for outfits: "Look" was saved while one outfit was listed, its file went
  // missing, and it is listed alone after that one is deleted. (An outfit whose write fails
  // gets no row at all.)
  saveFavorite("first", picture);
  std::string failedLook;
  blocked(favorites(), [&] { failedLook = saveFavorite("Look", picture); });
  ASSERT_EQ(failedLook, "Look_1.jpg");
  ASSERT_EQ(model().favorites_arr->size(), 1u) << "no row for the failed write";
  const std::string lostLook = saveFavorite("Look", picture);
  ASSERT_EQ(lostLook, "Look_1.jpg");
  fs::remove(favorites() / lostLook);
  const FavoriteRecord first = model().favorites_arr->back();
  model().deleteFavorite(first.id, first.image);
  ASSERT_EQ(model().favorites_arr->size(), 1u);
  EXPECT_EQ(saveFavorite("Look", picture), "Look_1_2.jpg");
  EXPECT_TRUE(decode(favorites() / "Look_1_2.jpg").ok());
}

TEST_F(PictureFiles, TheLongestNameIsWritten) {
  std::string name;
  for (int i = 0; i < 200; ++i) name += "\xC3\xA9";
  const Item item = saveItem(name, PixelBuffer::create(8, 8, true, 0xFF00FF00));
  EXPECT_LE(item.image().size(), 255u);
  EXPECT_GT(item.image().size(), 200u);
  EXPECT_TRUE(decode(items() / item.image()).ok());
  EXPECT_TRUE(decode(thumbs() / item.image()).ok());
  EXPECT_EQ(linesWith("Cannot"), 0u);
  const std::string fav = saveFavorite(name, PixelBuffer::create(8, 8, false));
  EXPECT_TRUE(decode(favorites() / fav).ok());
}

// --- progress ------------------------------------------------------------------------------

// Each saving screen's overlay shows "0%" when shown, then whole percentages that only go
// up and never reach 100, and is hidden (back at "0%") when the file is written.
TEST_F(PictureFiles, ProgressOverlaysCountUpInWholePercentsAndHideWithout100) {
  struct Flow {
    const char* what;
    std::function<void()> start;
    std::function<bool()> shown;
    std::function<std::string()> text;
    fs::path file;
  };
  Items& sheet = *menu().itemsScreen;
  Tryon& tryon = *app.main->tryon;
  Profile& profile = *app.main->profile;
  Item item = makeItem("Red dress");
  FavoriteRecord fav;
  fav.name = "Evening";
  FavoriteRecord night;
  night.name = "Night";
  const Flow flows[] = {
      {"items sheet", [&] { model().saveItem(item, quadrants(1000, 1000), *app.main->addNewItem); },
       [&] { return sheet.preloader->visible(); }, [&] { return sheet.preloader->percentText(); },
       items() / "Red dress_2_5_1_3_0.png"},
      // Tall pictures: many rows, so many slices, whatever the encoder's unit of work.
      {"try-on",
       [&] { model().saveFavorite(fav, PixelBuffer::create(64, 8000, false), *app.main->tryon); },
       [&] { return tryon.preloadShown(); }, [&] { return tryon.preloadText(); },
       favorites() / "Evening_0.jpg"},
      // An outfit of a tall phone screen's size counts too: its encoding is a few milliseconds
      // of work, spread over frames of a few milliseconds each.
      {"try-on, 1080x1920",
       [&] {
         model().saveFavorite(night, PixelBuffer::create(1080, 1920, false), *app.main->tryon);
       },
       [&] { return tryon.preloadShown(); }, [&] { return tryon.preloadText(); },
       favorites() / "Night_1.jpg"},
      {"profile",
       [&] { model().updateUser(PixelBuffer::create(64, 8000, false), *app.main->profile); },
       [&] { return profile.preloadShown(); }, [&] { return profile.preloadText(); },
       profilePhotos() / (uid + ".jpg")},
  };
  for (const Flow& f : flows) {
    f.start();
    EXPECT_TRUE(f.shown()) << f.what;
    EXPECT_EQ(f.text(), "0%") << f.what;
    std::vector<int> seen;
    bool shownUntilWritten = true;
    finishWrites([&] {
      if (!f.shown()) {
        shownUntilWritten = shownUntilWritten && fs::exists(f.file);
        return;
      }
      const std::string t = f.text();
      ASSERT_FALSE(t.empty());
      ASSERT_EQ(t.back(), '%') << f.what;
      const int percent = std::stoi(t);
      ASSERT_EQ(std::to_string(percent) + "%", t) << f.what;
      if (percent > 0 && (seen.empty() || seen.back() != percent)) seen.push_back(percent);
    });
    EXPECT_TRUE(shownUntilWritten) << f.what << ": hidden only once the file is written";
    ASSERT_GE(seen.size(), 2u) << f.what;
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << f.what;
    EXPECT_LT(seen.back(), 100) << f.what;
    EXPECT_FALSE(f.shown()) << f.what;
    EXPECT_EQ(f.text(), "0%") << f.what;
    EXPECT_TRUE(decode(f.file).ok()) << f.what;
  }
}

// --- refusals and failures ---------------------------------------------------------------

TEST_F(PictureFiles, ASaveWithoutPixelsOrWhileOneRunsIsRefusedBeforeItsRow) {
  Item none = makeItem("none");
  model().saveItem(none, nullptr, *app.main->addNewItem);
  FavoriteRecord noFav;
  noFav.name = "none";
  model().saveFavorite(noFav, nullptr, *app.main->tryon);
  EXPECT_EQ(linesWith("The source parameter is null."), 2u);
  EXPECT_TRUE(table("SELECT * FROM Items").empty());
  EXPECT_TRUE(table("SELECT * FROM Favorites").empty());
  EXPECT_EQ(model().pictureWrites(), 0);

  Item first = makeItem("first");
  Item second = makeItem("second");
  model().saveItem(first, quadrants(400, 400), *app.main->addNewItem);
  model().saveItem(second, quadrants(400, 400), *app.main->addNewItem);
  EXPECT_EQ(linesWith("Async image encoder is already running."), 1u);
  finishWrites();
  const auto rows = table("SELECT ItemName FROM Items");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("ItemName"), "first");
  EXPECT_TRUE(decode(thumbs() / first.image()).ok()) << "the running save kept its thumbnail";
  EXPECT_EQ(std::distance(fs::directory_iterator(items()), fs::directory_iterator()), 1);
}

// A file that cannot be written (here a file stands where its folder should be): one log
// line, and the flow ends with the overlay hidden and the list reloaded. A piece keeps its
// row; an outfit is saved whole or not at all, so it gets none.
TEST_F(PictureFiles, AFailedWriteLogsOneLineAndTheFlowStillEnds) {
  struct Case {
    const char* what;
    fs::path blocked;
    std::function<void()> run;
    std::function<bool()> shown;
  };
  Items& sheet = *menu().itemsScreen;
  const Case cases[] = {
      {"item picture", kelmora() / "items" / uid, [&] { saveItem("lost", quadrants(50, 50)); },
       [&] { return sheet.preloader->visible(); }},
      {"thumbnail", kelmora() / "thumbs" / uid, [&] { saveItem("half", quadrants(50, 50)); },
       [&] { return sheet.preloader->visible(); }},
      {"favourite", kelmora() / "favorites" / uid,
       [&] { saveFavorite("lost look", quadrants(50, 50)); },
       [&] { return app.main->tryon->preloadShown(); }},
      {"profile photo", kelmora() / "images" / "profile",
       [&] {
         model().updateUser(quadrants(50, 50), *app.main->profile);
         finishWrites();
       },
       [&] { return app.main->profile->preloadShown(); }},
  };
  for (const Case& c : cases) {
    fs::remove_all(c.blocked);
    fs::create_directories(c.blocked.parent_path());
    writeFile(c.blocked, "in the way");
    platform::log::clear();
    c.run();
    EXPECT_EQ(linesWith("Cannot write"), 1u) << c.what;
    EXPECT_EQ(readFile(c.blocked), "in the way") << c.what;
    EXPECT_FALSE(c.shown()) << c.what;
    EXPECT_EQ(model().pictureWrites(), 0) << c.what;
    EXPECT_TRUE(app.main->notice->showing()) << c.what;
    EXPECT_EQ(app.main->notice->text(), Model::kNotWritten) << c.what;
    fs::remove(c.blocked);
    app.advance(5000);  // the notice fades
  }
  // Saved whole or not at all: neither piece got a row, and the piece whose thumbnail
  // failed lost the picture written before it.
  EXPECT_TRUE(table("SELECT * FROM Items").empty());
  EXPECT_EQ(menu().itemsCount, 0);
  EXPECT_TRUE(fs::is_empty(items())) << "no file, no temporary";
  EXPECT_FALSE(model().favorites_arr.has_value());
  EXPECT_TRUE(table("SELECT * FROM Favorites").empty());
  EXPECT_TRUE(fs::is_empty(kelmora() / "favorites")) << "no file, no temporary";
  EXPECT_EQ(table("SELECT UserImage FROM Profile").at(0).at("UserImage"), "")
      << "the row names no photo that was never written";
  EXPECT_EQ(model().user_obj._userImage, "");
}

TEST_F(PictureFiles, QuittingWaitsUntilBothFilesOfAPieceAreWritten) {
  Item item = makeItem("coat");
  model().activCatId = "2";
  model().saveItem(item, quadrants(600, 600), *app.main->addNewItem);
  EXPECT_FALSE(app.host.stage().requestExit());
  int framesWithPictureOnly = 0;
  finishWrites([&] {
    if (fs::exists(items() / item.image()) && !fs::exists(thumbs() / item.image())) {
      ++framesWithPictureOnly;
      EXPECT_EQ(app.quitRequests, 0) << "not between the picture and its thumbnail";
    }
  });
  EXPECT_GT(framesWithPictureOnly, 0);
  EXPECT_EQ(app.quitRequests, 1);
  EXPECT_TRUE(fs::exists(thumbs() / item.image()));
}

// --- deleting -------------------------------------------------------------------------------

TEST_F(PictureFiles, DeletingRemovesTheRowBeforeTheFilesAndMissingFilesStillDeleteIt) {
  const Item item = saveItem("shirt", quadrants(20, 20));
  const std::string id = menu().items_arr.at(0).id;
  const std::string favFile = saveFavorite("Look", quadrants(20, 20));
  const std::string favId = model().favorites_arr->at(0).id;

  // With the database locked the rows cannot go, and so the files stay: a refused delete
  // leaves the piece and the outfit whole, and the user is told.
  {
    Connection holder(workingDb());
    Statement lock(holder, "BEGIN EXCLUSIVE");
    ASSERT_EQ(lock.step(), Statement::Step::Done);
    model().deleteItem(id, item.image());
    model().deleteFavorite(favId, favFile);
  }
  EXPECT_TRUE(fs::exists(items() / item.image()));
  EXPECT_TRUE(fs::exists(thumbs() / item.image()));
  EXPECT_TRUE(fs::exists(favorites() / favFile));
  EXPECT_EQ(table("SELECT * FROM Items").size(), 1u);
  EXPECT_EQ(table("SELECT * FROM Favorites").size(), 1u);
  EXPECT_EQ(app.main->notice->text(), Model::kNotDeleted);

  // Files already missing (removed by hand): the rows still go, and the lists are reloaded.
  fs::remove(items() / item.image());
  fs::remove(thumbs() / item.image());
  fs::remove(favorites() / favFile);
  platform::log::clear();
  model().deleteItem(id, item.image());
  model().deleteFavorite(favId, favFile);
  EXPECT_TRUE(table("SELECT * FROM Items").empty());
  EXPECT_TRUE(table("SELECT * FROM Favorites").empty());
  EXPECT_FALSE(model().favorites_arr.has_value());
  EXPECT_EQ(linesWith("database"), 0u);

  // Names that are no plain file name remove nothing, not even an empty folder.
  fs::create_directories(items() / "sub");
  for (const char* file : {".", "..", "sub", "", "../" /* the user's folder */}) {
    model().deleteItem("999", file);
    EXPECT_TRUE(fs::is_directory(items() / "sub")) << file;
    EXPECT_TRUE(fs::is_directory(thumbs())) << file;
  }
}

// --- the profile photo -------------------------------------------------------------------

TEST_F(PictureFiles, AProfilePhotoIsNamedByTheRowOnceWrittenAndReplacedLater) {
  const fs::path photo = profilePhotos() / (uid + ".jpg");
  model().updateUser(PixelBuffer::create(300, 300, false, 0xFFFF0000), *app.main->profile);
  EXPECT_EQ(model().user_obj._userImage, uid + ".jpg");
  EXPECT_EQ(table("SELECT UserImage FROM Profile").at(0).at("UserImage"), "")
      << "no row names a file before it is whole";
  EXPECT_FALSE(fs::exists(photo));
  EXPECT_TRUE(app.main->profile->preloadShown());
  finishWrites();
  EXPECT_EQ(table("SELECT UserImage FROM Profile").at(0).at("UserImage"), uid + ".jpg");
  auto first = decode(photo);
  ASSERT_TRUE(first.ok()) << first.error;
  EXPECT_EQ(first.pixels->width(), 300);
  EXPECT_GT((first.pixels->getPixel32(150, 150) >> 16) & 0xFF, 0xF0u);

  // The profile screen empties the name for a new photo: the same file is replaced.
  model().user_obj._userImage.clear();
  model().updateUser(PixelBuffer::create(200, 100, false, 0xFF0000FF), *app.main->profile);
  finishWrites();
  auto second = decode(photo);
  ASSERT_TRUE(second.ok()) << second.error;
  EXPECT_EQ(second.pixels->width(), 200);
  EXPECT_GT(second.pixels->getPixel32(100, 50) & 0xFF, 0xF0u);

  // With a photo already named, a picture given starts no encoding.
  model().updateUser(PixelBuffer::create(10, 10), *app.main->profile);
  EXPECT_FALSE(app.main->profile->preloadShown());
  EXPECT_EQ(model().pictureWrites(), 0);
}

// The one file the app replaces is the profile photo. When the new photo cannot be written
// (here the disk fills up half way) the older photo stays whole, no part of the new one is
// left beside it, and the failure is one line in the log.
TEST_F(PictureFiles, AFailedPhotoWriteLeavesTheOlderPhotoWhole) {
  const fs::path photo = profilePhotos() / (uid + ".jpg");
  model().updateUser(PixelBuffer::create(300, 300, false, 0xFFFF0000), *app.main->profile);
  finishWrites();
  const std::string older = readFile(photo);
  ASSERT_GT(older.size(), 64u);

  model().user_obj._userImage.clear();
  model().updateUser(quadrants(400, 400), *app.main->profile);
  platform::log::clear();
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  finishWrites();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(readFile(photo), older);
  EXPECT_EQ(std::distance(fs::directory_iterator(profilePhotos()), fs::directory_iterator()), 1);
  EXPECT_EQ(linesWith("Cannot write"), 1u);
  EXPECT_EQ(platform::log::lines().size(), 1u);
  EXPECT_FALSE(app.main->profile->preloadShown());
}

// The photo is named by the account's local id: a Facebook id that is also a local user's
// number no longer writes over that user's photo. The profile save writes no row.
TEST_F(PictureFiles, AFacebookUsersPhotoIsWrittenUnderTheirLocalIdWithoutAnUpdate) {
  Main& main = *app.main;
  main.facebookLogin_bool = true;
  main.userID = "10002000300";
  main.myProfile = {main.userID, "Face Book", "", "", ""};
  ASSERT_TRUE(model().firstLoadUser());
  const auto before = table("SELECT * FROM Profile");
  const std::string localId = main.userID;
  EXPECT_NE(localId, "10002000300");
  model().user_obj._userImage.clear();
  model().updateUser(PixelBuffer::create(40, 40, false), *app.main->profile);
  finishWrites();
  EXPECT_TRUE(decode(profilePhotos() / (localId + ".jpg")).ok());
  EXPECT_FALSE(fs::exists(profilePhotos() / "10002000300.jpg"));
  EXPECT_EQ(table("SELECT * FROM Profile"), before);
  main.facebookLogin_bool = false;
}
