// What a killed process left half-done is finished or undone at the next start, before any
// screen reads a row: each case sets up one left-over in a saved wardrobe and starts the app
// over it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/model/BackgroundCheck.h"
#include "app/model/CheckMarker.h"
#include "app/model/IntentJournal.h"
#include "app/model/StartupRecovery.h"
#include "app/model/Statements.h"
#include "app/objects/Item.h"
#include "app/popup/Notice.h"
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
using testing_support::TempDir;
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
  // A start over the wardrobe as it now is, in place. `meddle`, when given, changes the copy
  // the app starts over, and is undone before the copy comes back (its folders made
  // readable again).
  void restart(const std::function<void(const fs::path&)>& meddle = {}) {
    _first->main.reset();
    AppHarness app(640, 960);
    fs::remove_all(app.docs.path());
    fs::create_directories(app.docs.path());
    fs::copy(saved.kelmora, app.docs.path() / ".kelmora", fs::copy_options::recursive);
    if (meddle) meddle(app.docs.path() / ".kelmora");
    platform::log::clear();
    app.startUp();
    logged = platform::log::lines();
    shownNotice = app.main->notice->showing() ? app.main->notice->text() : "";
    if (meddle)
      for (const char* kind : {"items", "thumbs", "favorites"})
        for (const auto& e : fs::directory_iterator(app.docs.path() / ".kelmora" / kind))
          fs::permissions(e.path(), fs::perms::owner_all);
    fs::remove_all(saved.kelmora);
    fs::copy(app.docs.path() / ".kelmora", saved.kelmora, fs::copy_options::recursive);
  }
  // A start over a copy of the wardrobe as restart() makes one; `inspect` sees the app's
  // model once the start screen has arrived (the notice then shown is kept) and the frames
  // after it have run.
  void startOver(const std::function<void(const fs::path&)>& meddle,
                 const std::function<void(Model&)>& inspect) {
    _first->main.reset();
    AppHarness app(640, 960);
    fs::remove_all(app.docs.path());
    fs::create_directories(app.docs.path());
    fs::copy(saved.kelmora, app.docs.path() / ".kelmora", fs::copy_options::recursive);
    meddle(app.docs.path() / ".kelmora");
    platform::log::clear();
    app.startUp();
    shownNotice = app.main->notice->showing() ? app.main->notice->text() : "";
    app.advance(3000);
    logged = platform::log::lines();
    inspect(*app.main->model);
    fs::remove_all(saved.kelmora);
    fs::copy(app.docs.path() / ".kelmora", saved.kelmora, fs::copy_options::recursive);
  }
  // Every file of the wardrobe but the database's and the lock's, by path below the app's
  // folder, with its bytes.
  using Files = std::map<std::string, std::string>;
  Files files() const {
    Files out;
    for (const auto& e : fs::recursive_directory_iterator(saved.kelmora)) {
      const std::string rel = fs::relative(e.path(), saved.kelmora).string();
      if (!e.is_regular_file() || rel.starts_with("kelmora.")) continue;
      out[rel] = readFile(e.path());
    }
    return out;
  }
  size_t loggedWith(const std::string& text) const {
    return std::count_if(logged.begin(), logged.end(), [&](const std::string& l) {
      return l.starts_with("Recovery: ") && l.find(text) != std::string::npos;
    });
  }

  Saved saved;
  std::vector<std::string> logged;
  std::string shownNotice;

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

// A stray temporary of the atomic writer is removed, one log line each; the rest stays.
TEST_F(Recovery, StrayTemporariesAreRemovedWithOneLineEach) {
  struct Case {
    const char* what;
    std::function<void(const Recovery&)> leave;
  };
  const Case cases[] = {
      {"an empty temporary (killed before its bytes reached the disk)",
       [](const Recovery& t) {
         writeFile(t.item("items", t.saved.coat).string() + ".tmp-4242-0", "");
       }},
      {"a stray temporary beside a whole picture",
       [](const Recovery& t) {
         writeFile(t.item("thumbs", t.saved.hat).string() + ".tmp-99-3", "half");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const Files before = files();
    c.leave(*this);
    restart();
    EXPECT_EQ(pieces(), (std::vector<std::string>{"coat", "hat"}));
    EXPECT_EQ(loggedWith("an unfinished write"), 1u) << testing::PrintToString(logged);
    EXPECT_EQ(files(), before);
  }
}

// The folders and the database disagreeing for any reason other than a crash is no work of
// the recovery's: every row and every file is still there after each start.
TEST_F(Recovery, DisagreementsBetweenRowsAndFoldersChangeNothing) {
  struct Case {
    const char* what;
    // Makes the disagreement and starts over it (once or more), then puts things back.
    std::function<void(Recovery&)> run;
    // The pieces the database holds at the end.
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"the picture folders moved away and back, a start each time",
       [](Recovery& t) {
         TempDir away;
         for (const char* kind : {"items", "thumbs", "favorites"})
           fs::rename(t.saved.kelmora / kind, away / kind);
         t.restart();
         EXPECT_EQ(t.pieces(), (std::vector<std::string>{"coat", "hat"}));
         EXPECT_EQ(t.rows("SELECT * FROM Favorites").size(), 1u);
         for (const char* kind : {"items", "thumbs", "favorites"})
           fs::rename(away / kind, t.saved.kelmora / kind);
         t.restart();
       },
       {"coat", "hat"}},
      {"an older database, restored from before the hat and the outfit",
       [](Recovery& t) {
         t.rows("DELETE FROM Items WHERE ItemName = 'hat'");
         t.rows("DELETE FROM Favorites");
         t.restart();
       },
       {"coat"}},
      {"an empty database (made again from the template), then a second start",
       [](Recovery& t) {
         std::ofstream(t.saved.kelmora / "kelmora.db", std::ios::trunc).flush();
         t.restart();
         t.restart();
       },
       {}},
      {"a piece whose picture is missing",
       [](Recovery& t) {
         TempDir away;
         fs::rename(t.item("items", t.saved.coat), away / "coat.png");
         t.restart();
         EXPECT_EQ(t.loggedWith("are missing; the rows stay"), 1u);
         fs::rename(away / "coat.png", t.item("items", t.saved.coat));
       },
       {"coat", "hat"}},
      {"a damaged picture whose thumbnail is missing",
       [](Recovery& t) {
         const fs::path picture = t.item("items", t.saved.coat);
         const fs::path thumb = t.item("thumbs", t.saved.coat);
         const std::string bytes = readFile(picture), thumbBytes = readFile(thumb);
         writeFile(picture, "not a picture");
         fs::remove(thumb);
         t.restart();
         EXPECT_EQ(readFile(picture), "not a picture");
         writeFile(picture, bytes);
         writeFile(thumb, thumbBytes);
       },
       {"coat", "hat"}},
      {"files no row names",
       [](Recovery& t) {
         fs::copy_file(t.item("items", t.saved.coat), t.item("items", "Shirt_7.png"));
         fs::copy_file(t.item("thumbs", t.saved.coat), t.item("thumbs", "Shirt_7.png"));
         t.restart();
         EXPECT_TRUE(fs::exists(t.item("items", "Shirt_7.png")));
         EXPECT_TRUE(fs::exists(t.item("thumbs", "Shirt_7.png")));
         fs::remove(t.item("items", "Shirt_7.png"));
         fs::remove(t.item("thumbs", "Shirt_7.png"));
       },
       {"coat", "hat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const Files before = files();
    c.run(*this);
    EXPECT_EQ(pieces(), c.pieces);
    EXPECT_EQ(files(), before) << "every picture is still there, unchanged";
    EXPECT_EQ(loggedWith("removed"), 0u) << testing::PrintToString(logged);
  }
}

TEST_F(Recovery, AnOutfitOrPhotoWhoseFileIsMissingStaysNamed) {
  fs::remove(item("favorites", saved.look));
  fs::remove(saved.kelmora / "images" / "profile" / (saved.uid + ".jpg"));
  restart();
  EXPECT_EQ(rows("SELECT * FROM Favorites").size(), 1u);
  EXPECT_EQ(rows("SELECT UserImage FROM Profile")[0].at("UserImage"), saved.uid + ".jpg");
  EXPECT_EQ(pieces(), (std::vector<std::string>{"coat", "hat"}));
  EXPECT_EQ(loggedWith("2 pictures named by rows are missing"), 1u)
      << testing::PrintToString(logged);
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

namespace {

// The recovery itself over the fixture's wardrobe, in place.
struct InPlace {
  explicit InPlace(const fs::path& kelmora) : kelmora(kelmora) {
    statements.open(kelmora / "kelmora.db", 50);
  }
  int run() {
    platform::log::clear();
    StartupRecovery recovery(statements, kelmora, 80);
    const int changes = recovery.run();
    unreadable = recovery.unreadable();
    logged = platform::log::lines();
    return changes;
  }
  fs::path kelmora;
  Statements statements;
  bool unreadable = false;
  std::vector<std::string> logged;
};

}  // namespace

// A folder that cannot be read is said, once, and taken for nothing: not for missing pictures
// (their rows stay), and nothing in it is touched.
TEST_F(Recovery, AnUnreadableFolderIsSaidAndNothingIsTaken) {
  const Files before = files();
  const fs::path folder = saved.kelmora / "items" / saved.uid;
  fs::permissions(folder, fs::perms::none);
  if (::access(folder.c_str(), R_OK) == 0) {
    fs::permissions(folder, fs::perms::owner_all);
    GTEST_SKIP() << "running as a user every folder is readable to";
  }
  InPlace recovery(saved.kelmora);
  recovery.run();
  EXPECT_TRUE(recovery.unreadable);
  // The whole app over it: the notice says it.
  restart(
      [&](const fs::path& copy) { fs::permissions(copy / "items" / saved.uid, fs::perms::none); });
  EXPECT_EQ(shownNotice, Model::kPicturesUnreadable);
  EXPECT_EQ(loggedWith("removed"), 0u) << testing::PrintToString(logged);
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(pieces(), (std::vector<std::string>{"coat", "hat"}));
  EXPECT_EQ(files(), before);
}

// A picture whose stat fails for another reason than its absence (here a folder that is a
// link to itself, which even an all-powerful user cannot read through) is said, not taken
// for missing.
TEST_F(Recovery, AFailedStatIsSaidAndNothingIsTaken) {
  const Files before = files();
  TempDir aside;
  const fs::path folder = saved.kelmora / "items" / saved.uid;
  fs::rename(folder, aside / "pieces");
  fs::create_directory_symlink(folder, folder);
  InPlace recovery(saved.kelmora);
  recovery.run();
  EXPECT_TRUE(recovery.unreadable) << testing::PrintToString(recovery.logged);
  fs::remove(folder);
  fs::rename(aside / "pieces", folder);
  EXPECT_EQ(pieces(), (std::vector<std::string>{"coat", "hat"}));
  EXPECT_EQ(files(), before);
}

// A folder of the wardrobe that is a link to a place elsewhere: nothing there is removed,
// neither a stray temporary nor a file a journal record names.
TEST_F(Recovery, NothingIsRemovedThroughALinkedFolder) {
  TempDir elsewhere;
  fs::rename(saved.kelmora / "favorites", elsewhere / "favorites");
  fs::create_directory_symlink(elsewhere / "favorites", saved.kelmora / "favorites");
  const fs::path outside = elsewhere / "favorites" / saved.uid;
  writeFile(outside / "notes.txt", "mine");
  writeFile(outside / (saved.look + ".tmp-77-ab"), "half");
  writeFile(outside / "Gone.jpg", "an outfit no row names");
  IntentJournal journal(saved.kelmora);
  IntentJournal::Entry save{
      IntentJournal::Op::Save, IntentJournal::Kind::Outfit, saved.uid, "Gone.jpg", {}};
  ASSERT_TRUE(journal.write(save));
  std::map<std::string, std::string> there;
  for (const auto& e : fs::directory_iterator(outside)) there[e.path()] = readFile(e.path());

  InPlace recovery(saved.kelmora);
  recovery.run();
  std::map<std::string, std::string> after;
  for (const auto& e : fs::directory_iterator(outside)) after[e.path()] = readFile(e.path());
  EXPECT_EQ(after, there) << testing::PrintToString(recovery.logged);
  EXPECT_EQ(rows("SELECT * FROM Favorites").size(), 1u);
}

// The journal's records are what the recovery works from: each interrupted operation is
// finished or undone by what its row says, the record then goes, and nothing else changes.
TEST_F(Recovery, TheJournalsOperationsAreFinishedOrUndone) {
  using Op = IntentJournal::Op;
  using Kind = IntentJournal::Kind;
  const fs::path photo = saved.kelmora / "images" / "profile" / (saved.uid + ".jpg");
  // A save killed after its files and before its row: a piece's picture and thumbnail.
  fs::copy_file(item("items", saved.coat), item("items", "Shirt_7.png"));
  fs::copy_file(item("thumbs", saved.coat), item("thumbs", "Shirt_7.png"));
  // An outfit killed the same way, and a file beside it no record names.
  fs::copy_file(item("favorites", saved.look), item("favorites", "Monday_2.jpg"));
  fs::copy_file(item("favorites", saved.look), item("favorites", "Mine.jpg"));
  // A deletion of the hat killed after its row, and one of the outfit killed before it.
  rows("DELETE FROM Items WHERE ItemName = 'hat'");
  const struct {
    Op op;
    Kind kind;
    std::string file;
  } records[] = {
      {Op::Save, Kind::Piece, "Shirt_7.png"}, {Op::Save, Kind::Outfit, "Monday_2.jpg"},
      {Op::Save, Kind::Piece, saved.coat},    {Op::Save, Kind::Photo, saved.uid + ".jpg"},
      {Op::Delete, Kind::Piece, saved.hat},   {Op::Delete, Kind::Outfit, saved.look},
      {Op::Save, Kind::Photo, "other.jpg"},
  };
  writeFile(saved.kelmora / "images" / "profile" / "other.jpg", "a photo no row names");
  IntentJournal journal(saved.kelmora);
  for (const auto& r : records) {
    IntentJournal::Entry e{r.op, r.kind, saved.uid, r.file, {}};
    ASSERT_TRUE(journal.write(e));
  }
  writeFile(journal.folder() / "odd.intent", "no record");

  InPlace recovery(saved.kelmora);
  recovery.run();
  SCOPED_TRACE(testing::PrintToString(recovery.logged));
  // Undone: the uncommitted saves.
  EXPECT_FALSE(fs::exists(item("items", "Shirt_7.png")));
  EXPECT_FALSE(fs::exists(item("thumbs", "Shirt_7.png")));
  EXPECT_FALSE(fs::exists(item("favorites", "Monday_2.jpg")));
  EXPECT_FALSE(fs::exists(saved.kelmora / "images" / "profile" / "other.jpg"));
  // Finished: the hat's deletion.
  EXPECT_FALSE(fs::exists(item("items", saved.hat)));
  EXPECT_FALSE(fs::exists(item("thumbs", saved.hat)));
  // Kept: the committed saves, the outfit whose deletion never reached its row, the file no
  // record names.
  EXPECT_TRUE(platform::decodeImageFile(item("items", saved.coat)).ok());
  EXPECT_TRUE(platform::decodeImageFile(item("thumbs", saved.coat)).ok());
  EXPECT_TRUE(platform::decodeImageFile(item("favorites", saved.look)).ok());
  EXPECT_TRUE(platform::decodeImageFile(photo).ok());
  EXPECT_TRUE(fs::exists(item("favorites", "Mine.jpg")));
  EXPECT_EQ(pieces(), (std::vector<std::string>{"coat"}));
  EXPECT_EQ(rows("SELECT * FROM Favorites").size(), 1u);
  // Every record is settled; what is no record stays.
  EXPECT_EQ(names(journal.folder()), (std::vector<std::string>{"odd.intent"}));
  // A second start finds nothing to do.
  EXPECT_EQ(recovery.run(), 0);
}

namespace {

// A piece's original photo is one of its files: an uncommitted save's and a finished
// deletion's go with the picture and thumbnail, a committed piece's stays, and a stray
// temporary beside it is swept.
TEST_F(Recovery, APiecesOriginalGoesAndStaysWithItsPicture) {
  using Op = IntentJournal::Op;
  using Kind = IntentJournal::Kind;
  fs::create_directories(saved.kelmora / "originals" / saved.uid);
  for (const char* kind : {"items", "thumbs", "originals"})
    fs::copy_file(item("items", saved.coat), item(kind, "Shirt_7.png"),
                  fs::copy_options::overwrite_existing);
  fs::copy_file(item("items", saved.coat), item("originals", saved.coat),
                fs::copy_options::overwrite_existing);
  fs::copy_file(item("items", saved.hat), item("originals", saved.hat),
                fs::copy_options::overwrite_existing);
  writeFile(item("originals", saved.coat).string() + ".tmp-4242-0", "half");
  rows("DELETE FROM Items WHERE ItemName = 'hat'");
  IntentJournal journal(saved.kelmora);
  for (const auto& [op, file] :
       {std::pair{Op::Save, std::string("Shirt_7.png")}, std::pair{Op::Delete, saved.hat}}) {
    IntentJournal::Entry e{op, Kind::Piece, saved.uid, file, {}};
    ASSERT_TRUE(journal.write(e));
  }

  InPlace recovery(saved.kelmora);
  recovery.run();
  SCOPED_TRACE(testing::PrintToString(recovery.logged));
  for (const char* kind : {"items", "thumbs", "originals"}) {
    EXPECT_FALSE(fs::exists(item(kind, "Shirt_7.png"))) << kind;
    EXPECT_FALSE(fs::exists(item(kind, saved.hat))) << kind;
  }
  EXPECT_TRUE(platform::decodeImageFile(item("originals", saved.coat)).ok());
  EXPECT_EQ(names(saved.kelmora / "originals" / saved.uid), (std::vector<std::string>{saved.coat}));
}

}  // namespace

// An outfit's recipe files go with its picture: an uncommitted save loses its recipe folder
// (a temporary of a write it was killed in too), a deletion whose row went loses the deleted
// outfit's, and a committed save keeps its own.
TEST_F(Recovery, AnOutfitsRecipeFolderGoesWithItsPicture) {
  using Op = IntentJournal::Op;
  const fs::path recipes = saved.kelmora / "recipes" / saved.uid;
  const std::string lookFolder = fs::path(saved.look).stem().string();
  struct Case {
    Op op;
    std::string picture;
    std::string folder;
    bool kept;
  };
  const Case cases[] = {
      {Op::Save, "Monday_2.jpg", "Monday_2", false},
      {Op::Delete, "Friday_3.jpg", "Friday_3", false},
      {Op::Save, saved.look, lookFolder, true},
  };
  IntentJournal journal(saved.kelmora);
  for (const Case& c : cases) {
    if (c.picture != saved.look)
      fs::copy_file(item("favorites", saved.look), item("favorites", c.picture));
    fs::create_directories(recipes / c.folder);
    writeFile(recipes / c.folder / "photo.jpg", "a photo");
    writeFile(recipes / c.folder / "layer-0.png", "a layer");
    if (!c.kept) writeFile(recipes / c.folder / "layer-1.png.tmp-9-ab", "half a layer");
    ASSERT_TRUE(fs::is_regular_file(recipes / c.folder / "layer-0.png"));
    IntentJournal::Entry e{c.op, IntentJournal::Kind::Outfit, saved.uid, c.picture, {}};
    ASSERT_TRUE(journal.write(e));
  }
  // A folder no record names stays.
  fs::create_directories(recipes / "Mine");
  writeFile(recipes / "Mine" / "photo.jpg", "mine");

  InPlace recovery(saved.kelmora);
  recovery.run();
  SCOPED_TRACE(testing::PrintToString(recovery.logged));
  ASSERT_TRUE(fs::is_directory(recipes));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(fs::exists(recipes / c.folder), c.kept);
    EXPECT_EQ(fs::exists(item("favorites", c.picture)), c.kept);
    if (c.kept) {
      EXPECT_TRUE(fs::exists(recipes / c.folder / "layer-0.png"));
    }
  }
  EXPECT_TRUE(fs::exists(recipes / "Mine" / "photo.jpg"));
  EXPECT_TRUE(names(journal.folder()).empty());
  EXPECT_EQ(recovery.run(), 0);
}

namespace {

// The files of the fixture's wardrobe that rows name: two pieces' pictures and thumbnails,
// the outfit's picture and the profile photo.
constexpr int kRowFiles = 6;

// Marks the wardrobe `kelmora` as a finished check leaves it: the mark names the database
// as it now is.
void markChecked(const fs::path& kelmora) {
  CheckMarker marker(kelmora, kelmora / "kelmora.db");
  const auto state = marker.databaseState();
  ASSERT_TRUE(state);
  ASSERT_TRUE(marker.write(*state));
}

}  // namespace

// Every reason for the full check, each through a start of the whole app over a wardrobe the
// mark names as checked: the reason is found and every row's file is looked at; with none,
// the start looks at no row's file.
TEST_F(Recovery, TheFullCheckRunsExactlyWhenSomethingSaysSo) {
  using Why = StartupRecovery::FullCheck;
  struct Case {
    const char* what;
    std::function<void(const Recovery&, const fs::path&)> meddle;
    Why why;
  };
  const Case cases[] = {
      {"nothing happened since the check", [](const Recovery&, const fs::path&) {}, Why::None},
      {"no mark (a first start, an older app's wardrobe)",
       [](const Recovery&, const fs::path& k) { fs::remove(k / CheckMarker::kFileName); },
       Why::NoMark},
      {"a damaged mark",
       [](const Recovery&, const fs::path& k) { writeFile(k / CheckMarker::kFileName, "x\n"); },
       Why::NoMark},
      {"an outfit renamed by another program",
       [](const Recovery&, const fs::path& k) {
         ASSERT_TRUE(Database(k / "kelmora.db").run("UPDATE Favorites SET FavName = 'Mon'").ok());
       },
       Why::DatabaseChanged},
      {"a piece renamed by another program",
       [](const Recovery&, const fs::path& k) {
         ASSERT_TRUE(Database(k / "kelmora.db").run("UPDATE Items SET ItemName = 'cap'").ok());
       },
       Why::DatabaseChanged},
      {"the database put back from a copy of itself",
       [](const Recovery&, const fs::path& k) {
         fs::copy_file(k / "kelmora.db", k / "copy.db");
         fs::rename(k / "copy.db", k / "kelmora.db");
       },
       Why::DatabaseChanged},
      {"a write-ahead log beside the database",
       [](const Recovery&, const fs::path& k) { writeFile(k / "kelmora.db-wal", ""); },
       Why::DatabaseUnknown},
      {"a save in flight",
       [](const Recovery& t, const fs::path& k) {
         IntentJournal::Entry e{
             IntentJournal::Op::Save, IntentJournal::Kind::Piece, t.saved.uid, "Shirt_7.png", {}};
         ASSERT_TRUE(IntentJournal(k).write(e));
       },
       Why::JournalRecord},
      {"a record that cannot be read",
       [](const Recovery&, const fs::path& k) {
         writeFile(IntentJournal(k).folder() / "1-00.intent", "kelmora-intent 1\nsave\n");
       },
       Why::JournalUnclear},
      {"a record's write cut short",
       [](const Recovery&, const fs::path& k) {
         writeFile(IntentJournal(k).folder() / "1-00.intent.tmp-5-ab", "kelmora-in");
       },
       Why::JournalUnclear},
      {"a journal that cannot be read (a file in the folder's place)",
       [](const Recovery&, const fs::path& k) {
         fs::remove_all(k / "journal");
         writeFile(k / "journal", "not a folder");
       },
       Why::JournalUnreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Why why = Why::NoMark;
    int looked = -1;
    bool background = false;
    startOver(
        [&](const fs::path& k) {
          markChecked(k);
          c.meddle(*this, k);
        },
        [&](Model& model) {
          why = model.startFullCheck();
          looked = model.startFilesLooked();
          background = model.backgroundCheck() != nullptr;
        });
    EXPECT_EQ(why, c.why) << StartupRecovery::describe(why);
    EXPECT_EQ(looked, c.why == Why::None ? 0 : kRowFiles);
    EXPECT_EQ(background, c.why == Why::None) << "the look spread over frames instead";
  }
}

// The mark through a series of starts in place: a full check marks the wardrobe, the app's
// own writes move the mark on, anyone else's write sends the next start back to the full
// check, and a check that finds a folder it cannot read leaves no mark.
TEST_F(Recovery, TheMarkFollowsTheAppsWritesAndNoOneElses) {
  using Why = StartupRecovery::FullCheck;
  InPlace place(saved.kelmora);
  CheckMarker marker(saved.kelmora, saved.kelmora / "kelmora.db");
  auto start = [&](Why expected, int looked) {
    StartupRecovery recovery(place.statements, saved.kelmora, 80, &marker);
    recovery.run();
    EXPECT_EQ(recovery.fullCheck(), expected) << StartupRecovery::describe(recovery.fullCheck());
    EXPECT_EQ(recovery.filesLooked(), looked);
  };
  fs::remove(marker.file());
  start(Why::NoMark, kRowFiles);
  start(Why::None, 0);
  // A mark's own write cut short leaves its temporary, which goes; the mark stands.
  const fs::path markTemp = marker.file().string() + ".tmp-77-0123456789abcdef";
  writeFile(markTemp, "kelmora-ch");
  writeFile(saved.kelmora / "notes.tmp-77-0123456789abcdef", "not the mark's");
  start(Why::None, 0);
  EXPECT_FALSE(fs::exists(markTemp));
  EXPECT_TRUE(fs::exists(saved.kelmora / "notes.tmp-77-0123456789abcdef"));
  place.statements.followWrites(&marker);
  ASSERT_TRUE(place.statements.write("rename", "UPDATE Items SET ItemName = 'cap' WHERE 1", {}));
  ASSERT_TRUE(place.statements.write("nothing", "UPDATE Items SET ItemName = 'cap' WHERE 0", {}));
  start(Why::None, 0);
  ASSERT_TRUE(Database(saved.kelmora / "kelmora.db").run("DELETE FROM Favorites").ok());
  start(Why::DatabaseChanged, 2 * 2 + 1);
  // A write of the app after someone else's leaves no mark behind it either.
  ASSERT_TRUE(Database(saved.kelmora / "kelmora.db").run("UPDATE Items SET CatId = 2").ok());
  ASSERT_TRUE(place.statements.write("rename", "UPDATE Items SET ItemName = 'hat' WHERE 1", {}));
  EXPECT_FALSE(marker.read());
  start(Why::NoMark, 2 * 2 + 1);
  start(Why::None, 0);
  // A folder the check cannot read through: the check is not finished, so no mark.
  TempDir aside;
  const fs::path folder = saved.kelmora / "items" / saved.uid;
  fs::rename(folder, aside / "pieces");
  fs::create_directory_symlink(folder, folder);
  ASSERT_TRUE(Database(saved.kelmora / "kelmora.db").run("UPDATE Items SET CatId = 3").ok());
  start(Why::DatabaseChanged, 2 * 2 + 1);
  EXPECT_FALSE(marker.read());
  start(Why::NoMark, 2 * 2 + 1);
  fs::remove(folder);
  fs::rename(aside / "pieces", folder);
  start(Why::NoMark, 2 * 2 + 1);
  start(Why::None, 0);
}

// After a start that needed no full check, the rows' files are looked at over the next
// frames, a few rows a frame: a thumbnail removed meanwhile (by another program) is made
// again, and every file is looked at once.
TEST_F(Recovery, TheLookOverFramesMakesAMissingThumbnailAgain) {
  // Rows enough for the look to take several frames (their files are missing: they stay).
  for (int i = 0; i < 400; ++i)
    rows("INSERT INTO Items (ItemName, Image, CatId, UserId) VALUES ('p', 'p" + std::to_string(i) +
         ".png', 1, " + saved.uid + ")");
  const fs::path thumb = item("thumbs", saved.hat);
  int looked = 0, slices = 0;
  bool ended = false;
  startOver(
      [&](const fs::path& k) {
        markChecked(k);
        fs::remove(k / "thumbs" / saved.uid / saved.hat);
      },
      [&](Model& model) {
        ASSERT_EQ(model.startFullCheck(), StartupRecovery::FullCheck::None);
        ASSERT_TRUE(model.backgroundCheck());
        ended = !model.backgroundCheck()->running();
        looked = model.backgroundCheck()->filesLooked();
        slices = model.backgroundCheck()->slices();
      });
  EXPECT_TRUE(ended);
  EXPECT_EQ(looked, kRowFiles + 400 * 2);
  EXPECT_GT(slices, 2) << "spread over frames";
  EXPECT_TRUE(platform::decodeImageFile(thumb).ok()) << "the thumbnail is back";
  EXPECT_EQ(loggedWith("made the thumbnail"), 1u) << testing::PrintToString(logged);
  EXPECT_EQ(loggedWith("400 pictures named by rows are missing"), 1u);
  EXPECT_TRUE(fs::is_empty(saved.kelmora / "journal")) << "the remake's record is gone";
}

// A start that needs no full check still opens every user's picture folder: one it cannot
// read through is said at once, before any row's file is looked at, and nothing is taken.
TEST_F(Recovery, AFolderThatCannotBeReadIsSaidWithoutTheFullCheck) {
  const Files before = files();
  TempDir aside;
  fs::path folder;
  startOver(
      [&](const fs::path& k) {
        markChecked(k);
        folder = k / "items" / saved.uid;
        fs::rename(folder, aside / "pieces");
        fs::create_directory_symlink(folder, folder);
      },
      [&](Model& model) {
        EXPECT_EQ(model.startFullCheck(), StartupRecovery::FullCheck::None);
        EXPECT_EQ(model.startFilesLooked(), 0);
        fs::remove(folder);
        fs::rename(aside / "pieces", folder);
      });
  EXPECT_EQ(shownNotice, Model::kPicturesUnreadable);
  EXPECT_EQ(loggedWith("removed"), 0u) << testing::PrintToString(logged);
  EXPECT_EQ(pieces(), (std::vector<std::string>{"coat", "hat"}));
  EXPECT_EQ(files(), before);
}
