#pragma once

#include <string>

namespace kelmora {

// What the screen that asked for a save hears of it (a piece, an outfit, a profile photo):
// how far it has come, then exactly one of saved or failed. The caller hands it to the save
// call and shows the progress overlay from it; it reacts to a failure by keeping what the
// user typed. Model has told the user the failure's line already. The outcome must outlive
// the save (the screens, which implement it, live as long as Main).
class SaveOutcome {
 public:
  virtual ~SaveOutcome() = default;

  // 0 when the save begins, then the picture's encoding so far in whole percentages, rounded
  // down: 100 never comes, the save ends first.
  virtual void saveProgress(int percent) = 0;
  // The files are whole and the row that names them is committed.
  virtual void saveDone() = 0;
  // Nothing was saved (no file, no row); `text` is the one-line reason the user was told.
  virtual void saveFailed(const std::string& text) = 0;
};

}  // namespace kelmora
