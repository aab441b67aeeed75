/*
 * Takes a wardrobe through its backup and back: rows and pictures are laid out in a temporary
 * documents folder, written to a ZIP archive, checked on opening and restored into a second
 * folder, where rows and bytes are compared. Documents gives a test its database and folders,
 * Wardrobe1 fills them, and backUp makes the archive that most of the tests start from. Refusals
 * are tested by taking a good archive apart, editing its entries and zipping them again. Write
 * faults, triggers and progress callbacks bring about the failures and cancels.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/model/AccountStore.h"
#include "app/model/BackupFormat.h"
#include "app/model/BackupReader.h"
#include "app/model/BackupRestore.h"
#include "app/model/BackupWriter.h"
#include "app/model/CalendarDate.h"
#include "app/model/DiaryStore.h"
#include "app/model/Migrations.h"
#include "app/model/OutfitStore.h"
#include "app/model/Statements.h"
#include "platform/Log.h"
#include "platform/io/BackgroundTask.h"
#include "platform/io/Database.h"
#include "platform/io/FileWrite.h"
#include "platform/time/FrameClock.h"
#include "tests/support/TempDir.h"

using namespace kelmora;
using namespace kelmora::backup;
namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TempDir;

namespace {

std::string photo(const std::string& name) {
  return readFile(fs::path(KELMORA_FIXTURES_DIR) / "photos" / name);
}

void put(const fs::path& path, const std::string& bytes) {
  ASSERT_TRUE(platform::writeFileAtomically(path, bytes, platform::MissingFolders::Create));
}

// A documents folder with the newest database and its own accounts.
struct Documents {
  // The order matters: the folder must exist before the copy, the migrations work on the copied
  // file, and the statements are opened last, on the finished tables.
  Documents() {
    fs::create_directories(app());
    fs::copy_file(fs::path(KELMORA_ASSETS_DIR) / "assets.db", db());
    EXPECT_EQ(Migrations::run(db(), 0), Migrations::Outcome::Migrated);
    statements.open(db());
  }
  fs::path app() const { return dir.path() / ".kelmora"; }
  fs::path db() const { return app() / "kelmora.db"; }
  // Runs the text on a Database of its own, apart from statements, and returns one value: the
  // first entry of the first row, or the last insert id if no row came. An INSERT thus gives the
  // new row's id, but a SELECT that finds nothing gives a number too, not empty text.
  std::string sql(const std::string& text, const std::vector<platform::db::Param>& params = {}) {
    platform::db::Result r = platform::db::Database(db()).run(text, params);
    EXPECT_TRUE(r.ok()) << r.error;
    if (!r.rows.empty() && !r.rows[0].empty()) return r.rows[0].begin()->second;
    return std::to_string(r.lastInsertId);
  }
  // The password text has Argon2's form; TheArchiveHoldsItsManifestTextsAndPictures searches the
  // archive's entries for its argon2id part, so it must stay in there.
  std::string addUser(const std::string& name) {
    return sql(
        "INSERT INTO Profile (UserName, UserPass, UserImage) VALUES (:n, "
        "'$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA', '')",
        {{":n", name}});
  }
  std::string count(const std::string& table) { return sql("SELECT COUNT(*) FROM " + table); }

  // Members are destroyed in reverse order, so the folder outlives the statements that have the
  // database in it open.
  TempDir dir;
  Statements statements;
};

struct PieceSpec {
  std::string name, catId, image, photo, price, currency, brand, colour, notes, purchaseDate;
};

// A wardrobe with a piece of every category (names in several scripts, with emoji and with
// text a spreadsheet would run), two outfits (one with a recipe), wear records of both kinds
// and a profile photo with its fields.
struct Wardrobe1 {
  explicit Wardrobe1(Documents& d) : docs(d) {
    user = d.addUser("Ana");
    d.sql(
        "UPDATE Profile SET UserImage = :i, UserGender = 'f', UserLocation = 'Łódź', "
        "UserEmail = 'ana@example.org' WHERE UserId = :u",
        {{":i", user + ".jpg"}, {":u", user}});
    put(d.app() / "images" / "profile" / (user + ".jpg"), photo("kitten-on-white.jpg"));
    // Values that a backup could lose or blur: a line break, quotes and a comma need CSV quoting,
    // texts starting with =, @, + or - need the formula guard, and the spaces around Hat must
    // stay. The trousers have no price and the jacket a price of 0, which must not come out alike.
    const std::vector<PieceSpec> pieces = {
        {"Рубашка 👕", "1", "Shirt_0.png", "clothes-shirt.jpg", "2599", "EUR", "Zara", "#112233",
         "two lines\nof notes, \"quoted\"", "2024-03-01"},
        {"ズボン", "2", "Trousers_1.png", "clothes-trousers.jpg", "", "", "", "", "", ""},
        {"فستان", "3", "Dress_2.png", "clothes-dress.jpg", "10000", "JPY", "=HYPERLINK(\"x\")",
         "red", "", "2023-12-24"},
        {"Jacke für Regen", "4", "Jacket_3.png", "clothes-jacket.jpg", "0", "CHF", "", "",
         "-dry clean", ""},
        {"Shoe, left & right", "5", "Shoe_4.png", "clothes-shoe.jpg", "", "", "@brand", "", "", ""},
        {" Hat ", "6", "Hat_5.png", "clothes-hat.jpg", "", "", "", "", "+1", ""},
    };
    // ids grows in the order of pieces, so ids[0] is the shirt, ids[2] the dress and ids[5] the
    // hat in the layers and wear records below.
    for (const PieceSpec& p : pieces) {
      ids.push_back(d.sql(
          "INSERT INTO Items (ItemName, CatId, TypeId, OccId, SeasonId, Image, UserId, Price, "
          "Currency, Brand, Colour, Notes, PurchaseDate) VALUES (:n, :c, NULL, 1, 2, :i, :u, :p, "
          ":cu, :b, :co, :no, :pd)",
          {{":n", p.name},
           {":c", p.catId},
           {":i", p.image},
           {":u", user},
           {":p", p.price.empty() ? platform::db::Value() : p.price},
           {":cu", p.currency},
           {":b", p.brand},
           {":co", p.colour},
           {":no", p.notes},
           {":pd", p.purchaseDate}}));
      // The folder is named after the user's id. The original photo below is left out for category
      // 2, the trousers, which makes five originals for six pieces.
      put(d.app() / "items" / user / p.image, photo(p.photo));
      // Only some pieces have their original photo.
      if (p.catId != "2") put(d.app() / "originals" / user / p.image, photo("dog-on-grey.jpg"));
    }
    // The thumbnails are the pictures' bytes with a different tail, so that every file differs.
    for (const PieceSpec& p : pieces)
      put(d.app() / "thumbs" / user / p.image, photo(p.photo) + "thumb");

    OutfitStore outfits(d.statements);
    // The first layer has a picture file, the second has none. Numbers such as 0.1 and
    // -33.3333333333 have no exact binary form, so a text form with too few digits would bring
    // back other values.
    OutfitRecipe recipe{"Look_0",
                        "photo.jpg",
                        90,
                        {{ids[0], "layer-0.png", {1.5, -2.25, 0.75, 0.5, 12.5, 0.5}, ""},
                         {ids[1], "", {0.1, 0.2, 1, 1, -33.3333333333, 1}, ""}}};
    FavoriteRecord look{"", "Look «one»", true, "Look_0.jpg", "Look_0"};
    EXPECT_TRUE(outfits.insert(look, recipe, user, &lookId));
    put(d.app() / "favorites" / user / "Look_0.jpg", photo("clothes-skirt.jpg"));
    put(d.app() / "recipes" / user / "Look_0" / "photo.jpg", photo("dog-on-grey.jpg") + "p");
    put(d.app() / "recipes" / user / "Look_0" / "layer-0.png", photo("clothes-scarf.jpg"));
    FavoriteRecord plain{"", "Plain", false, "Plain_1.jpg", ""};
    EXPECT_TRUE(outfits.insert(plain, OutfitRecipe{}, user, &plainId));
    put(d.app() / "favorites" / user / "Plain_1.jpg", photo("clothes-scarf.jpg") + "x");

    DiaryStore diary(d.statements);
    // One outfit and one piece on the first day, two pieces and no outfit on the second: together
    // the four wear rows the tests count. The shirt, ids[0], has a row of its own just for the
    // second day.
    EXPECT_TRUE(diary.record(user, *CalendarDate::parse("2024-05-01"), lookId, {ids[2]},
                             "2024-05-01T08:00:00Z"));
    EXPECT_TRUE(diary.record(user, *CalendarDate::parse("2024-05-02"), std::nullopt,
                             {ids[0], ids[5]}, "2024-05-02T09:30:00Z"));
  }

  Documents& docs;
  std::string user;
  std::vector<std::string> ids;
  std::string lookId, plainId;
};

// The wardrobe with every id replaced by the picture file it names, so that two accounts'
// wardrobes compare field by field whatever ids their rows got.
kelmora::backup::Wardrobe normal(kelmora::backup::Wardrobe w) {
  // Works on a copy, since w is taken by value. Pieces go first because layers and wear records
  // look their ids up, then outfits, for the wear records. File names must be unique within a
  // wardrobe, and the two sides must use the same ones, so this suits a restore that had no reason
  // to rename a file.
  std::map<std::string, std::string> piece, outfit;
  for (Piece& p : w.pieces) {
    piece[p.item.id] = p.item.image;
    p.item.id.clear();
    p.item.userId.clear();
  }
  for (Outfit& o : w.outfits) {
    outfit[o.favorite.id] = o.favorite.image;
    o.favorite.id.clear();
    // An id that belongs to no piece becomes empty text, as operator[] adds a missing key, so a
    // layer left with a stale id shows up as a difference.
    for (RecipeLayer& l : o.recipe.layers) l.itemId = piece[l.itemId];
  }
  for (WearRecord& r : w.wear) {
    r.id.clear();
    r.favId = r.favId.empty() ? "" : outfit[r.favId];
    r.itemId = r.itemId.empty() ? "" : piece[r.itemId];
  }
  w.account.id.clear();
  // The photo is named after the account, as in 7.jpg for user 7, so two accounts can agree just
  // on whether there is one.
  w.account.userImage = w.account.userImage.empty() ? "" : "photo";
  return w;
}

// Every file of the user's picture folders, by its path below them, with its bytes.
std::map<std::string, std::string> pictureFiles(const Documents& d, const std::string& user) {
  // Keys leave out the user's id, as in items/Shirt_0.png, so the maps of two accounts compare
  // directly. The profile photo has the id in its file name and gets a fixed key.
  std::map<std::string, std::string> files;
  for (const char* kind : {"items", "thumbs", "originals", "favorites", "recipes"}) {
    const fs::path folder = d.app() / kind / user;
    if (!fs::exists(folder)) continue;
    for (const auto& e : fs::recursive_directory_iterator(folder))
      if (e.is_regular_file())
        files[std::string(kind) + "/" + fs::relative(e.path(), folder).string()] =
            readFile(e.path());
  }
  const fs::path profile = d.app() / "images" / "profile" / (user + ".jpg");
  if (fs::exists(profile)) files["profile"] = readFile(profile);
  return files;
}

class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::log::setEcho(false); }
  void TearDown() override { platform::log::setEcho(true); }

  // The archive of the wardrobe, written to `out`.
  static void backUp(Documents& d, const std::string& user, const fs::path& out) {
    std::optional<kelmora::backup::Wardrobe> w = readWardrobe(d.statements, user);
    ASSERT_TRUE(w.has_value());
    // Takes the documents folder itself and not app(), the .kelmora folder inside it, as
    // restoreArchive does too. The time is passed in, so createdAt() can be compared with a fixed
    // text.
    const WriteOutcome written = writeArchive(*w, d.dir.path(), out, "2025-01-02T03:04:05Z");
    ASSERT_EQ(written.kind, WriteOutcome::Kind::Written) << written.message;
  }
};

// The round trip: written, checked, restored into another documents folder as a new account,
// every row equal field by field and every picture byte for byte; restoring it again adds
// nothing.
TEST_F(BackupTest, ARestoredWardrobeIsTheOneBackedUp) {
  Documents from;
  Wardrobe1 wardrobe(from);
  TempDir out;
  backUp(from, wardrobe.user, out / "ana.zip");
  EXPECT_EQ(out.files(), (std::set<std::string>{"ana.zip"}));  // no temporary left

  ReadOutcome read;
  const std::unique_ptr<Archive> archive = Archive::open(out / "ana.zip", read);
  ASSERT_TRUE(archive) << read.message;
  EXPECT_EQ(archive->version(), "1.0");
  EXPECT_EQ(archive->createdAt(), "2025-01-02T03:04:05Z");

  Documents to;
  to.addUser("someone else");  // so that the restored account's id differs
  const std::string user = to.addUser("Ana");
  // With equal ids the comparison could not tell a restore that translates ids from one that
  // copies them.
  ASSERT_NE(user, wardrobe.user);
  const RestoreOutcome restored = restoreArchive(*archive, to.statements, to.dir.path(), user);
  ASSERT_EQ(restored.kind, RestoreOutcome::Kind::Restored) << restored.message;
  EXPECT_EQ(restored.piecesAdded, 6);
  EXPECT_EQ(restored.outfitsAdded, 2);

  const auto before = readWardrobe(from.statements, wardrobe.user);
  const auto after = readWardrobe(to.statements, user);
  ASSERT_TRUE(before && after);
  const auto a = normal(*before), b = normal(*after);
  EXPECT_EQ(a.account, b.account);
  EXPECT_EQ(a.pieces, b.pieces);
  EXPECT_EQ(a.outfits, b.outfits);
  EXPECT_EQ(a.wear, b.wear);
  ASSERT_EQ(b.wear.size(), 4u);
  EXPECT_EQ(pictureFiles(from, wardrobe.user), pictureFiles(to, user));
  // is_empty throws on a missing folder, so this also asks that the restore has made the journal
  // folder; what it wrote there must be gone by now.
  EXPECT_TRUE(fs::is_empty(to.app() / "journal"));

  // Again: everything is there already.
  const RestoreOutcome again = restoreArchive(*archive, to.statements, to.dir.path(), user);
  ASSERT_EQ(again.kind, RestoreOutcome::Kind::Restored) << again.message;
  EXPECT_EQ(again.piecesAdded, 0);
  EXPECT_EQ(again.piecesKept, 6);
  EXPECT_EQ(again.outfitsAdded, 0);
  EXPECT_EQ(again.outfitsKept, 2);
  EXPECT_EQ(to.count("Items"), "6");
  EXPECT_EQ(to.count("Favorites"), "2");
  EXPECT_EQ(to.count("OutfitLayers"), "2");
  EXPECT_EQ(to.count("Wear"), "4");
  EXPECT_EQ(pictureFiles(from, wardrobe.user), pictureFiles(to, user));
}

// Into a new account of the archive's name, which logs in with the password given; a name
// that is taken, or a restore that fails, leaves no account behind.
TEST_F(BackupTest, ARestoreMakesANewAccountOrNone) {
  Documents from;
  Wardrobe1 wardrobe(from);
  TempDir out;
  backUp(from, wardrobe.user, out / "ana.zip");
  ReadOutcome read;
  const auto archive = Archive::open(out / "ana.zip", read);
  ASSERT_TRUE(archive) << read.message;

  Documents to;
  std::string user;
  const RestoreOutcome restored =
      restoreIntoNewAccount(*archive, to.statements, to.dir.path(), "s3cret pass", {}, &user);
  ASSERT_EQ(restored.kind, RestoreOutcome::Kind::Restored) << restored.message;
  AccountStore accounts(to.statements);
  ASSERT_TRUE(accounts.readUsers());
  const auto login = accounts.login("Ana", "s3cret pass");
  ASSERT_TRUE(login.has_value());
  EXPECT_EQ(login->_id, user);
  EXPECT_EQ(login->_location, "Łódź");
  EXPECT_EQ(to.count("Items"), "6");

  const RestoreOutcome taken =
      restoreIntoNewAccount(*archive, to.statements, to.dir.path(), "other", {}, nullptr);
  EXPECT_EQ(taken.kind, RestoreOutcome::Kind::Failed);
  EXPECT_EQ(taken.message, kRestoreNameTaken);
  EXPECT_EQ(to.count("Profile"), "1");
  EXPECT_EQ(to.count("Items"), "6");

  Documents failing;
  // Aborts the insert of wear rows, so the restore fails in the database and not over a file. The
  // new Profile row has to go as well, since a leftover account would make the next try fail with
  // kRestoreNameTaken.
  failing.sql("CREATE TRIGGER Refuse BEFORE INSERT ON Wear BEGIN SELECT RAISE(ABORT, 'no'); END");
  const RestoreOutcome failed =
      restoreIntoNewAccount(*archive, failing.statements, failing.dir.path(), "pass", {}, nullptr);
  EXPECT_EQ(failed.kind, RestoreOutcome::Kind::Failed);
  EXPECT_EQ(failed.message, kRestoreNotSaved);
  EXPECT_EQ(failing.count("Profile"), "0");
  EXPECT_EQ(failing.count("Items"), "0");
}

// A piece whose picture was missing when the backup was made comes in without one, once: a
// second restore knows it by its row.
TEST_F(BackupTest, APieceWithoutItsPictureIsRestoredOnce) {
  Documents from;
  Wardrobe1 wardrobe(from);
  // Removed before the backup, so the rows name files that are gone. The archive still takes the
  // hat, index 5, with its thumbnail, and leaves its picture path empty.
  fs::remove(from.app() / "items" / wardrobe.user / "Hat_5.png");
  fs::remove(from.app() / "favorites" / wardrobe.user / "Plain_1.jpg");
  TempDir out;
  backUp(from, wardrobe.user, out / "ana.zip");
  ReadOutcome read;
  const auto archive = Archive::open(out / "ana.zip", read);
  ASSERT_TRUE(archive) << read.message;
  EXPECT_EQ(archive->wardrobe().pieces.at(5).picture, "");
  EXPECT_EQ(archive->wardrobe().pieces.at(5).thumbnail, "pictures/thumbs/Hat_5.png");

  Documents to;
  const std::string user = to.addUser("Ana");
  // The first round adds the whole wardrobe, the second nothing. With added 6 the outfits expected
  // are 6 / 3 = 2, with 0 they are 0.
  for (const int added : {6, 0}) {
    const RestoreOutcome restored = restoreArchive(*archive, to.statements, to.dir.path(), user);
    ASSERT_EQ(restored.kind, RestoreOutcome::Kind::Restored) << restored.message;
    EXPECT_EQ(restored.piecesAdded, added);
    EXPECT_EQ(restored.outfitsAdded, added / 3);
  }
  EXPECT_EQ(to.count("Items"), "6");
  EXPECT_EQ(to.count("Favorites"), "2");
  EXPECT_FALSE(fs::exists(to.app() / "items" / user / "Hat_5.png"));
  EXPECT_TRUE(fs::exists(to.app() / "thumbs" / user / "Hat_5.png"));
}

// Into an account that has pieces of its own with the archive's file names: those are kept,
// the archive's come in under free copies of their names, and the layers and wear records
// name the pieces that came in.
TEST_F(BackupTest, ARestoreBesideOwnPiecesOfTheSameNamesKeepsBoth) {
  Documents from;
  Wardrobe1 wardrobe(from);
  TempDir out;
  backUp(from, wardrobe.user, out / "ana.zip");
  ReadOutcome read;
  const auto archive = Archive::open(out / "ana.zip", read);
  ASSERT_TRUE(archive) << read.message;

  Documents to;
  const std::string user = to.addUser("Ana");
  // A row and a file that share the name Shirt_0.png with the archive's shirt but not its content,
  // so the restore may neither overwrite them nor take them for the same piece.
  to.sql(
      "INSERT INTO Items (ItemName, CatId, Image, UserId) VALUES ('Mine', 1, 'Shirt_0.png', "
      ":u)",
      {{":u", user}});
  put(to.app() / "items" / user / "Shirt_0.png", "my own picture");
  const RestoreOutcome restored = restoreArchive(*archive, to.statements, to.dir.path(), user);
  ASSERT_EQ(restored.kind, RestoreOutcome::Kind::Restored) << restored.message;
  EXPECT_EQ(restored.piecesAdded, 6);
  EXPECT_EQ(readFile(to.app() / "items" / user / "Shirt_0.png"), "my own picture");
  EXPECT_EQ(readFile(to.app() / "items" / user / "Shirt_0_2.png"), photo("clothes-shirt.jpg"));
  EXPECT_EQ(to.sql("SELECT ItemName FROM Items WHERE Image = 'Shirt_0_2.png'"), "Рубашка 👕");
  // Depth 0 is the look's first layer, the shirt. The join follows its ItemId; a layer tied to the
  // account's own shirt would give Shirt_0.png.
  EXPECT_EQ(to.sql("SELECT i.Image FROM OutfitLayers l JOIN Items i ON i.ItemId = l.ItemId "
                   "WHERE l.Depth = 0"),
            "Shirt_0_2.png");
  // Expects 1: the shirt was recorded as a piece on 2024-05-02, while the look worn the day before
  // adds no row for it.
  EXPECT_EQ(to.sql("SELECT COUNT(*) FROM Wear w JOIN Items i ON i.ItemId = w.ItemId WHERE "
                   "i.Image = 'Shirt_0_2.png'"),
            "1");
}

// Whole or nothing: a picture that cannot be written, or a cancel, leaves the account, its
// folders and the journal as they were.
TEST_F(BackupTest, AFailedOrCancelledRestoreAddsNothing) {
  Documents from;
  Wardrobe1 wardrobe(from);
  TempDir out;
  backUp(from, wardrobe.user, out / "ana.zip");
  ReadOutcome read;
  const auto archive = Archive::open(out / "ana.zip", read);
  ASSERT_TRUE(archive) << read.message;

  struct Case {
    const char* what;
    int failAtWrite;  // the picture write that fails with ENOSPC; 0: none
    int cancelAt;     // the progress call that cancels; 0: none
    bool refuseRows;  // the database refuses the last of the rows
    RestoreOutcome::Kind kind;
    const char* message;
  };
  // Write 12 of 22 fails with eleven pictures already written, and call 23 cancels with all 22 in
  // place, so these cases need files taken back, which a failure at the first picture does not.
  const Case cases[] = {
      {"the first picture", 1, 0, false, RestoreOutcome::Kind::Failed, kRestoreDiskFull},
      {"a late picture", 12, 0, false, RestoreOutcome::Kind::Failed, kRestoreDiskFull},
      {"the rows", 0, 0, true, RestoreOutcome::Kind::Failed, kRestoreNotSaved},
      {"cancelled early", 0, 2, false, RestoreOutcome::Kind::Cancelled, ""},
      // 22 files, then the call once they are all written.
      {"cancelled after the last file", 0, 23, false, RestoreOutcome::Kind::Cancelled, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Documents to;
    const std::string user = to.addUser("Ana");
    if (c.refuseRows)
      to.sql("CREATE TRIGGER Refuse BEFORE INSERT ON Wear BEGIN SELECT RAISE(ABORT, 'no'); END");
    int writes = 0;
    // The hook answers with an errno, and 0 lets the write go on. It counts the Write step of
    // files outside the journal, so failAtWrite numbers the pictures themselves. The count is 1 at
    // the first picture, so a failAtWrite of 0 matches none.
    platform::setWriteFault([&](platform::WriteStep step, const fs::path& dest) {
      if (step != platform::WriteStep::Write ||
          dest.string().find("/journal/") != std::string::npos)
        return 0;
      return ++writes == c.failAtWrite ? ENOSPC : 0;
    });
    int calls = 0;
    // The progress callback returns false to cancel: with cancelAt 2 the first call gives true,
    // the second false. The check of calls below shows that no call follows the cancelling one.
    const RestoreOutcome outcome =
        restoreArchive(*archive, to.statements, to.dir.path(), user,
                       [&](std::uint64_t, std::uint64_t) { return ++calls != c.cancelAt; });
    // Taken out before the checks: the hook holds references to writes and c, which end with this
    // round of the loop, and it would act on later writes too.
    platform::setWriteFault({});
    if (c.cancelAt) {
      EXPECT_EQ(calls, c.cancelAt);
    }
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(to.count("Items"), "0");
    EXPECT_EQ(to.count("Favorites"), "0");
    EXPECT_EQ(to.count("Wear"), "0");
    EXPECT_EQ(to.sql("SELECT UserImage FROM Profile WHERE UserId = :u", {{":u", user}}), "");
    EXPECT_TRUE(pictureFiles(to, user).empty());
    // The restore may end before it has made the journal folder, so a missing one is accepted as
    // well as an empty one.
    EXPECT_TRUE(!fs::exists(to.app() / "journal") || fs::is_empty(to.app() / "journal"));
  }
}

// The archive as any ZIP reader sees it: the entries, the manifest's fields and checksums,
// and no trace of the password's hash.
TEST_F(BackupTest, TheArchiveHoldsItsManifestTextsAndPictures) {
  Documents from;
  Wardrobe1 wardrobe(from);
  TempDir out;
  backUp(from, wardrobe.user, out / "ana.zip");
  int error = 0;
  // Read through libzip directly and not through Archive, so that a mistake the app's writer and
  // reader share would still show.
  zip_t* z = zip_open((out / "ana.zip").c_str(), ZIP_RDONLY, &error);
  ASSERT_TRUE(z);
  std::map<std::string, std::string> entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(z, i, 0, &st), 0);
    std::string bytes(st.size, '\0');
    zip_file_t* f = zip_fopen_index(z, i, 0);
    ASSERT_TRUE(f);
    ASSERT_EQ(zip_fread(f, bytes.data(), st.size), static_cast<zip_int64_t>(st.size));
    zip_fclose(f);
    entries[st.name] = bytes;
  }
  zip_discard(z);
  // 6 pictures, 6 thumbnails, 5 originals, 2 outfits, a recipe photo and layer, the profile.
  EXPECT_EQ(entries.size(), 3u + 6 + 6 + 5 + 2 + 2 + 1);
  EXPECT_EQ(entries.at("pictures/items/Shirt_0.png"), photo("clothes-shirt.jpg"));
  EXPECT_EQ(entries.at("pictures/recipes/Look_0/layer-0.png"), photo("clothes-scarf.jpg"));
  EXPECT_EQ(entries.at("pictures/profile/" + wardrobe.user + ".jpg"), photo("kitten-on-white.jpg"));
  EXPECT_EQ(entries.count("pictures/originals/Trousers_1.png"), 0u);

  const auto manifest = nlohmann::json::parse(entries.at("manifest.json"));
  EXPECT_EQ(manifest["format"], "kelmora-wardrobe-backup");
  EXPECT_EQ(manifest["version"], "1.0");
  EXPECT_EQ(manifest["account"], "Ana");
  EXPECT_EQ(manifest["counts"]["pieces"], 6);
  EXPECT_EQ(manifest["counts"]["outfits"], 2);
  EXPECT_EQ(manifest["counts"]["wear"], 4);
  // The manifest cannot hold its own checksum, so it lists the other 24 of the 25 entries: 22
  // pictures, items.csv and wardrobe.json.
  EXPECT_EQ(manifest["files"].size(), entries.size() - 1);
  for (const auto& [name, bytes] : entries)
    if (name != "manifest.json") {
      EXPECT_EQ(manifest["files"][name]["sha256"], sha256Hex(bytes)) << name;
    }

  for (const auto& [name, bytes] : entries)
    EXPECT_EQ(bytes.find("argon2id"), std::string::npos) << name;

  // readCsv takes the quotes and guards off again, so the cells below are the texts as entered;
  // the guarded form is looked for in the raw bytes further down. Seven records are the header and
  // six pieces.
  const auto csv = readCsv(entries.at("items.csv"));
  ASSERT_TRUE(csv.has_value());
  ASSERT_EQ(csv->size(), 7u);
  EXPECT_EQ(csv->front(),
            (std::vector<std::string>{"id", "name", "category", "type", "occasion", "season",
                                      "price", "currency", "brand", "colour", "notes",
                                      "purchase_date", "picture", "thumbnail", "original"}));
  // Columns follow the header: 1 is the name, 2 the category, written as a word and not as its id,
  // 10 the notes, 12 the picture and 14 the original. Record 2 is the trousers, which have no
  // original.
  EXPECT_EQ((*csv)[1][1], "Рубашка 👕");
  EXPECT_EQ((*csv)[1][2], "Tops");
  EXPECT_EQ((*csv)[1][10], "two lines\nof notes, \"quoted\"");
  EXPECT_EQ((*csv)[1][12], "pictures/items/Shirt_0.png");
  EXPECT_EQ((*csv)[2][14], "");
  // Formulas are guarded in the file itself.
  EXPECT_NE(entries.at("items.csv").find(R"csv(,"'=HYPERLINK(""x"")",)csv"), std::string::npos);
  EXPECT_NE(entries.at("items.csv").find(",'-dry clean"), std::string::npos);
}

// Off the UI thread: the archive is written on a background task, its progress and its end
// told on the clock's ticks; a cancel from the UI side leaves no file.
TEST_F(BackupTest, ABackupRunsOnABackgroundTask) {
  Documents from;
  Wardrobe1 wardrobe(from);
  const auto w = readWardrobe(from.statements, wardrobe.user);
  ASSERT_TRUE(w.has_value());
  TempDir out;
  platform::FrameClock clock;
  clock.setWaitsForBackgroundWork(true);
  // The cancelled run has to come second, as it must find the first run's archive and leave it
  // there.
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "written");
    std::optional<WriteOutcome> ended;
    std::uint64_t shownTotal = 0;
    // Two promises fix the order of the threads. started tells the test that the work is under
    // way, and open holds the work back until the test has cancelled or not. The cancel thus falls
    // before writeArchive is called, whatever the scheduling.
    std::promise<void> started;
    std::promise<void> open;
    const std::shared_future<void> go = open.get_future().share();
    // Declared after the values its lambdas refer to, so it is destroyed before them. The first
    // lambda is the work, done off this thread; the function it returns runs on a tick and stores
    // the outcome, so ended is written and read on one thread.
    platform::BackgroundTask task(
        clock,
        [&](platform::BackgroundTask::Control& control) -> std::function<void()> {
          started.set_value();
          go.wait();
          // report() returns the answer writeArchive expects from its callback; after a cancel it
          // is false, and the writing stops.
          WriteOutcome outcome = writeArchive(
              *w, from.dir.path(), out / "ana.zip", "2025-01-02T03:04:05Z",
              [&](std::uint64_t done, std::uint64_t total) { return control.report(done, total); });
          return [&ended, outcome] { ended = outcome; };
        },
        [&](std::uint64_t, std::uint64_t total) { shownTotal = total; });
    started.get_future().wait();
    if (cancel) task.cancel();
    open.set_value();
    clock.tick(16);
    ASSERT_TRUE(ended.has_value());
    EXPECT_FALSE(task.running());
    if (cancel) {
      EXPECT_EQ(ended->kind, WriteOutcome::Kind::Cancelled);
      EXPECT_EQ(out.files(), (std::set<std::string>{"ana.zip"}));  // the first run's archive
      continue;
    }
    EXPECT_EQ(ended->kind, WriteOutcome::Kind::Written);
    EXPECT_EQ(shownTotal, ended->bytes);
    EXPECT_GT(shownTotal, 0u);
    ReadOutcome read;
    EXPECT_TRUE(Archive::open(out / "ana.zip", read)) << read.message;
  }
}

// The archive read by another ZIP, JSON and CSV implementation than the app's (Python's
// zipfile, json, csv and hashlib): every entry readable, every checksum of the manifest that
// of its entry, the CSV's header and rows.
TEST_F(BackupTest, AnotherReaderReadsTheArchive) {
  Documents from;
  Wardrobe1 wardrobe(from);
  TempDir out;
  backUp(from, wardrobe.user, out / "ana.zip");
  // A failed assert ends the script with a non-zero status, which pclose reports, and its
  // traceback reaches the pipe through 2>&1. testzip() returns None when the CRCs of the entries
  // are right.
  const std::string script = R"py(
import csv, hashlib, io, json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
m = json.loads(z.read("manifest.json"))
names = sorted(n for n in z.namelist() if n != "manifest.json")
assert sorted(m["files"]) == names, (sorted(m["files"]), names)
for n in names:
    assert hashlib.sha256(z.read(n)).hexdigest() == m["files"][n]["sha256"], n
rows = list(csv.reader(io.StringIO(z.read("items.csv").decode("utf-8"), newline="")))
w = json.loads(z.read("wardrobe.json"))
print(m["format"], m["version"], len(names), len(rows) - 1, len(w["outfits"]))
print(",".join(rows[0]))
print(rows[1][1], rows[3][8], repr(rows[1][10]))
)py";
  put(out / "read.py", script);
  const std::string command =
      "python3 " + (out / "read.py").string() + " " + (out / "ana.zip").string() + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string said;
  char block[4096];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, pipe)) > 0;) said.append(block, n);
  EXPECT_EQ(pclose(pipe), 0) << said;
  // 24 entries beside the manifest, 6 pieces and 2 outfits. The brand keeps its leading
  // apostrophe, since Python's csv takes off the quoting but knows nothing of the formula guard;
  // repr() spells out the line break.
  EXPECT_EQ(said,
            "kelmora-wardrobe-backup 1.0 24 6 2\n"
            "id,name,category,type,occasion,season,price,currency,brand,colour,notes,"
            "purchase_date,picture,thumbnail,original\n"
            "Рубашка 👕 '=HYPERLINK(\"x\") 'two lines\\nof notes, \"quoted\"'\n");
}

// A cancelled backup, and one into a folder that cannot take it, leave no file behind; an
// older archive of that name stays as it was.
TEST_F(BackupTest, ACancelledOrFailedBackupLeavesNoFile) {
  Documents from;
  Wardrobe1 wardrobe(from);
  const auto w = readWardrobe(from.statements, wardrobe.user);
  ASSERT_TRUE(w.has_value());
  TempDir out;
  put(out / "ana.zip", "the older backup");
  int calls = 0;
  const WriteOutcome cancelled =
      writeArchive(*w, from.dir.path(), out / "ana.zip", "2025-01-02T03:04:05Z",
                   [&](std::uint64_t done, std::uint64_t total) {
                     EXPECT_LE(done, total);
                     // True for the first two calls and false for the third, so the cancel comes
                     // with the backup under way. The older archive must keep its bytes, so the
                     // new one may not take the name before it is whole.
                     return ++calls < 3;
                   });
  EXPECT_EQ(cancelled.kind, WriteOutcome::Kind::Cancelled);
  EXPECT_EQ(out.files(), (std::set<std::string>{"ana.zip"}));
  EXPECT_EQ(readFile(out / "ana.zip"), "the older backup");

  const WriteOutcome failed =
      writeArchive(*w, from.dir.path(), out / "missing" / "ana.zip", "2025-01-02T03:04:05Z");
  EXPECT_EQ(failed.kind, WriteOutcome::Kind::Failed);
  EXPECT_EQ(failed.message, kBackupNotWritten);

  // Progress ends at the whole: every picture byte counted once.
  std::uint64_t last = 0, whole = 0;
  const WriteOutcome written =
      writeArchive(*w, from.dir.path(), out / "ana.zip", "2025-01-02T03:04:05Z",
                   [&](std::uint64_t done, std::uint64_t total) {
                     EXPECT_GE(done, last);
                     last = done;
                     whole = total;
                     return true;
                   });
  ASSERT_EQ(written.kind, WriteOutcome::Kind::Written);
  std::uint64_t bytes = 0;
  // Sums the user's files on disk, the profile photo included. The total must equal this sum, so
  // the manifest, wardrobe.json and items.csv are no part of the progress.
  for (const auto& [name, file] : pictureFiles(from, wardrobe.user)) bytes += file.size();
  EXPECT_EQ(whole, bytes);
  EXPECT_EQ(last, bytes);
}

// An archive's entries, as the hostile cases below rewrite them.
struct ZipEntry {
  std::string name;
  std::string bytes;
  // Last and with a default, so an ordinary entry is written as {name, bytes}. When set, bytes is
  // the path the link leads to.
  bool link = false;
};

std::vector<ZipEntry> entriesOf(const fs::path& path) {
  std::vector<ZipEntry> entries;
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &error);
  EXPECT_TRUE(z);
  if (!z) return entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, i, 0, &st);
    std::string bytes(st.size, '\0');
    zip_file_t* f = zip_fopen_index(z, i, 0);
    zip_fread(f, bytes.data(), st.size);
    zip_fclose(f);
    entries.push_back({st.name, bytes});
  }
  zip_discard(z);
  return entries;
}

void writeZip(const fs::path& path, const std::vector<ZipEntry>& entries) {
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_TRUE(z);
  for (const ZipEntry& e : entries) {
    // The last argument, 0, leaves the bytes with the caller; libzip reads them as late as
    // zip_close, so entries must stay alive until then.
    zip_source_t* source = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
    // libzip refuses to add a name that is there already, which is why the archive with one name
    // twice is made by changing bytes further below.
    const zip_int64_t index = zip_file_add(z, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(index, 0) << e.name << ": " << zip_strerror(z);
    if (e.link)
      zip_file_set_external_attributes(z, index, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
  }
  ASSERT_EQ(zip_close(z), 0);
}

// The reference points into the vector, and a later push_back may leave it dangling, so callers
// use it at once. A name not found fails the test and yields a shared dummy entry.
ZipEntry& entry(std::vector<ZipEntry>& entries, const std::string& name) {
  for (ZipEntry& e : entries)
    if (e.name == name) return e;
  ADD_FAILURE() << "no entry " << name;
  static ZipEntry none;
  return none;
}

// The manifest's checksums made to match the entries again, as a forger would.
void reseal(std::vector<ZipEntry>& entries) {
  // Builds the files table anew, so added entries get listed and removed ones drop out; it must
  // come after the last edit. The manifest has no checksum of its own, so an edit to it alone
  // needs no reseal.
  ZipEntry& m = entry(entries, "manifest.json");
  auto manifest = nlohmann::json::parse(m.bytes);
  manifest["files"] = nlohmann::json::object();
  for (const ZipEntry& e : entries)
    if (e.name != "manifest.json") manifest["files"][e.name]["sha256"] = sha256Hex(e.bytes);
  m.bytes = manifest.dump();
}

// Leaves the checksums as they were: after an edit to wardrobe.json the caller has to reseal, or
// the reader would stop at the checksum.
void editJson(std::vector<ZipEntry>& entries, const std::string& name,
              const std::function<void(nlohmann::json&)>& edit) {
  ZipEntry& e = entry(entries, name);
  auto doc = nlohmann::json::parse(e.bytes);
  edit(doc);
  e.bytes = doc.dump();
}

// Hostile and broken archives, each made from a good one: refused with its own line before
// anything is believed, nothing written beside it.
TEST_F(BackupTest, HostileOrBrokenArchivesAreRefusedWithTheirReason) {
  Documents from;
  Wardrobe1 wardrobe(from);
  TempDir out;
  backUp(from, wardrobe.user, out / "good.zip");
  const std::vector<ZipEntry> good = entriesOf(out / "good.zip");
  const std::string picture = "pictures/items/Shirt_0.png";

  using Edit = std::function<void(std::vector<ZipEntry>&)>;
  struct Case {
    const char* what;
    Edit edit;
    const char* message;  // nullptr: the archive is read
    Limits limits = {};
  };
  const std::string bomb(8 << 20, '\0');
  // An edit is followed by a reseal where the reader has to get past the checksums to the rule in
  // question. Those without one leave the entries alone, concern the manifest itself, or need its
  // checksums or list of files to be wrong.
  const std::vector<Case> cases = {
      {"the good archive", [](auto&) {}, nullptr},
      {"a newer minor version with fields of its own",
       [](auto& e) {
         // The major version decides: 1.9 is read like 1.0 and its unknown fields are passed over,
         // whereas 2.0 below is refused.
         editJson(e, "manifest.json", [](auto& m) {
           m["version"] = "1.9";
           m["future"] = {{"anything", 1}};
         });
         editJson(e, "wardrobe.json", [](auto& w) {
           w["pieces"][0]["fabric"] = "wool";
           w["somethingNew"] = nlohmann::json::array();
         });
         reseal(e);
       },
       nullptr},
      {"a tampered picture", [&](auto& e) { entry(e, picture).bytes = photo("clothes-hat.jpg"); },
       kChecksum},
      {"a higher major version",
       [](auto& e) { editJson(e, "manifest.json", [](auto& m) { m["version"] = "2.0"; }); },
       kNewerVersion},
      {"a version that is no version",
       [](auto& e) { editJson(e, "manifest.json", [](auto& m) { m["version"] = "one"; }); },
       kNotABackup},
      {"another format",
       [](auto& e) { editJson(e, "manifest.json", [](auto& m) { m["format"] = "zip"; }); },
       kNotABackup},
      {"no manifest",
       [](auto& e) {
         std::erase_if(e, [](const ZipEntry& z) { return z.name == "manifest.json"; });
       },
       kNotABackup},
      {"a manifest that is not JSON",
       [](auto& e) { entry(e, "manifest.json").bytes = "{\"format\":"; }, kNotABackup},
      {"a path up out of the folder",
       [&](auto& e) {
         e.push_back({"../evil.jpg", photo("clothes-hat.jpg")});
         reseal(e);
       },
       kUnsafeEntry},
      {"a path up inside the folder",
       [&](auto& e) {
         // Begins like a proper picture path, but two .. lead back to the root and the third
         // leaves it.
         e.push_back({"pictures/items/../../../evil.jpg", photo("clothes-hat.jpg")});
         reseal(e);
       },
       kUnsafeEntry},
      {"an absolute path",
       [&](auto& e) {
         e.push_back({"/tmp/evil.jpg", photo("clothes-hat.jpg")});
         reseal(e);
       },
       kUnsafeEntry},
      {"a drive letter",
       [&](auto& e) {
         e.push_back({"C:/evil.jpg", photo("clothes-hat.jpg")});
         reseal(e);
       },
       kUnsafeEntry},
      {"backslashes",
       [&](auto& e) {
         e.push_back({"pictures\\..\\..\\evil.jpg", photo("clothes-hat.jpg")});
         reseal(e);
       },
       kUnsafeEntry},
      {"a symbolic link",
       [&](auto& e) {
         // The name would pass by itself; the link mark is what gets the entry refused.
         e.push_back({"pictures/items/link.png", "/etc/passwd", true});
         reseal(e);
       },
       kUnsafeEntry},
      {"a zip bomb",
       [&](auto& e) {
         // Expects kTooLarge and not kBadPicture, so the size must be judged before the zeros are
         // taken for a picture.
         e.push_back({"pictures/items/bomb.png", bomb});
         reseal(e);
       },
       kTooLarge},
      {"more entries than the bound", [](auto&) {}, kTooLarge, Limits{.maxEntries = 5}},
      {"an entry the manifest does not list",
       [&](auto& e) {
         e.push_back({"pictures/items/extra.png", photo("clothes-hat.jpg")});
       },
       kDamaged},
      {"a listed entry that is not there",
       [&](auto& e) { std::erase_if(e, [&](const ZipEntry& z) { return z.name == picture; }); },
       kDamaged},
      {"a picture that does not decode",
       [&](auto& e) {
         entry(e, picture).bytes = "not a picture at all";
         reseal(e);
       },
       kBadPicture},
      {"malformed wardrobe JSON",
       [](auto& e) {
         entry(e, "wardrobe.json").bytes = "{\"account\": {\"name\": \"Ana\"}, \"pieces\": [";
         reseal(e);
       },
       kBadWardrobe},
      {"a piece whose file name leaves its folder",
       [](auto& e) {
         editJson(e, "wardrobe.json", [](auto& w) { w["pieces"][0]["imageFile"] = "../x.png"; });
         reseal(e);
       },
       kBadWardrobe},
      {"a field of the wrong kind",
       [](auto& e) {
         editJson(e, "wardrobe.json", [](auto& w) { w["pieces"][0]["name"] = 12; });
         reseal(e);
       },
       kBadWardrobe},
      {"a wear record of a day that is no date",
       [](auto& e) {
         editJson(e, "wardrobe.json", [](auto& w) { w["wear"][0]["date"] = "yesterday"; });
         reseal(e);
       },
       kBadWardrobe},
      {"a piece naming a picture the archive lacks",
       [](auto& e) {
         // The path is well formed but names no entry, so the answer is kDamaged, as for a listed
         // entry that is gone.
         editJson(e, "wardrobe.json",
                  [](auto& w) { w["pieces"][0]["picture"] = "pictures/items/none.png"; });
         reseal(e);
       },
       kDamaged},
      {"malformed CSV",
       [](auto& e) {
         entry(e, "items.csv").bytes = "id,name\r\n1,a\"b\r\n";
         reseal(e);
       },
       kBadWardrobe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::vector<ZipEntry> entries = good;
    c.edit(entries);
    writeZip(dir / "backup.zip", entries);
    const std::string bytes = readFile(dir / "backup.zip");
    ReadOutcome outcome;
    const auto archive = Archive::open(dir / "backup.zip", outcome, {}, c.limits);
    if (!c.message) {
      EXPECT_TRUE(archive) << outcome.message;
      EXPECT_EQ(outcome.kind, ReadOutcome::Kind::Read);
      continue;
    }
    EXPECT_FALSE(archive);
    EXPECT_EQ(outcome.kind, ReadOutcome::Kind::Refused);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(dir.files(), (std::set<std::string>{"backup.zip"}));
    EXPECT_EQ(readFile(dir / "backup.zip"), bytes);
  }

  // Files that are no whole ZIP: cut short, not one at all, two entries of one name.
  const std::string whole = readFile(out / "good.zip");
  TempDir dir;
  put(dir / "cut.zip", whole.substr(0, whole.size() / 2));
  put(dir / "text.zip", "hello");
  writeZip(dir / "twice.zip",
           {{"manifest.json", "{}"}, {"pictures/a.png", "1"}, {"pictures/b.png", "2"}});
  std::string twice = readFile(dir / "twice.zip");
  // The name stands in the entry's own header and in the directory at the archive's end, so both
  // are changed. Both names have 14 characters, which keeps the offsets valid. A replaced spot no
  // longer matches, so the search can go on from at.
  for (std::size_t at = twice.find("pictures/b.png"); at != std::string::npos;
       at = twice.find("pictures/b.png", at))
    twice.replace(at, 14, "pictures/a.png");
  put(dir / "twice.zip", twice);
  for (const auto& [file, message] : std::vector<std::pair<std::string, const char*>>{
           {"cut.zip", kDamaged}, {"text.zip", kNotABackup}, {"twice.zip", kDamaged}}) {
    SCOPED_TRACE(file);
    ReadOutcome outcome;
    EXPECT_FALSE(Archive::open(dir / file, outcome));
    EXPECT_EQ(outcome.kind, ReadOutcome::Kind::Refused);
    EXPECT_EQ(outcome.message, message);
  }
}

// A check under way is cancelled from its progress: no archive, no message to tell.
TEST_F(BackupTest, AReadIsCancelledFromItsProgress) {
  Documents from;
  Wardrobe1 wardrobe(from);
  TempDir out;
  backUp(from, wardrobe.user, out / "ana.zip");
  int calls = 0;
  ReadOutcome outcome;
  // Three calls return true and the fourth false; a count of 4 afterwards shows that the reader
  // stopped there.
  EXPECT_FALSE(Archive::open(out / "ana.zip", outcome,
                             [&](std::uint64_t, std::uint64_t) { return ++calls < 4; }));
  EXPECT_EQ(outcome.kind, ReadOutcome::Kind::Cancelled);
  EXPECT_EQ(calls, 4);
}

// The fuzz target's seed is a whole archive of the format, made without the app: it stays one
// as the reader changes, so that the fuzzing starts from inputs that pass every check.
TEST_F(BackupTest, TheFuzzSeedIsAnArchiveTheReaderTakes) {
  ReadOutcome outcome;
  const auto archive = Archive::open(
      fs::path(KELMORA_SOURCE_DIR) / "fuzz" / "seeds" / "backup" / "small.zip", outcome);
  ASSERT_TRUE(archive) << outcome.message;
  ASSERT_EQ(archive->wardrobe().pieces.size(), 1u);
  EXPECT_EQ(archive->wardrobe().pieces[0].item.brand, "=b");
  EXPECT_EQ(archive->wardrobe().outfits.at(0).recipe.layers.at(0).itemId, "1");
}

// CSV cells: quoted where RFC 4180 needs it, formulas guarded, and read back as they were.
TEST(BackupCsvTest, CellsAreQuotedGuardedAndReadBack) {
  // Pairs of a text and its cell. A text starting with =, +, -, @ or a tab gets an apostrophe in
  // front; commas, quotes, line breaks and outer spaces then call for quoting, which doubles inner
  // quotes. A text starting with '= gets one more apostrophe, so that taking one off on reading
  // gives it back, while 'plain quote cannot be mistaken for a guarded one and stays as it is.
  const std::pair<std::string, std::string> cells[] = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r\nlf", "\"cr\r\nlf\""},
      {" padded ", "\" padded \""},
      {"=1+2", "'=1+2"},
      {"+31 20 555", "'+31 20 555"},
      {"-5", "'-5"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tTab", "'\tTab"},
      {"=HYPERLINK(\"x\",\"y\")", "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\""},
      {"'=already quoted", "''=already quoted"},
      {"'plain quote", "'plain quote"},
      {"a=b", "a=b"},
      {"Рубашка 👕", "Рубашка 👕"},
  };
  std::vector<std::string> all;
  for (const auto& [text, cell] : cells) {
    EXPECT_EQ(csvCell(text), cell) << text;
    all.push_back(text);
  }
  const std::string text = csvLine(all) + csvLine({"x", "y"});
  const auto records = readCsv(text);
  ASSERT_TRUE(records.has_value());
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ(records->at(0), all);
  EXPECT_EQ(records->at(1), (std::vector<std::string>{"x", "y"}));

  // In turn: a quote within an unquoted cell, a quote left open, text after a closing quote, and a
  // carriage return without its line feed.
  for (const char* malformed : {"a\"b,c\r\n", "\"open,c\r\n", "\"closed\"after,c\r\n", "a\rb\r\n"})
    EXPECT_FALSE(readCsv(malformed).has_value()) << malformed;
  EXPECT_EQ(readCsv("a,b\nc,d"), (std::vector<std::vector<std::string>>{{"a", "b"}, {"c", "d"}}));
}

// Entry names: only relative paths of plain parts.
TEST(BackupNamesTest, OnlyPlainRelativePathsAreEntries) {
  // Dots are fine inside a part, as in a..b and .hidden; a part that is just . or .. is refused
  // below.
  for (const char* safe :
       {"manifest.json", "pictures/items/Coat_1.png", "pictures/ü/👕.png", "a..b/c", ".hidden"})
    EXPECT_TRUE(isSafeEntryName(safe)) << safe;
  for (const char* unsafe : {"", "/etc/passwd", "../x", "a/../b", "a/./b", "a//b", "a/", "C:/x",
                             "c:x", "a\\b", "..", ".", "a/\x01", "x/.."})
    EXPECT_FALSE(isSafeEntryName(unsafe)) << unsafe;
  // The bound on length: 255 bytes are taken, 256 are not.
  EXPECT_FALSE(isSafeEntryName(std::string(256, 'a')));
  EXPECT_TRUE(isSafeEntryName(std::string(255, 'a')));
}

}  // namespace
