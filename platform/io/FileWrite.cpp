#include "platform/io/FileWrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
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
  TempFile(std::filesystem::path path, const std::filesystem::path& dest)
      : _path(std::move(path)), _dest(dest) {
    if (fail(injected(WriteStep::Open, _dest))) return;
    _file = std::fopen(_path.c_str(), "wb");
    if (!_file) fail(errno);
  }
  ~TempFile() {
    if (_file) std::fclose(_file);
    if (!_renamed) {
      std::error_code ec;
      std::filesystem::remove(_path, ec);
    }
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool write(std::string_view bytes) {
    if (!_file) return false;
    if (fail(injected(WriteStep::Write, _dest))) return false;
    if (bytes.empty()) return true;  // an empty view may have no data pointer at all
    if (std::fwrite(bytes.data(), 1, bytes.size(), _file) == bytes.size()) return true;
    fail(errno);
    return false;
  }

  // Flushes the file to the disk, closes it and renames it to `dest`, then flushes the
  // folder. The file's flush comes first so that the name never points at data the disk
  // does not hold yet; the folder's makes the new name itself last.
  bool renameTo(const std::filesystem::path& dest) {
    if (!_file) return false;
    // A full disk often shows only here, when the buffered bytes reach it.
    bool synced = std::fflush(_file) == 0;
    if (!synced) fail(errno);
    killPoint("after-write");
    if (synced) synced = !fail(injected(WriteStep::Sync, _dest));
    if (synced && ::fsync(::fileno(_file)) != 0) synced = !fail(errno);
    const bool closed = std::fclose(_file) == 0;
    const int closeErrno = errno;
    _file = nullptr;
    if (!synced) return false;
    if (!closed) {
      fail(closeErrno);
      return false;
    }
    killPoint("after-fsync");
    if (fail(injected(WriteStep::Rename, _dest))) return false;
    std::error_code ec;
    std::filesystem::rename(_path, dest, ec);
    _renamed = !ec;
    if (ec) {
      fail(ec.value());
      return false;
    }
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
  FILE* _file = nullptr;
  bool _renamed = false;
  int _errno = 0;
  std::string _error;
};

// Two writes of one destination in one process never share a temporary name.
std::atomic<unsigned> tempCounter{0};

void logFailure(const std::filesystem::path& dest, const std::string& why) {
  log::line("Cannot write " + dest.string() + ": " + why);
}

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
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
  if (!allDigits(tail.substr(0, dash)) || !allDigits(tail.substr(dash + 1))) return false;
  if (finalName) *finalName = std::string(name.substr(0, mark));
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
    std::error_code ec;
    std::filesystem::create_directories(dest.parent_path(), ec);
    if (ec) {
      logFailure(dest, ec.message());
      if (error) *error = ec.value();
      return false;
    }
  }
  std::filesystem::path tmpPath = dest;
  tmpPath +=
      std::string(kTempMark) + std::to_string(::getpid()) + "-" + std::to_string(++tempCounter);
  TempFile tmp(tmpPath, dest);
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
