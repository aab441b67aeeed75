#include "platform/io/FileWrite.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/Log.h"

namespace platform {

namespace {

// A file under a temporary name, removed again unless renamed into place.
class TempFile {
 public:
  explicit TempFile(std::filesystem::path path) : _path(std::move(path)) {
    _file = std::fopen(_path.c_str(), "wb");
    if (!_file) _error = std::strerror(errno);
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
    if (bytes.empty()) return true;  // an empty view may have no data pointer at all
    if (std::fwrite(bytes.data(), 1, bytes.size(), _file) == bytes.size()) return true;
    _error = std::strerror(errno);
    return false;
  }

  // Flushes the file to the disk, closes it and renames it to `dest`. The flush comes
  // first so that the name never points at data the disk does not hold yet.
  bool renameTo(const std::filesystem::path& dest) {
    if (!_file) return false;
    const bool synced = std::fflush(_file) == 0 && ::fsync(::fileno(_file)) == 0;
    if (!synced) _error = std::strerror(errno);
    const bool closed = std::fclose(_file) == 0;
    _file = nullptr;
    if (!synced) return false;
    if (!closed) {
      _error = std::strerror(errno);
      return false;
    }
    std::error_code ec;
    std::filesystem::rename(_path, dest, ec);
    _renamed = !ec;
    if (ec) _error = ec.message();
    return _renamed;
  }

  const std::string& error() const { return _error; }

 private:
  std::filesystem::path _path;
  FILE* _file = nullptr;
  bool _renamed = false;
  std::string _error;
};

// Two writes of one destination in one process never share a temporary name.
std::atomic<unsigned> tempCounter{0};

void logFailure(const std::filesystem::path& dest, const std::string& why) {
  log::line("Cannot write " + dest.string() + ": " + why);
}

}  // namespace

bool writeFileAtomically(const std::filesystem::path& dest, std::string_view bytes,
                         MissingFolders folders) {
  if (dest.empty() || !dest.has_filename()) {
    logFailure(dest, "no file name");
    return false;
  }
  if (folders == MissingFolders::Create && dest.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(dest.parent_path(), ec);
    if (ec) {
      logFailure(dest, ec.message());
      return false;
    }
  }
  std::filesystem::path tmpPath = dest;
  tmpPath += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++tempCounter);
  TempFile tmp(tmpPath);
  if (tmp.write(bytes) && tmp.renameTo(dest)) return true;
  logFailure(dest, tmp.error().empty() ? "write failed" : tmp.error());
  return false;
}

bool writeFileAtomically(const std::filesystem::path& dest, std::span<const uint8_t> bytes,
                         MissingFolders folders) {
  return writeFileAtomically(
      dest, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), folders);
}

}  // namespace platform
