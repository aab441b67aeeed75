// Saves that cannot be made (a full disk, a folder that cannot be written, a lock another
// program holds on the database) leave nothing half-made and say so on screen; the form keeps
// what was typed. A picture that cannot be read and a database that cannot be opened say so
// too.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/objects/Item.h"
#include "app/objects/ProgressOverlay.h"
#include "app/popup/LoginPopup.h"
#include "app/popup/NewItem.h"
#include "app/popup/Notice.h"
#include "app/popup/SaveFavPopup.h"
#include "app/screens/AddNewItem.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "app/screens/Profile.h"
#include "app/screens/Tryon.h"
#include "platform/Log.h"
#include "platform/display/PixelBuffer.h"
#include "platform/io/Database.h"
#include "platform/io/FileWrite.h"
#include "platform/io/ImageDecode.h"
#include "platform/text/TextField.h"
#include "platform/time/FrameClock.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Lookup.h"
#include "tests/support/SavePicture.h"

using namespace kelmora;
using platform::PixelBuffer;
using platform::PixelBufferPtr;
using platform::db::Connection;
using platform::db::Database;
using platform::db::Statement;
using testing_support::AppHarness;
using testing_support::readFile;
using testing_support::savePicture;
using testing_support::writeFile;
namespace fs = std::filesystem;

namespace {

// Counts regular files at every depth. A folder that is missing or cannot be opened gives 0
// through the error code instead of an exception, so a count of 0 alone does not prove that the
// folder exists.
size_t filesUnder(const fs::path& folder) {
  size_t n = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) ++n;
  return n;
}

// One way a save cannot be made, set up and taken away again.
struct Fault {
  // Shown as the trace of a failing round, and also compared by text: the profile and delete tests
  // look for "locked database", so renaming an entry means changing them too.
  const char* what;
  // Both functions may capture the fixture's `this`, so a Fault must not outlive the test that
  // asked for it. An ASSERT inside them ends only the function itself, not the test.
  std::function<void()> set;
  std::function<void()> clear;
  // The exact notice text expected while the fault is in force.
  const char* told;
};

// Gives each test a started app with one registered user and that user's picture folders in place.
// The tests set a fault, save, let the picture writes finish and read the notice; then they clear
// the fault and look at the database and folders for what was left behind.
class SaveFailures : public testing::Test {
 protected:
  void SetUp() override {
    platform::log::setEcho(false);
    app.startUp();
    model().registerUser("ann", "pw");
    uid = app.main->userID;
    // With an empty id the paths below would mean the shared parent folders instead of the user's
    // own, so the test stops here.
    ASSERT_FALSE(uid.empty());
    app.advance(1500);
    // Made before any save because the read-only fault changes the mode of these very folders, and
    // fs::permissions throws on a path that does not exist.
    for (const char* kind : {"items", "thumbs", "favorites"})
      fs::create_directories(kelmora() / kind / uid);
    fs::create_directories(kelmora() / "images" / "profile");
    platform::log::clear();
  }
  void TearDown() override {
    // Repeated here for a test that ends between a fault's set and its clear, as a thrown
    // exception would make it.
    platform::setWriteFault(nullptr);
    platform::log::setEcho(true);
  }

  Model& model() { return *app.main->model; }
  Notice& notice() { return *app.main->notice; }
  fs::path kelmora() const { return app.docs.path() / ".kelmora"; }
  fs::path workingDb() const { return kelmora() / "kelmora.db"; }
  // Reads through a connection of its own, so it counts what reached the database file and not
  // what the model holds in memory. The EXPECT keeps a failed query from passing as an empty
  // table. The table name is pasted into the SQL, so pass plain fixed names.
  size_t rows(const std::string& table) const {
    auto r = Database(workingDb()).run("SELECT * FROM " + table);
    EXPECT_TRUE(r.ok()) << r.error;
    return r.rows.size();
  }
  // Gives "?" when the query fails or there is no profile row, which keeps those cases apart from
  // the empty string of a row that names no photo.
  std::string photoRow() const {
    auto r = Database(workingDb()).run("SELECT UserImage FROM Profile");
    return r.ok() && !r.rows.empty() ? r.rows[0].at("UserImage") : "?";
  }
  // Steps the app one frame at a time until the model reports no picture write pending. The limit
  // of 2000 frames turns a write that never ends into a failure instead of a hang. The ASSERT
  // leaves only this helper, so the calling test carries on after it.
  void finishWrites() {
    for (int i = 0; i < 2000 && model().pictureWrites() > 0; ++i)
      app.advance(platform::FrameClock::kFrameMs);
    ASSERT_EQ(model().pictureWrites(), 0);
  }

  // The folders the app writes into cannot be written: by their mode, and where the tests
  // run with the rights to ignore modes, by the file system's own answer through the seam.
  Fault readOnlyFolders() {
    return {"read-only folder",
            [this] {
              // Taking the write bit from a folder stops new files from being created in it, while
              // what is already there can still be read.
              for (const char* kind : {"items", "thumbs", "favorites"})
                fs::permissions(kelmora() / kind / uid, fs::perms::owner_write,
                                fs::perm_options::remove);
              fs::permissions(kelmora() / "images" / "profile", fs::perms::owner_write,
                              fs::perm_options::remove);
              // Root may write whatever the mode says, so the mode change alone would let the save
              // succeed. Here the open step answers EACCES, and the other steps pass with 0.
              if (::geteuid() == 0)
                platform::setWriteFault([](platform::WriteStep step, const fs::path&) {
                  return step == platform::WriteStep::Open ? EACCES : 0;
                });
            },
            [this] {
              platform::setWriteFault(nullptr);
              for (const char* kind : {"items", "thumbs", "favorites"})
                fs::permissions(kelmora() / kind / uid, fs::perms::owner_write,
                                fs::perm_options::add);
              fs::permissions(kelmora() / "images" / "profile", fs::perms::owner_write,
                              fs::perm_options::add);
            },
            Model::kFolderReadOnly};
  }

  // Builds a new list on each call, but the entries share the fixture's saved limit, handler and
  // lock, so clear one fault before setting the next. The locked database must stay last: the
  // delete test takes it with back().
  std::vector<Fault> faults() {
    return {
        // The kernel's own refusal: files may not grow past 64 bytes.
        {"full disk (file size limit)",
         [this] {
           ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &_savedLimit), 0);
           // Growing a file past the limit raises SIGXFSZ, which ends the process by default. With
           // the signal ignored, the write fails with an error the app can report.
           _savedHandler = std::signal(SIGXFSZ, SIG_IGN);
           struct rlimit small = _savedLimit;
           // Only the soft limit goes down. The hard limit stays as it was, so clear can raise the
           // soft one again without special rights. The limit holds for the whole process,
           // database files included.
           small.rlim_cur = 64;
           ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
         },
         [this] {
           // The limit goes back before the handler does; in the other order a write in between
           // could still raise the signal and end the test run.
           setrlimit(RLIMIT_FSIZE, &_savedLimit);
           std::signal(SIGXFSZ, _savedHandler);
         },
         Model::kDiskFull},
        {"full disk (no space)",
         [] {
           // Refuses at the write step and lets the open pass, so the failure comes later than in
           // the read-only case, where nothing can be opened at all.
           platform::setWriteFault([](platform::WriteStep step, const fs::path&) {
             return step == platform::WriteStep::Write ? ENOSPC : 0;
           });
         },
         [] { platform::setWriteFault(nullptr); }, Model::kDiskFull},
        readOnlyFolders(),
        // Another program writes to the database: reads go on, the insert waits and fails.
        {"locked database",
         [this] {
           // A second connection stands in for the other program. BEGIN IMMEDIATE takes the write
           // lock at once, without having to change any data.
           _holder = std::make_unique<Connection>(workingDb());
           _lock = std::make_unique<Statement>(*_holder, "BEGIN IMMEDIATE");
           ASSERT_EQ(_lock->step(), Statement::Step::Done);
         },
         [this] {
           // The statement goes before the connection it was made on. Closing the connection then
           // rolls back the open transaction, which releases the lock.
           _lock.reset();
           _holder.reset();
         },
         Model::kDatabaseBusy},
    };
  }

  AppHarness app;
  // The id that registering left in the app; it names the user's folder under items, thumbs and
  // favorites.
  std::string uid;

 private:
  // Filled in by the file size fault's set and read back by its clear, so clear must not run
  // without set.
  struct rlimit _savedLimit {};
  void (*_savedHandler)(int) = SIG_DFL;
  std::unique_ptr<Connection> _holder;
  // Declared after _holder so that it is destroyed first, the same order the fault's clear
  // follows.
  std::unique_ptr<Statement> _lock;
};

// Each round fails once and then saves the same item again without the fault, which shows that the
// failed try left nothing in the item or the model that blocks a second one.
TEST_F(SaveFailures, APieceThatCannotBeSavedLeavesNothingSaysSoAndKeepsTheForm) {
  AddNewItem& form = *app.main->addNewItem;
  for (const Fault& f : faults()) {
    SCOPED_TRACE(f.what);
    Item item;
    item.setName("coat");
    item.setCatId(model().activCatId);
    item.setTypeId("1");
    item.setOccasionId("1");
    item.setSeasonId("1");
    f.set();
    model().saveItem(item, savePicture(300, 200), *app.main->addNewItem);
    finishWrites();
    EXPECT_TRUE(notice().showing());
    EXPECT_EQ(notice().text(), f.told);
    f.clear();
    EXPECT_EQ(rows("Items"), 0u);
    EXPECT_EQ(filesUnder(kelmora() / "items"), 0u) << "no picture, no temporary";
    EXPECT_EQ(filesUnder(kelmora() / "thumbs"), 0u);
    EXPECT_FALSE(app.main->mainMenu->itemsScreen->preloader->visible());
    EXPECT_TRUE(form.formKept());
    // The notice's times are in seconds and the clock runs in milliseconds, hence the factors of
    // 1000; the last 100 ms are slack past the end of the fade.
    app.advance(Notice::kShowSeconds * 1000 + Notice::kFadeSeconds * 1000 + 100);
    EXPECT_FALSE(notice().showing()) << "the notice fades";
    // Tried again once the fault is gone, the piece is saved whole.
    model().saveItem(item, savePicture(300, 200), *app.main->addNewItem);
    finishWrites();
    EXPECT_EQ(rows("Items"), 1u);
    // The test never sets the image name: it is read from the item after the save, and the picture
    // and its thumbnail share it.
    EXPECT_TRUE(platform::decodeImageFile(kelmora() / "items" / uid / item.image()).ok());
    EXPECT_TRUE(platform::decodeImageFile(kelmora() / "thumbs" / uid / item.image()).ok());
    // Takes the good save away again, row and both files, because the next round expects to count
    // from zero.
    ASSERT_TRUE(Database(workingDb()).run("DELETE FROM Items").ok());
    fs::remove(kelmora() / "items" / uid / item.image());
    fs::remove(kelmora() / "thumbs" / uid / item.image());
  }
}

TEST_F(SaveFailures, AnOutfitThatCannotBeSavedLeavesNothingSaysSoAndKeepsItsName) {
  SaveFavPopup& popup = *app.main->saveFavPopup;
  for (const Fault& f : faults()) {
    SCOPED_TRACE(f.what);
    FavoriteRecord look;
    look.name = "Sunday best";
    f.set();
    model().saveFavorite(look, savePicture(200, 300), *app.main->tryon);
    finishWrites();
    EXPECT_EQ(notice().text(), f.told);
    EXPECT_TRUE(notice().showing());
    f.clear();
    EXPECT_EQ(rows("Favorites"), 0u);
    EXPECT_EQ(filesUnder(kelmora() / "favorites"), 0u);
    EXPECT_FALSE(app.main->tryon->preloadShown());
    EXPECT_TRUE(popup.visible()) << "the popup comes back for another try";
    // The name is checked twice, as the popup's stored value and as the text in its field, since
    // either could be lost without the other.
    EXPECT_EQ(popup.name_str, "Sunday best");
    EXPECT_EQ(popup.name_tf->text(), "Sunday best");
    // Hidden again so that in the next round a visible popup can only come from that round's
    // failed save.
    popup.hideItem();
  }
}

TEST_F(SaveFailures, AProfilePhotoThatCannotBeSavedIsNotNamedAndSaysSo) {
  for (const Fault& f : faults()) {
    SCOPED_TRACE(f.what);
    // Each round starts with no photo named in memory, so a name left from the round before cannot
    // end up in the row.
    model().user_obj._userImage.clear();
    model().user_obj._location = "Tartu";
    f.set();
    model().updateUser(savePicture(120, 120), *app.main->profile);
    finishWrites();
    EXPECT_EQ(notice().text(), f.told);
    f.clear();
    EXPECT_EQ(photoRow(), "") << "no row names a photo that is not there";
    EXPECT_EQ(model().user_obj._location, "Tartu") << "what was typed stays";
    EXPECT_FALSE(app.main->profile->preloadShown());
    // A photo written whole but not named for the lock is named by the next save.
    if (std::string(f.what) != "locked database") {
      EXPECT_EQ(filesUnder(kelmora() / "images" / "profile"), 0u);
    }
    // Empties the folder for the next round's count and makes it anew, because the read-only fault
    // needs it to exist.
    fs::remove_all(kelmora() / "images" / "profile");
    fs::create_directories(kelmora() / "images" / "profile");
  }
}

// A delete the database refuses keeps the piece whole: its row and both its files.
TEST_F(SaveFailures, ADeleteTheDatabaseRefusesKeepsThePieceWhole) {
  Item item;
  item.setName("coat");
  item.setCatId(model().activCatId);
  item.setTypeId("1");
  item.setOccasionId("1");
  item.setSeasonId("1");
  // Saved before the fault is set, so there is a whole piece for the refused delete to spare.
  model().saveItem(item, savePicture(300, 200), *app.main->addNewItem);
  finishWrites();
  auto saved = Database(workingDb()).run("SELECT ItemId FROM Items");
  ASSERT_EQ(saved.rows.size(), 1u);
  const Fault locked = faults().back();
  // Guards the back() above: if the list is reordered, the test stops here instead of trying the
  // delete under another fault.
  ASSERT_STREQ(locked.what, "locked database");
  locked.set();
  // Neither a frame nor a pending write is waited for: the refusal has to be on the notice by the
  // time deleteItem returns.
  model().deleteItem(saved.rows[0].at("ItemId"), item.image());
  EXPECT_EQ(notice().text(), Model::kNotDeleted);
  locked.clear();
  EXPECT_EQ(rows("Items"), 1u);
  EXPECT_TRUE(platform::decodeImageFile(kelmora() / "items" / uid / item.image()).ok());
  EXPECT_TRUE(platform::decodeImageFile(kelmora() / "thumbs" / uid / item.image()).ok());
}

// --- a picture that cannot be read -------------------------------------------------------

TEST_F(SaveFailures, APickedPictureThatCannotBeReadSaysSo) {
  // The .jpg name suggests a picture while the content is plain text, so the refusal has to come
  // from decoding the file.
  const fs::path notes = app.docs.path() / "notes.jpg";
  writeFile(notes, "a shopping list, not a picture");
  app.main->newItemImage->showPopup(app.main->addNewItem->photoReceivers());
  ASSERT_TRUE(app.host.tap("newItemChoose"));
  app.host.media().pick(notes);
  // The picked file is handed on only after a delay, so the clock runs past it with 200 ms to
  // spare.
  app.advance(NewItem::kHandOverMs + 200);
  EXPECT_TRUE(notice().showing());
  EXPECT_EQ(notice().text(), Model::kPictureUnreadable);
  EXPECT_EQ(app.main->getChildIndex(&notice()), app.main->numChildren() - 1) << "over everything";
}

// --- the database itself ---------------------------------------------------------------------

// A database that cannot be read is told at start and at a login, never as a wrong password;
// the file is left as it was.
TEST(DatabaseTrouble, AnUnreadableDatabaseIsToldAndNeverCalledAWrongPassword) {
  // No fixture here: its SetUp would start the app on a good database, and this file must be
  // damaged before the first start.
  AppHarness app(640, 960);
  platform::log::setEcho(false);
  const fs::path working = app.docs.path() / ".kelmora" / "kelmora.db";
  fs::create_directories(working.parent_path());
  // 23 characters of text and 4096 of filler, 4119 bytes in all. The file does not begin with
  // SQLite's header, so SQLite will not take it for a database.
  const std::string damaged = "a wardrobe written over" + std::string(4096, '#');
  writeFile(working, damaged);
  app.startUp();
  EXPECT_TRUE(app.main->notice->showing());
  EXPECT_EQ(app.main->notice->text(), Model::kDatabaseUnreadable);
  app.advance(5000);

  LoginPopup& popup = *app.main->loginPopup;
  popup.showItem("login", nullptr);
  // Pairs the name of a field to tap with the text to type; the tap has to come first to give the
  // field the typing.
  for (const auto& [field, text] : {std::pair{"user_tf", "ann"}, std::pair{"pass_tf", "pw"}}) {
    ASSERT_TRUE(app.host.tap(field));
    app.host.type(text);
  }
  ASSERT_TRUE(app.host.tap("loginDone"));
  auto* message =
      dynamic_cast<platform::TextField*>(testing_support::findIn(popup, "loginMessage"));
  // The cast gives null both when nothing has that name and when it is no text field; stop before
  // it is used.
  ASSERT_NE(message, nullptr);
  EXPECT_NE(message->text(), "User Name or Password is wrong!");
  // Passes when the message is hidden or empty: the trouble belongs on the notice, not in the
  // login form.
  EXPECT_FALSE(message->visible() && !message->text().empty());
  EXPECT_TRUE(app.main->notice->showing());
  EXPECT_EQ(app.main->notice->text(), Model::kDatabaseUnreadable);
  EXPECT_EQ(readFile(working), damaged) << "a file that holds data is never replaced";
  platform::log::setEcho(true);
}

// Locked by another program for longer than the app waits: told as in use, and a login tried
// meanwhile is no wrong password; once the lock goes the login works.
TEST(DatabaseTrouble, ADatabaseLockedAtStartIsToldAsInUse) {
  fs::path working;
  {
    // The first app exists only to make a real database with ann's account in it. The second gets
    // a copy before it starts, and from then on `working` means that copy.
    AppHarness first(640, 960);
    first.startUp();
    first.main->model->registerUser("ann", "pw");
    working = first.docs.path() / ".kelmora" / "kelmora.db";
    AppHarness app(640, 960);
    fs::create_directories(app.docs.path() / ".kelmora");
    fs::copy_file(working, app.docs.path() / ".kelmora" / "kelmora.db");
    working = app.docs.path() / ".kelmora" / "kelmora.db";
    auto other = std::make_unique<Connection>(working);
    // EXCLUSIVE, unlike the fixture's IMMEDIATE, can keep readers out as well, so the app cannot
    // even read the accounts at start.
    auto lock = std::make_unique<Statement>(*other, "BEGIN EXCLUSIVE");
    ASSERT_EQ(lock->step(), Statement::Step::Done);
    app.startUp();
    EXPECT_EQ(app.main->notice->text(), Model::kDatabaseInUse);
    EXPECT_FALSE(app.main->model->setLogin("ann", "pw"));
    // setLogin gives false for a wrong password too; this flag is what tells the two apart.
    EXPECT_TRUE(app.main->model->accountsUnreadable());
    lock.reset();
    other.reset();
    // The same app and the same password, with no restart: the earlier refusal must not stick.
    EXPECT_TRUE(app.main->model->setLogin("ann", "pw"));
  }
}

// A working database that holds nothing is made again from the template; one that holds
// anything is kept byte for byte.
TEST(DatabaseTrouble, AnEmptyOrTablelessDatabaseIsRebuiltAndOneWithDataIsKept) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    // True when the start should replace the file, false when its bytes must stay the same.
    bool rebuilt;
  };
  const Case cases[] = {
      {"empty file", [](const fs::path& f) { writeFile(f, ""); }, true},
      {"database without tables",
       [](const fs::path& f) {
         Connection c(f, platform::db::OpenMode::Create);
         // Setting a user version writes the database header, so the file is valid and not empty,
         // yet has no tables.
         Statement s(c, "PRAGMA user_version = 7");
         ASSERT_EQ(s.step(), Statement::Step::Done);
       },
       true},
      {"database with a table of its own",
       [](const fs::path& f) {
         Connection c(f, platform::db::OpenMode::Create);
         // The table has no rows; its mere presence counts as data to keep.
         Statement s(c, "CREATE TABLE Notes (t TEXT)");
         ASSERT_EQ(s.step(), Statement::Step::Done);
       },
       false},
      {"bytes that are no database",
       [](const fs::path& f) { writeFile(f, std::string(3000, 'x')); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new app for each case, started only after the case has written its file, because the
    // decision to rebuild is made at start.
    AppHarness app(640, 960);
    platform::log::setEcho(false);
    const fs::path working = app.docs.path() / ".kelmora" / "kelmora.db";
    fs::create_directories(working.parent_path());
    c.make(working);
    // Read after the case's connection has closed, at the end of its function, and before the app
    // can touch the file.
    const std::string before = readFile(working);
    app.startUp();
    if (c.rebuilt) {
      auto tables = Database(working).run("SELECT name FROM sqlite_master WHERE type='table'");
      ASSERT_TRUE(tables.ok()) << tables.error;
      // A lower bound, so the template may gain tables without breaking this check.
      EXPECT_GE(tables.rows.size(), 7u);
      app.main->model->registerUser("ann", "pw");
      EXPECT_FALSE(app.main->userID.empty()) << "the app is usable again";
    } else {
      EXPECT_EQ(readFile(working), before);
    }
    platform::log::setEcho(true);
  }
}

}  // namespace
