#pragma once

#include <filesystem>
#include <string>

namespace platform {

// The advisory lock that keeps one instance of the program per documents folder: an
// exclusive flock() on `.kelmora/kelmora.lock` under the folder, held for as long as the
// FolderLock lives. The kernel lets go of it when the process ends, however it ends (a crash
// or SIGKILL included), so a stale lock file never keeps the next start out.
//
// Taking the lock makes the documents folder and `.kelmora` when they are missing (0700) and
// the lock file (0600), whatever the umask; it writes nothing into the file. When another
// open description holds the lock (another instance, or another FolderLock of this process)
// the attempt fails at once, without waiting.
class FolderLock {
 public:
  enum class State {
    Held,           // this lock holds it
    HeldElsewhere,  // another instance holds it
    Failed,         // the lock file could not be made or locked; see error()
    Released,       // release() was called, or the lock was moved away
  };

  // The lock file's path for a documents folder.
  static std::filesystem::path lockFile(const std::filesystem::path& documents);

  // Takes the lock of `documents`.
  static FolderLock take(const std::filesystem::path& documents);

  FolderLock() = default;
  ~FolderLock();
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  State state() const { return _state; }
  bool held() const { return _state == State::Held; }
  // Why the lock could not be taken, when state() is Failed.
  const std::string& error() const { return _error; }
  // Lets go of the lock now.
  void release();

 private:
  int _fd = -1;
  State _state = State::Released;
  std::string _error;
};

}  // namespace platform
