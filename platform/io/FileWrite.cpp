#include "platform/io/FileWrite.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "platform/Log.h"
#include "platform/io/KillPoint.h"

namespace platform {

namespace {

constexpr std::string_view kTempMark = ".tmp-";

std::mutex faultMutex;
WriteFault& fault() {
  static WriteFault f;
  return f;
}

// The errno the test seam asks for at this step, or 0.
int injected(WriteStep step, const std::filesystem::path& dest) {
  std::lock_guard<std::mutex> lock(faultMutex);
  return fault() ? fault()(step, dest) : 0;
}

// A file under a temporary name, removed again unless renamed into place.
class TempFile {
 public:
  explicit TempFile(const std::filesystem::path& dest) : _dest(dest) {
    if (fail(injected(WriteStep::Open, _dest))) return;
    _fd = createTemporaryBeside(_dest, _path);
    if (_fd < 0) fail(errno);
  }
  ~TempFile() {
    if (_fd >= 0) ::close(_fd);
    if (!_renamed && !_path.empty()) ::unlink(_path.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool write(std::string_view bytes) {
    if (_fd < 0) return false;
    if (fail(injected(WriteStep::Write, _dest))) return false;
    if (writeAll(_fd, bytes)) return true;
    fail(errno);
    return false;
  }

  // Flushes the file to the disk, closes it and renames it to `dest`, then flushes the
  // folder. The file's flush comes first so that the name never points at data the disk
  // does not hold yet; the folder's makes the new name itself last.
  bool renameTo(const std::filesystem::path& dest) {
    if (_fd < 0) return false;
    killPoint("after-write");
    bool synced = !fail(injected(WriteStep::Sync, _dest));
    // A full disk often shows only here, when the written bytes reach it.
    if (synced && ::fsync(_fd) != 0) synced = !fail(errno);
    const bool closed = ::close(_fd) == 0;
    const int closeErrno = errno;
    _fd = -1;
    if (!synced) return false;
    if (!closed) {
      fail(closeErrno);
      return false;
    }
    killPoint("after-fsync");
    if (fail(injected(WriteStep::Rename, _dest))) return false;
    if (::rename(_path.c_str(), dest.c_str()) != 0) {
      fail(errno);
      return false;
    }
    _renamed = true;
    killPoint("after-rename");
    // The file is in place; a folder that cannot be flushed (some file systems refuse)
    // leaves it there and is only logged.
    const std::filesystem::path folder = dest.has_parent_path() ? dest.parent_path() : ".";
    if (!syncFolder(folder)) log::line("Cannot flush the folder " + folder.string());
    killPoint("after-folder-sync");
    return true;
  }

  const std::string& error() const { return _error; }
  int errorNumber() const { return _errno; }

 private:
  // Records a failure with errno `e`; true when there is one.
  bool fail(int e) {
    if (e == 0) return false;
    if (_errno == 0) {
      _errno = e;
      _error = std::strerror(e);
    }
    return true;
  }

  std::filesystem::path _path;
  std::filesystem::path _dest;
  int _fd = -1;
  bool _renamed = false;
  int _errno = 0;
  std::string _error;
};

// The random part of a temporary's name: 16 hex digits from the system's generator.
std::string randomHex() {
  uint64_t value = 0;
  size_t got = 0;
  auto* raw = reinterpret_cast<unsigned char*>(&value);
  while (got < sizeof value) {
    const ssize_t n = ::getrandom(raw + got, sizeof value - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got < sizeof value) {
    // No generator to be had: the clock and a counter still keep the name unguessable
    // enough to fail O_EXCL rather than follow anything.
    static std::atomic<uint64_t> fallback{0};
    value ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
             (++fallback * 0x9E3779B97F4A7C15ull);
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

int makePrivateFolders(const std::filesystem::path& folder) {
  std::filesystem::path path;
  for (const std::filesystem::path& part : folder) {
    path /= part;
    if (part.empty() || part == "/" || part == "." || part == "..") continue;
    if (::mkdir(path.c_str(), 0700) == 0) {
      // mkdir's mode is narrowed by the umask; the folder is made private explicitly.
      if (::chmod(path.c_str(), 0700) != 0) return errno;
      continue;
    }
    if (errno != EEXIST) return errno;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  }
  return 0;
}

namespace {

void logFailure(const std::filesystem::path& dest, const std::string& why) {
  log::line("Cannot write " + dest.string() + ": " + why);
}

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool allHexDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

void setWriteFault(WriteFault f) {
  std::lock_guard<std::mutex> lock(faultMutex);
  fault() = std::move(f);
}

bool isTemporaryWriteName(std::string_view name, std::string* finalName) {
  const size_t mark = name.rfind(kTempMark);
  if (mark == std::string_view::npos || mark == 0) return false;
  const std::string_view tail = name.substr(mark + kTempMark.size());
  const size_t dash = tail.find('-');
  if (dash == std::string_view::npos) return false;
  // The process id, then the random part (older versions wrote a decimal counter there).
  if (!allDigits(tail.substr(0, dash)) || !allHexDigits(tail.substr(dash + 1))) return false;
  if (finalName) *finalName = std::string(name.substr(0, mark));
  return true;
}

int createTemporaryBeside(const std::filesystem::path& dest, std::filesystem::path& path) {
  // A name already taken (a stray of an earlier run, or anything planted there) is never
  // opened: another random name is tried, a few times.
  for (int attempt = 0; attempt < 8; ++attempt) {
    path = dest;
    path += std::string(kTempMark) + std::to_string(::getpid()) + "-" + randomHex();
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      const int e = errno;
      path.clear();
      errno = e;
      return -1;
    }
    // The mode given to open is narrowed by the umask; the file is made 0600 explicitly.
    if (::fchmod(fd, 0600) != 0) {
      const int e = errno;
      ::close(fd);
      ::unlink(path.c_str());
      path.clear();
      errno = e;
      return -1;
    }
    return fd;
  }
  path.clear();
  errno = EEXIST;
  return -1;
}

bool writeAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool syncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool writeFileAtomically(const std::filesystem::path& dest, std::string_view bytes,
                         MissingFolders folders, int* error) {
  if (error) *error = 0;
  if (dest.empty() || !dest.has_filename()) {
    logFailure(dest, "no file name");
    if (error) *error = EINVAL;
    return false;
  }
  if (folders == MissingFolders::Create && dest.has_parent_path()) {
    if (const int e = makePrivateFolders(dest.parent_path())) {
      logFailure(dest, std::strerror(e));
      if (error) *error = e;
      return false;
    }
  }
  TempFile tmp(dest);
  if (tmp.write(bytes) && tmp.renameTo(dest)) return true;
  logFailure(dest, tmp.error().empty() ? "write failed" : tmp.error());
  if (error) *error = tmp.errorNumber() != 0 ? tmp.errorNumber() : EIO;
  return false;
}

bool writeFileAtomically(const std::filesystem::path& dest, std::span<const uint8_t> bytes,
                         MissingFolders folders, int* error) {
  return writeFileAtomically(
      dest, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), folders,
      error);
}

}  // namespace platform
