#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kelmora {

// The operations in flight on the wardrobe's picture files: one small record file per save or
// deletion in ".kelmora/journal/", written whole and flushed (platform::writeFileAtomically:
// the file 0600, the folder 0700) before the operation touches any picture file, and removed
// once the operation is over (a save's row committed or its files removed after a failure; a
// deletion's files removed). A record still there at a start names exactly what a killed
// process left half-done, and StartupRecovery finishes or undoes that and nothing else.
//
// A record names what the operation is and whose: the files follow from it (a piece: its
// picture in "items/" + user and its thumbnail in "thumbs/" + user; an outfit: "favorites/" +
// user, and its recipe's folder in "recipes/" + user; a photo: "images/profile/"), so that no
// record can name a place elsewhere. The user id and the file name are plain file names, or no
// record is written.
class IntentJournal {
 public:
  enum class Op { Save, Delete };
  enum class Kind { Piece, Outfit, Photo };
  struct Entry {
    Op op = Op::Save;
    Kind kind = Kind::Piece;
    std::string user;
    std::string file;
    // The record's file name in the journal folder, once written.
    std::string record;
  };

  // `kelmoraDir`: the app's folder in the documents folder.
  explicit IntentJournal(std::filesystem::path kelmoraDir);

  std::filesystem::path folder() const { return _dir / "journal"; }

  // Writes the entry's record and sets entry.record; false on failure (logged by the write),
  // `error` (when given) receiving its errno. The kill points of the crash tests are not
  // passed: their pass numbers keep naming the picture files' writes.
  bool write(Entry& entry, int* error = nullptr) const;
  // Removes the entry's record (none written: nothing happens).
  void remove(const Entry& entry) const;

  // The files the entry's operation touches, as paths of plain names below the app's folder
  // (for instance {"items", "3", "Coat_1.png"}).
  static std::vector<std::vector<std::string>> files(const Entry& entry);
  // The folder of an outfit's recipe ({"recipes", user, folder}), whose files go with the
  // outfit's picture; nothing for the other kinds.
  static std::vector<std::string> recipeFolder(const Entry& entry);

  // What a start finds in the journal folder.
  struct Found {
    std::vector<Entry> entries;
    // Record files that are not records (damaged, or of no known form): left alone.
    std::vector<std::string> unknown;
    // Stray temporaries of a record's write (a process killed while writing one).
    std::vector<std::string> temporaries;
    // The folder exists and cannot be read (errno), 0 otherwise.
    int error = 0;
  };
  Found read() const;

 private:
  std::filesystem::path _dir;
};

}  // namespace kelmora
