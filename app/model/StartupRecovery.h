#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/model/CheckMarker.h"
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
//
// The journal, the stray temporaries of the mark and the picture folders themselves (one
// open of each user's folder) are looked at on every start. The rest, the temporaries of the
// picture folders and every row's files, is the full check, and with a CheckMarker it runs
// only when something says a process may have left work behind or the wardrobe changed
// outside this app (FullCheck below); a start without one of those reads no row's file.
// Without a marker the full check runs every time.
class StartupRecovery {
 public:
  // Why the full check ran, the first reason found.
  enum class FullCheck {
    None,
    // No recovery mark: a wardrobe that no check of this app has seen (a first start, an
    // older app's wardrobe), or a check that did not finish (killed, or one that found a
    // folder it could not read), or a recovery without a marker.
    NoMark,
    // The database is not the one the mark names: changed or replaced outside this app's
    // writes (another program, a copy put back, a migration, a transaction rolled back).
    DatabaseChanged,
    // The database's state cannot be taken (a rollback journal or write-ahead log beside it
    // holds bytes, or the file cannot be read).
    DatabaseUnknown,
    // The journal holds a record: an operation in flight when the process ended.
    JournalRecord,
    // The journal holds a temporary of a record's write, or a file that is no record (one
    // that cannot be read): what it named cannot be told.
    JournalUnclear,
    // The journal's folder cannot be read.
    JournalUnreadable,
  };

  // `kelmoraDir`: the app's folder in the documents folder. `thumbLongSide`: the longer side
  // of a thumbnail made again, in pixels. `marker`, when given, decides whether the full
  // check runs and is set again once one finds the wardrobe whole.
  StartupRecovery(Statements& statements, std::filesystem::path kelmoraDir, double thumbLongSide,
                  CheckMarker* marker = nullptr);

  // Returns the number of changes made.
  int run();
  // Whether the last run found a folder or a file it could not read.
  bool unreadable() const { return _unreadable; }
  // Why the last run's full check ran (None: it did not).
  FullCheck fullCheck() const { return _fullCheck; }
  // How many files named by rows the last run looked at.
  int filesLooked() const { return _filesLooked; }
  static const char* describe(FullCheck why);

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
  FullCheck whyFullCheck(const std::optional<CheckMarker::DatabaseState>& state,
                         const IntentJournal::Found& found) const;
  // The picture folders and each user's folder in them can be opened.
  void lookAtFolders();
  void sweepMarkTemporaries();
  // Temporaries of the picture folders, and every row's files.
  bool runFullCheck(const platform::db::Rows& items, const platform::db::Rows& favorites,
                    const platform::db::Rows& profiles);

  Statements& _statements;
  std::filesystem::path _dir;
  IntentJournal _journal;
  double _thumbLongSide;
  CheckMarker* _marker;
  int _changes = 0;
  bool _unreadable = false;
  FullCheck _fullCheck = FullCheck::None;
  int _filesLooked = 0;
  // Records the last run could not settle (the database could not tell).
  int _unsettled = 0;
};

}  // namespace kelmora
