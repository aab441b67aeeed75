#pragma once

#include <filesystem>
#include <string>

#include "app/model/BackupReader.h"
#include "app/model/Statements.h"

namespace kelmora::backup {

// What a restore came to. On Failed nothing was added and `message` says why in one line.
struct RestoreOutcome {
  enum class Kind { Restored, Cancelled, Failed };
  Kind kind = Kind::Failed;
  std::string message;
  int piecesAdded = 0, piecesKept = 0;    // kept: the account had the same piece already
  int outfitsAdded = 0, outfitsKept = 0;  // the same outfit already
};

inline constexpr const char* kRestoreNotWritten =
    "Nothing was restored: the pictures could not be written.";
inline constexpr const char* kRestoreDiskFull = "Nothing was restored: the disk is full.";
inline constexpr const char* kRestoreNotSaved =
    "Nothing was restored: the wardrobe could not be saved.";

inline constexpr const char* kRestoreNameTaken =
    "An account of this name exists already: log in to it to restore the backup there.";
inline constexpr const char* kRestoreNoAccount =
    "Nothing was restored: the account could not be made.";

// Restores the checked archive into the account `userId` of the documents folder, whole or not
// at all:
//
//   the plan   a piece (an outfit) whose picture has the same SHA-256 as one of the account's
//              is the account's already and is kept as it is (without a picture: one of the
//              same category and name, or of the same name); every other one is added under
//              its own file name, or the first free copy of it ("Coat_1.png" -> "Coat_1_2.png")
//              when the account has a file of that name; an outfit's recipe folder follows its
//              picture's name; the profile photo and fields fill only what the account lacks
//   files      a journal record for each piece, outfit and photo added (IntentJournal), then
//              every file, each written whole (PictureStore::write)
//   rows       every row in one transaction: pieces, outfits, their layers (naming the pieces
//              by their new ids), wear records (one a piece or outfit a day, as ever), profile
//   the end    the records are removed
//
// A failure or a cancel before the commit removes every file written and every record; a
// process killed in between leaves the records, and the next start removes the files no row
// names (StartupRecovery). Restoring an archive twice adds nothing the second time. `progress`
// hears the picture bytes written. `statements` is used on the calling thread only: a worker
// thread gives it a Statements of its own on the same database.
RestoreOutcome restoreArchive(const Archive& archive, Statements& statements,
                              const std::filesystem::path& documentsDir, const std::string& userId,
                              const Progress& progress = {});

// Makes a new local account with the archive's name and `password` (AccountStore's hash), then
// restores the archive into it; a restore that fails or is cancelled removes the account
// again, so that nothing is left. `userId`, when given, hears the new account's id.
RestoreOutcome restoreIntoNewAccount(const Archive& archive, Statements& statements,
                                     const std::filesystem::path& documentsDir,
                                     const std::string& password, const Progress& progress = {},
                                     std::string* userId = nullptr);

}  // namespace kelmora::backup
