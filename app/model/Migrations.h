#pragma once

#include <filesystem>
#include <string>

namespace kelmora {

// The working database's schema version (SQLite's `PRAGMA user_version`) and the steps that
// bring an older database up to the version this build knows. The template database is built
// at version 0 from its SQL text, so a new wardrobe goes through the same steps as one of an
// older release.
//
// Every step runs in one transaction of its own, which also sets the version it reaches: a
// step either is applied whole and the version says so, or not at all. A database whose
// version is newer than kVersion was written by a newer build; it is never changed here (the
// app then opens it for reading only).
class Migrations {
 public:
  // The newest schema version this build knows:
  //   1  a unique index on Profile.UserName, so that two registrations of one name cannot
  //      both succeed (names are compared exactly, case included);
  //   2  Profile.FacebookId: a Facebook account's own local row, mapped to its Facebook id;
  //   3  outfits that open again: Favorites.FavRecipe, FavPhoto and FavPhotoRotation (the
  //      recipe's folder, its photo and how the photo is turned), and OutfitLayers, one row a
  //      layer of an outfit in stacking order (see OutfitStore);
  //   4  the wear diary: a piece's price (minor units and currency), brand, colour, notes
  //      and purchase date, and the Wear table of who wore which outfit or piece on which
  //      calendar date.
  //
  // Every later schema change is one more step here, with kVersion raised to its number.
  static constexpr int kVersion = 4;

  enum class Outcome {
    Current,   // the database was already at kVersion
    Migrated,  // one or more steps were applied; now at kVersion
    Newer,     // written by a newer build: left as it is
    Failed,    // a step could not be applied (one log line), or the file cannot be read as a
               // database at all (no line: its statements report it); nothing changed
  };

  // Brings the database at `file` to kVersion; a lock held elsewhere is waited for `waitMs`.
  static Outcome run(const std::filesystem::path& file, int waitMs);
  // The database's schema version; -1 when it cannot be read.
  static int version(const std::filesystem::path& file);
};

}  // namespace kelmora
