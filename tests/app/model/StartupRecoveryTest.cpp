// What a killed process left half-done is finished or undone at the next start, before any
// screen reads a row: each case sets up one left-over in a saved wardrobe and starts the app
// over it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/objects/Item.h"
#include "app/screens/AddNewItem.h"
#include "app/screens/Profile.h"
#include "app/screens/Tryon.h"
#include "platform/Log.h"
#include "platform/display/PixelBuffer.h"
#include "platform/io/Database.h"
#include "platform/io/ImageDecode.h"
#include "platform/time/FrameClock.h"
#include "tests/support/AppHarness.h"

using namespace kelmora;
using platform::db::Database;
using testing_support::AppHarness;
using testing_support::readFile;
using testing_support::writeFile;
namespace fs = std::filesystem;

namespace {

struct Saved {
  fs::path kelmora;
  std::string uid, coat, hat, look;
};

// A wardrobe as the app saves it: user "ann" with two pieces ("coat", "hat"), an outfit and
// a profile photo.
class Recovery : public testing::Test {
 public:
  void SetUp() override {
    platform::log::setEcho(false);
    _first = std::make_unique<AppHarness>(640, 960);
    _first->startUp();
    Model& model = *_first->main->model;
    model.registerUser("ann", "pw");
    _first->advance(1500);
    saved.uid = _first->main->userID;
    for (const char* name : {"coat", "hat"}) {
      Item item;
      item.setName(name);
      item.setCatId(model.activCatId);
      item.setTypeId("1");
      item.setOccasionId("1");
      item.setSeasonId("1");
      model.saveItem(item, picture(300, 200), *_first->main->addNewItem);
      finishWrites(*_first);
      (std::string(name) == "coat" ? saved.coat : saved.hat) = item.image();
    }
    FavoriteRecord look;
    look.name = "Sunday";
    model.saveFavorite(look, picture(200, 300), *_first->main->tryon);
    finishWrites(*_first);
    saved.look = look.image;
    model.updateUser(picture(120, 120), *_first->main->profile);
    finishWrites(*_first);
    saved.kelmora = _first->docs.path() / ".kelmora";
    ASSERT_EQ(rows("SELECT * FROM Items").size(), 2u);
    ASSERT_EQ(rows("SELECT * FROM Favorites").size(), 1u);
    ASSERT_EQ(rows("SELECT UserImage FROM Profile")[0].at("UserImage"), saved.uid + ".jpg");
  }
  void TearDown() override { platform::log::setEcho(true); }

  static platform::PixelBufferPtr picture(int w, int h) {
    auto b = platform::PixelBuffer::create(w, h);
    b->fillRect({0, 0, w / 2, h}, 0xFF2040A0);
    return b;
  }
  static void finishWrites(AppHarness& app) {
    for (int i = 0; i < 2000 && app.main->model->pictureWrites() > 0; ++i)
      app.advance(platform::FrameClock::kFrameMs);
    ASSERT_EQ(app.main->model->pictureWrites(), 0);
  }
  platform::db::Rows rows(const std::string& sql) const {
    auto r = Database(saved.kelmora / "kelmora.db").run(sql);
    EXPECT_TRUE(r.ok()) << r.error;
    return r.rows;
  }
  fs::path item(const std::string& kind, const std::string& file) const {
    return saved.kelmora / kind / saved.uid / file;
  }
  std::vector<std::string> pieces() const {
    std::vector<std::string> out;
    for (const auto& r : rows("SELECT ItemName FROM Items ORDER BY ItemId"))
      out.push_back(r.at("ItemName"));
    return out;
  }
  // The files of a folder, by name.
  static std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  // A start over the wardrobe as it now is, in place.
  void restart() {
    _first->main.reset();
    AppHarness app(640, 960);
    fs::remove_all(app.docs.path());
    fs::create_directories(app.docs.path());
    fs::copy(saved.kelmora, app.docs.path() / ".kelmora", fs::copy_options::recursive);
    platform::log::clear();
    app.startUp();
    logged = platform::log::lines();
    fs::remove_all(saved.kelmora);
    fs::copy(app.docs.path() / ".kelmora", saved.kelmora, fs::copy_options::recursive);
  }
  size_t loggedWith(const std::string& text) const {
    return std::count_if(logged.begin(), logged.end(), [&](const std::string& l) {
      return l.starts_with("Recovery: ") && l.find(text) != std::string::npos;
    });
  }

  Saved saved;
  std::vector<std::string> logged;

 private:
  std::unique_ptr<AppHarness> _first;
};

// Killed after the picture's write and before its rename, with the row committed (as an
// older app committed it first): the whole temporary becomes the picture.
TEST_F(Recovery, AWholeTemporaryPictureAwaitedByARowIsRenamedIntoPlace) {
  const fs::path picture = item("items", saved.coat);
  const std::string bytes = readFile(picture);
  fs::rename(picture, picture.string() + ".tmp-4242-0");
  restart();
  EXPECT_EQ(readFile(picture), bytes);
  EXPECT_EQ(pieces(), (std::vector<std::string>{"coat", "hat"}));
  EXPECT_EQ(names(picture.parent_path()), (std::vector<std::string>{saved.coat, saved.hat}));
  EXPECT_EQ(loggedWith("finished "), 1u);
  EXPECT_EQ(loggedWith(saved.coat), 1u);
}

// Killed between the picture and its thumbnail: the thumbnail is made again from the picture.
TEST_F(Recovery, AMissingThumbnailIsMadeAgainFromItsPicture) {
  const fs::path thumb = item("thumbs", saved.hat);
  const platform::DecodedImage before = platform::decodeImageFile(thumb);
  ASSERT_TRUE(before.ok());
  fs::remove(thumb);
  restart();
  const platform::DecodedImage after = platform::decodeImageFile(thumb);
  ASSERT_TRUE(after.ok()) << "the thumbnail is back";
  EXPECT_EQ(after.pixels->width(), before.pixels->width());
  EXPECT_EQ(after.pixels->height(), before.pixels->height());
  EXPECT_EQ(pieces(), (std::vector<std::string>{"coat", "hat"}));
  EXPECT_EQ(loggedWith("made the thumbnail"), 1u);
}

// What cannot be finished is undone, one log line each; the rest of the wardrobe stays.
TEST_F(Recovery, WhatCannotBeFinishedIsRemovedWithOneLineEach) {
  struct Case {
    const char* what;
    std::function<void(const Recovery&)> leave;
    std::vector<std::string> pieces;
    const char* line;
    size_t lines;  // one for each file or row
  };
  const Case cases[] = {
      {"a piece whose picture is missing",
       [](const Recovery& t) { fs::remove(t.item("items", t.saved.coat)); },
       {"hat"},
       "removed the piece",
       1},
      {"a piece whose picture is damaged and whose thumbnail is missing",
       [](const Recovery& t) {
         writeFile(t.item("items", t.saved.coat), "not a picture");
         fs::remove(t.item("thumbs", t.saved.coat));
       },
       {"hat"},
       "removed the piece",
       1},
      {"an empty temporary (killed before its bytes reached the disk)",
       [](const Recovery& t) {
         const fs::path p = t.item("items", t.saved.coat);
         fs::remove(p);
         writeFile(p.string() + ".tmp-4242-0", "");
       },
       {"hat"},
       "an unfinished write",
       1},
      {"a stray temporary beside a whole picture",
       [](const Recovery& t) {
         writeFile(t.item("thumbs", t.saved.hat).string() + ".tmp-99-3", "half");
       },
       {"coat", "hat"},
       "an unfinished write",
       1},
      {"files no row names (killed before the commit)",
       [](const Recovery& t) {
         fs::copy_file(t.item("items", t.saved.coat), t.item("items", "Shirt_7.png"));
         fs::copy_file(t.item("thumbs", t.saved.coat), t.item("thumbs", "Shirt_7.png"));
       },
       {"coat", "hat"},
       "no row names it",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.leave(*this);
    restart();
    EXPECT_EQ(pieces(), c.pieces);
    EXPECT_EQ(loggedWith(c.line), c.lines) << testing::PrintToString(logged);
    // Whatever is left is whole: every row's files decode and no other file is there.
    std::vector<std::string> images;
    for (const auto& r : rows("SELECT Image FROM Items")) images.push_back(r.at("Image"));
    std::sort(images.begin(), images.end());
    for (const char* kind : {"items", "thumbs"}) {
      EXPECT_EQ(names(saved.kelmora / kind / saved.uid), images) << kind;
      for (const std::string& f : images)
        EXPECT_TRUE(platform::decodeImageFile(item(kind, f)).ok()) << f;
    }
  }
}

TEST_F(Recovery, AnOutfitOrPhotoWhoseFileIsMissingIsNoLongerNamed) {
  fs::remove(item("favorites", saved.look));
  fs::remove(saved.kelmora / "images" / "profile" / (saved.uid + ".jpg"));
  restart();
  EXPECT_TRUE(rows("SELECT * FROM Favorites").empty());
  EXPECT_EQ(rows("SELECT UserImage FROM Profile")[0].at("UserImage"), "");
  EXPECT_EQ(pieces(), (std::vector<std::string>{"coat", "hat"}));
  EXPECT_EQ(loggedWith("removed the outfit"), 1u);
  EXPECT_EQ(loggedWith("has no photo"), 1u);
}

// A wardrobe with nothing left over is left exactly as it was, and nothing is logged.
TEST_F(Recovery, AWholeWardrobeIsLeftAlone) {
  const std::string coat = readFile(item("items", saved.coat));
  restart();
  EXPECT_EQ(loggedWith(""), 0u) << testing::PrintToString(logged);
  EXPECT_EQ(readFile(item("items", saved.coat)), coat);
  EXPECT_EQ(pieces(), (std::vector<std::string>{"coat", "hat"}));
  EXPECT_EQ(rows("SELECT * FROM Favorites").size(), 1u);
}

}  // namespace
