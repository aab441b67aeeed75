#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/model/IntentJournal.h"
#include "app/model/Statements.h"

namespace kelmora {

// The pass at every start that finishes or undoes what a killed process left half-done, and
// only that: the operations the journal (IntentJournal) names.
// - a save whose row is not committed loses the files it wrote; a committed one loses only
//   its record; a deletion whose row is gone loses its files left; each record then goes
//   (an outfit's files are its picture and the files of its recipe's folder);
// - stray temporaries of the atomic writer (see platform::writeFileAtomically) are removed,
//   unless one is whole and a row waits for its missing file: it is renamed into place;
// - a piece whose thumbnail is missing gets it made again from its picture.
// Nothing is removed because the folders and the database disagree: a row whose file is
// missing stays (the screens show the picture as missing), a file no row names stays. A
// folder or file that cannot be read (a failed stat other than "not there") is logged and
// reported by unreadable(), never taken as missing. Nothing is removed through a symbolic
// link: every folder below the app's folder is opened without following one.
// Each change is one line in the debug log. When the database cannot be read nothing is
// touched (and nothing logged: the start screen's read reports it).
class StartupRecovery {
 public:
  // `kelmoraDir`: the app's folder in the documents folder. `thumbLongSide`: the longer side
  // of a thumbnail made again, in pixels.
  StartupRecovery(Statements& statements, std::filesystem::path kelmoraDir, double thumbLongSide);

  // Returns the number of changes made.
  int run();
  // Whether the last run found a folder or a file it could not read.
  bool unreadable() const { return _unreadable; }

 private:
  using Parts = std::vector<std::string>;
  using Named = std::set<std::string, std::less<>>;

  // Whether a row names the entry's file; nothing when the database cannot tell.
  std::optional<bool> rowNames(const IntentJournal::Entry& e);
  void settle(const IntentJournal::Entry& e);
  void sweepTemporaries(const Parts& folder, const Named& named);
  // Removes the file `parts` below the app's folder; true when it is gone (or was not there).
  bool removeNamed(const Parts& parts, const std::string& why);
  // Removes the files of the entry's recipe folder, then the folder; true when it is gone.
  bool removeRecipe(const IntentJournal::Entry& e, const std::string& why);
  void cannotRead(const std::string& what, int error);

  Statements& _statements;
  std::filesystem::path _dir;
  IntentJournal _journal;
  double _thumbLongSide;
  int _changes = 0;
  bool _unreadable = false;
};

}  // namespace kelmora
