#pragma once

#include <string_view>

namespace platform {

// A hook for the crash tests, which kill the program at chosen moments of a save and check
// what the next start finds. The environment variable KELMORA_KILL_AT names a step and,
// after a colon, which of its passes (1 when not given): "after-fsync", "before-commit:2".
// The step "any" counts every pass of every step. When the named pass comes, the process
// kills itself with SIGKILL, exactly as a crash or a power cut would end it: no destructor,
// no flush, no exit handler runs. Without the variable every call returns at once.
//
// Steps passed by the app: "after-write", "after-fsync", "after-rename" and
// "after-folder-sync" for each file write, "before-commit" and "after-commit" around the row
// of a save or a deletion's row, "after-replace" once a replaced outfit's row names its new
// files, "after-remove" once a deletion's files are gone, and "frame"
// on every frame while the variable is set.
void killPoint(std::string_view step);

// Whether KELMORA_KILL_AT is set (read once).
bool killPointsArmed();

// While one lives, the kill points passed are neither counted nor taken: writes of their own
// around a save (a journal record) leave the pass numbers naming the same steps as before.
class KillPointsPaused {
 public:
  KillPointsPaused();
  ~KillPointsPaused();
  KillPointsPaused(const KillPointsPaused&) = delete;
  KillPointsPaused& operator=(const KillPointsPaused&) = delete;
};

}  // namespace platform
