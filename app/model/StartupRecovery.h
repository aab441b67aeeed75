#pragma once

#include <filesystem>

#include "app/model/Statements.h"

namespace kelmora {

// The pass at every start that finishes or undoes what a killed process left half-done, so
// that every row names whole files and no file lies about that no row names:
// - a temporary file of an interrupted write (see platform::writeFileAtomically) whose
//   finished file is missing while a row names it is renamed into place when it decodes;
//   every other temporary file is removed;
// - a piece whose picture is missing loses its row (and its thumbnail); a piece whose
//   thumbnail is missing gets it made again from its picture;
// - an outfit whose picture is missing loses its row; a profile row naming a missing photo
//   names none;
// - a picture or thumbnail of a piece, or an outfit, that no row names is removed (unless
//   `keepUnnamed`: a database just made again from the template names nothing, and the
//   files are then all that is left of the wardrobe).
// Each change is one line in the debug log. When the database cannot be read nothing is
// touched (and nothing logged: the start screen's read reports it).
class StartupRecovery {
 public:
  // `kelmoraDir`: the app's folder in the documents folder. `thumbLongSide`: the longer side
  // of a thumbnail made again, in pixels.
  StartupRecovery(Statements& statements, std::filesystem::path kelmoraDir, double thumbLongSide);

  // Returns the number of changes made.
  int run(bool keepUnnamed = false);

 private:
  Statements& _statements;
  std::filesystem::path _dir;
  double _thumbLongSide;
};

}  // namespace kelmora
