#include "platform/io/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/io/FileWrite.h"

namespace platform {

namespace {

// As many links as the kernel follows in one path before it gives up (ELOOP).
constexpr int kMaxLinks = 40;

std::string lastError() {
  return std::strerror(errno);
}

// The file a chain of symbolic links ends at; `error` is set when the chain is too long or a
// link cannot be read. A name that does not exist ends the chain: it is the file to make.
std::filesystem::path followLinks(std::filesystem::path path, std::string& error) {
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (hops == kMaxLinks) {
      error = std::strerror(ELOOP);
      return path;
    }
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    if (ec) {
      error = ec.message();
      return path;
    }
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
}

bool writeBytes(int fd, std::span<const uint8_t> bytes) {
  return writeAll(fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<std::string> writeDirectly(const std::filesystem::path& path,
                                         std::span<const uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return lastError();
  const bool written = writeBytes(fd, bytes);
  const std::string why = written ? std::string() : lastError();
  if (::close(fd) != 0 && written) return lastError();
  if (!written) return why;
  return std::nullopt;
}

// A temporary file beside the target, removed again unless it was renamed into place.
class Temporary {
 public:
  explicit Temporary(const std::filesystem::path& target) {
    _fd = createTemporaryBeside(target, _path);
  }
  ~Temporary() {
    if (_fd >= 0) ::close(_fd);
    if (!_renamed && !_path.empty()) ::unlink(_path.c_str());
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  int fd() const { return _fd; }
  // Flushes and closes the file, then renames it to `target`.
  bool renameTo(const std::filesystem::path& target) {
    const bool synced = ::fsync(_fd) == 0;
    const int closed = ::close(_fd);
    _fd = -1;
    if (!synced || closed != 0) return false;
    _renamed = ::rename(_path.c_str(), target.c_str()) == 0;
    return _renamed;
  }

 private:
  std::filesystem::path _path;
  int _fd = -1;
  bool _renamed = false;
};

std::optional<std::string> writeAtomically(const std::filesystem::path& path,
                                           const struct stat* existing,
                                           std::span<const uint8_t> bytes) {
  Temporary tmp(path);
  if (tmp.fd() < 0) return lastError();
  if (existing) {
    // Owner first: a change of owner clears the set-id bits that the mode then restores.
    if (::fchown(tmp.fd(), existing->st_uid, existing->st_gid) != 0 &&
        ::fchown(tmp.fd(), static_cast<uid_t>(-1), existing->st_gid) != 0) {
      // Neither is the process's to give: the new file stays its own, with the old mode.
    }
    if (::fchmod(tmp.fd(), existing->st_mode & 07777) != 0) return lastError();
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(tmp.fd(), 0666 & ~mask) != 0) return lastError();
  }
  if (!writeBytes(tmp.fd(), bytes)) return lastError();
  if (!tmp.renameTo(path)) return lastError();
  // The rename itself reaches the disk with the folder.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> writeOutputFile(const std::filesystem::path& path,
                                           std::span<const uint8_t> bytes) {
  std::string error;
  const std::filesystem::path target = followLinks(path, error);
  if (!error.empty()) return error;
  struct stat st;
  if (::stat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) return lastError();
    return writeAtomically(target, nullptr, bytes);
  }
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(st.st_mode)) return writeDirectly(target, bytes);
  return writeAtomically(target, &st, bytes);
}

}  // namespace platform
