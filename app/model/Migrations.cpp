#include "app/model/Migrations.h"

#include <string>
#include <string_view>

#include "app/model/RowColumn.h"
#include "app/model/RowIds.h"
#include "platform/Log.h"
#include "platform/io/Database.h"

namespace kelmora {

namespace {

using platform::db::Connection;
using platform::db::Rows;
using platform::db::Statement;

// Runs one statement to its end, keeping the rows it returns when `rows` is given; false
// with `error` set when it fails.
bool exec(Connection& c, std::string_view sql, std::string& error, Rows* rows = nullptr) {
  Statement statement(c, sql);
  for (;;) {
    const Statement::Step s = statement.step();
    if (s == Statement::Step::Row) {
      if (rows) rows->push_back(statement.row());
      continue;
    }
    if (s == Statement::Step::Error) {
      error = statement.error();
      return false;
    }
    return true;
  }
}

int readVersion(Connection& c, std::string& error) {
  Rows rows;
  if (!exec(c, "PRAGMA user_version", error, &rows)) return -1;
  const std::string& text = rows.empty() ? std::string() : column(rows.front(), "user_version");
  int version = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9' || version > 100000) {
      error = "the schema version is not a number: " + text;
      return -1;
    }
    version = version * 10 + (ch - '0');
  }
  return version;
}

// Step 1: one account a name. The index compares names exactly (SQLite's binary collation),
// as the login does. A database of an older release may already hold two accounts of one
// name; both keep their name and their login (renaming one would lock its owner out): the
// oldest account of each name is in the index, so no new account can take the name, and the
// later ones stay outside it (a partial index naming their ids).
bool uniqueUserNames(Connection& c, std::string& error) {
  Rows later;
  if (!exec(c,
            "SELECT p.UserId AS UserId FROM Profile p WHERE p.UserName IS NOT NULL AND EXISTS "
            "(SELECT 1 FROM Profile q WHERE q.UserName = p.UserName AND q.UserId < p.UserId) "
            "ORDER BY p.UserId",
            error, &later))
    return false;
  std::string sql = "CREATE UNIQUE INDEX ProfileByUserName ON Profile (UserName)";
  if (!later.empty()) {
    std::string ids;
    for (const platform::db::Row& row : later) {
      const std::string& id = column(row, "UserId");
      // UserId is the table's integer key, so this holds; the text is put into SQL only then.
      if (!isRowId(id)) {
        error = "an account's id is not a number";
        return false;
      }
      ids += (ids.empty() ? "" : ", ") + id;
    }
    sql += " WHERE UserId NOT IN (" + ids + ")";
    platform::log::line("Schema step 1: " + std::to_string(later.size()) +
                        " account(s) share a name with an older account and keep it");
  }
  return exec(c, sql, error);
}

// Step 2: Facebook accounts get local rows of their own. A Facebook login used to take the
// Facebook id itself as the local user id, so that id could name a local account's wardrobe.
// Which old rows and folders were a Facebook user's cannot be known: every existing row stays
// a local account, and Facebook users start with a row of their own at their next login.
bool facebookAccounts(Connection& c, std::string& error) {
  return exec(c, "ALTER TABLE Profile ADD COLUMN FacebookId TEXT", error) &&
         exec(c,
              "CREATE UNIQUE INDEX ProfileByFacebookId ON Profile (FacebookId) "
              "WHERE FacebookId IS NOT NULL",
              error);
}

// Step 3: an outfit keeps its recipe beside its picture. The favourites of older releases get
// no recipe (FavRecipe NULL): they open as their picture only. A layer row names the piece it
// came from, which may be deleted later (no foreign key: the outfit keeps the layer's place,
// and its own picture when it has one), and the favourite it belongs to, whose deletion takes
// the layer rows with it.
bool outfitRecipes(Connection& c, std::string& error) {
  return exec(c, "ALTER TABLE Favorites ADD COLUMN FavRecipe TEXT", error) &&
         exec(c, "ALTER TABLE Favorites ADD COLUMN FavPhoto TEXT", error) &&
         exec(c, "ALTER TABLE Favorites ADD COLUMN FavPhotoRotation REAL", error) &&
         exec(c,
              "CREATE TABLE OutfitLayers ("
              "FavId INTEGER NOT NULL, "
              "Depth INTEGER NOT NULL, "
              "ItemId INTEGER, "
              "LayerImage TEXT, "
              "X REAL NOT NULL, Y REAL NOT NULL, "
              "ScaleX REAL NOT NULL, ScaleY REAL NOT NULL, "
              "Rotation REAL NOT NULL, Alpha REAL NOT NULL, "
              "PRIMARY KEY (FavId, Depth))",
              error) &&
         exec(c, "CREATE INDEX OutfitLayersByItem ON OutfitLayers (ItemId)", error);
}

// Step 4: the wear diary. A piece gets what its owner may tell of it besides its name: its
// price in whole minor units of its currency (an ISO 4217 code), its brand, colour, notes
// and purchase date (a calendar date, "YYYY-MM-DD"); every one may stay empty. A wear record
// says that a user wore an outfit or a piece on a calendar date, the local date of the
// person who wrote it (never an instant, so a change of time zone moves no record), and
// when it was written (UTC, ISO 8601). One piece or one outfit counts once a day: the
// indexes refuse a second record of it on that date.
bool wearDiary(Connection& c, std::string& error) {
  return exec(c, "ALTER TABLE Items ADD COLUMN Price INTEGER", error) &&
         exec(c, "ALTER TABLE Items ADD COLUMN Currency TEXT", error) &&
         exec(c, "ALTER TABLE Items ADD COLUMN Brand TEXT", error) &&
         exec(c, "ALTER TABLE Items ADD COLUMN Colour TEXT", error) &&
         exec(c, "ALTER TABLE Items ADD COLUMN Notes TEXT", error) &&
         exec(c, "ALTER TABLE Items ADD COLUMN PurchaseDate TEXT", error) &&
         exec(c,
              "CREATE TABLE Wear ("
              "WearId INTEGER PRIMARY KEY AUTOINCREMENT, "
              "UserId INTEGER NOT NULL, "
              "WornOn TEXT NOT NULL CHECK (WornOn GLOB "
              "'[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'), "
              "FavId INTEGER, "
              "ItemId INTEGER, "
              "WrittenAt TEXT NOT NULL, "
              "CHECK ((FavId IS NULL) <> (ItemId IS NULL)))",
              error) &&
         exec(c,
              "CREATE UNIQUE INDEX WearOfPieceOncePerDay ON Wear (UserId, WornOn, ItemId) "
              "WHERE ItemId IS NOT NULL",
              error) &&
         exec(c,
              "CREATE UNIQUE INDEX WearOfOutfitOncePerDay ON Wear (UserId, WornOn, FavId) "
              "WHERE FavId IS NOT NULL",
              error);
}

struct Step {
  int version;  // the version the database has once the step is applied
  bool (*apply)(Connection&, std::string&);
};

constexpr Step kSteps[] = {
    {1, uniqueUserNames},
    {2, facebookAccounts},
    {3, outfitRecipes},
    {4, wearDiary},
};
static_assert(sizeof(kSteps) / sizeof(kSteps[0]) == Migrations::kVersion);

void logFailure(int version, const std::string& error) {
  platform::log::line("Schema step " + std::to_string(version) + " failed: " + error);
}

}  // namespace

int Migrations::version(const std::filesystem::path& file) {
  Connection c(file, platform::db::OpenMode::ReadOnly, 0);
  std::string error;
  return c.isOpen() ? readVersion(c, error) : -1;
}

Migrations::Outcome Migrations::run(const std::filesystem::path& file, int waitMs) {
  Connection c(file, platform::db::OpenMode::Existing, waitMs);
  std::string error;
  // Read outside a transaction first: a current or newer database is not written at all.
  const int found = c.isOpen() ? readVersion(c, error) : -1;
  // A file that cannot be opened or read as a database is left as it is, without a line of
  // its own: the statements that follow report it as they always do.
  if (found < 0) return Outcome::Failed;
  if (found > kVersion) {
    platform::log::line("The wardrobe was written by a newer version of the app (schema " +
                        std::to_string(found) + "): it is opened read-only");
    return Outcome::Newer;
  }
  if (found == kVersion) return Outcome::Current;

  for (const Step& step : kSteps) {
    if (step.version <= found) continue;
    // The write lock is taken at once, so that the version read inside is the one the step
    // builds on.
    bool ok = exec(c, "BEGIN IMMEDIATE", error);
    if (!ok) {
      logFailure(step.version, error);
      return Outcome::Failed;
    }
    const int now = readVersion(c, error);
    if (now >= step.version) {
      std::string ignored;
      exec(c, "ROLLBACK", ignored);
      continue;
    }
    ok = now == step.version - 1;
    if (!ok) error = "the database is at version " + std::to_string(now);
    ok = ok && step.apply(c, error) &&
         exec(c, "PRAGMA user_version = " + std::to_string(step.version), error) &&
         exec(c, "COMMIT", error);
    if (!ok) {
      std::string ignored;
      exec(c, "ROLLBACK", ignored);
      logFailure(step.version, error);
      return Outcome::Failed;
    }
  }
  return Outcome::Migrated;
}

}  // namespace kelmora
