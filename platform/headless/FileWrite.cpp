/*
 * Writes bytes to a sibling temporary file, closes it and renames it over the destination. A local
 * class owns both the handle and the temporary name, so leaving the function early also deletes
 * the partial file.
 */
#include "platform/headless/FileWrite.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <system_error>

namespace platform {

namespace {

// A file under a temporary name, removed again unless renamed into place.
class TempFile {
 public:
  explicit TempFile(std::filesystem::path path) : _path(std::move(path)) {
    _file = std::fopen(_path.c_str(), "wb");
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
    return _file && std::fwrite(bytes.data(), 1, bytes.size(), _file) == bytes.size();
  }
  // Closes the file and renames it to `dest`.
  bool renameTo(const std::filesystem::path& dest) {
    if (!_file) return false;
    // Buffered bytes may reach the disk only here, so a failed close must stop the rename.
    const bool closed = std::fclose(_file) == 0;
    // The handle is gone even when fclose fails; clearing it keeps the destructor from closing it
    // twice.
    _file = nullptr;
    if (!closed) return false;
    std::error_code ec;
    std::filesystem::rename(_path, dest, ec);
    _renamed = !ec;
    return _renamed;
  }

 private:
  std::filesystem::path _path;
  FILE* _file = nullptr;
  bool _renamed = false;
};

}  // namespace

bool writeFileAtomically(const std::filesystem::path& dest, std::string_view bytes) {
  if (dest.empty() || !dest.has_filename()) return false;
  std::filesystem::path tmpPath = dest;
  // In process 42, "a.png" is first written as "a.png.tmp-42".
  tmpPath += ".tmp-" + std::to_string(getpid());
  TempFile tmp(tmpPath);
  return tmp.write(bytes) && tmp.renameTo(dest);
}

}  // namespace platform
