#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/model/BackupFormat.h"
#include "app/model/OutfitRecipe.h"
#include "app/model/Records.h"
#include "app/model/Statements.h"

namespace kelmora::backup {

// A piece as the archive holds it: its row, the names of its category, type, occasion and
// season, and the entries of its files ("pictures/items/Coat_1.png"; empty: the file is not
// in the archive).
struct Piece {
  ItemRecord item;
  std::string category, type, occasion, season;
  std::string picture, thumbnail, original;

  bool operator==(const Piece&) const = default;
};

// An outfit: its row, its recipe, and the entries of its picture, its recipe's photo and each
// layer's own picture (one per layer, empty for a layer without one).
struct Outfit {
  FavoriteRecord favorite;
  OutfitRecipe recipe;
  std::string picture, photo;
  std::vector<std::string> layerPictures;

  bool operator==(const Outfit&) const = default;
};

// One account's wardrobe, read from the database before the archive is written, and read
// back from an archive. The account's password hash is never part of it.
struct Wardrobe {
  AccountRecord account;      // userPass always empty
  std::string profilePhoto;   // the photo's entry, or empty
  std::vector<Piece> pieces;  // in the order they were added
  std::vector<Outfit> outfits;
  WearRecords wear;
};

// Reads the wardrobe of the account `userId` with the entries its files will have; nothing
// (logged) when a statement failed. Runs on the thread that owns `statements`: the archive is
// written from the result on any thread.
std::optional<Wardrobe> readWardrobe(Statements& statements, const std::string& userId);

// The entry names of a piece's files, of an outfit's and of the profile photo.
std::string pieceEntry(std::string_view kind,
                       const std::string& file);  // kind: items, thumbs, originals
std::string outfitEntry(const std::string& file);
std::string recipeEntry(const std::string& folder, const std::string& file);
std::string profileEntry(const std::string& file);

// The text of wardrobe.json and items.csv for the wardrobe.
std::string wardrobeJson(const Wardrobe& wardrobe);
std::string itemsCsv(const Wardrobe& wardrobe);

// What writing an archive came to; `message` says why for Failed, in one line for the user.
struct WriteOutcome {
  enum class Kind { Written, Cancelled, Failed };
  Kind kind = Kind::Failed;
  std::string message;
  std::uint64_t bytes = 0;  // the picture bytes written
};

// Writes the archive of `wardrobe` (whose picture files are in `documentsDir`) to `dest`:
// into a new private temporary file beside it, flushed to the disk and renamed into place, so
// that `dest` is either as it was or the whole archive. `progress` hears the picture bytes
// read so far of all of them, from the calling thread; cancelling leaves no file. A file the
// rows name that is missing is left out (its entry empty in the JSON); one that is there and
// cannot be read fails the backup. `createdAt` is UTC, "YYYY-MM-DDTHH:MM:SSZ". Touches no
// database: runs on a worker thread.
WriteOutcome writeArchive(Wardrobe wardrobe, const std::filesystem::path& documentsDir,
                          const std::filesystem::path& dest, const std::string& createdAt,
                          const Progress& progress = {});

// The lines of a failed backup.
inline constexpr const char* kBackupNotWritten = "The backup could not be written.";
inline constexpr const char* kBackupDiskFull = "The backup could not be written: the disk is full.";
inline constexpr const char* kBackupPictureUnreadable =
    "The backup could not be written: a picture could not be read.";

}  // namespace kelmora::backup
