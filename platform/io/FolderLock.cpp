#include "platform/io/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/io/FileWrite.h"

namespace platform {

std::filesystem::path FolderLock::lockFile(const std::filesystem::path& documents) {
  return documents / ".kelmora" / "kelmora.lock";
}

FolderLock FolderLock::take(const std::filesystem::path& documents) {
  FolderLock lock;
  const std::filesystem::path file = lockFile(documents);
  auto fail = [&](int e) {
    lock._state = State::Failed;
    lock._error = "cannot lock " + file.string() + ": " + std::strerror(e);
    return std::move(lock);
  };
  if (const int e = makePrivateFolders(file.parent_path())) return fail(e);
  // Its own open description: a second take() in this process conflicts like another
  // instance would. Never through a link planted at the name.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) return fail(errno);
  lock._fd = fd;
  struct stat st;
  // The mode given to open is narrowed by the umask, and an older file may be wider: the
  // file is made 0600 explicitly when it is this process's own.
  if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0600)
    ::fchmod(fd, 0600);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      lock._state = State::Held;
      return lock;
    }
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) {
      lock.release();
      lock._state = State::HeldElsewhere;
      return lock;
    }
    const int e = errno;
    lock.release();
    return fail(e);
  }
}

FolderLock::~FolderLock() {
  release();
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : _fd(std::exchange(other._fd, -1)),
      _state(std::exchange(other._state, State::Released)),
      _error(std::move(other._error)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    release();
    _fd = std::exchange(other._fd, -1);
    _state = std::exchange(other._state, State::Released);
    _error = std::move(other._error);
  }
  return *this;
}

void FolderLock::release() {
  // Closing the only descriptor of the open description lets go of the lock.
  if (_fd >= 0) ::close(_fd);
  _fd = -1;
  if (_state == State::Held) _state = State::Released;
}

}  // namespace platform
