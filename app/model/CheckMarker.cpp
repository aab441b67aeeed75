#include "app/model/CheckMarker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/Log.h"
#include "platform/io/FileWrite.h"
#include "platform/io/KillPoint.h"

namespace kelmora {

namespace fs = std::filesystem;

namespace {

constexpr const char* kHeader = "kelmora-checked 1";
// SQLite's header: the write and read versions (2 in write-ahead-log mode) and the file
// change counter, big-endian.
constexpr int kWriteVersion = 18;
constexpr int kReadVersion = 19;
constexpr int kChangeCounter = 24;
constexpr int kHeaderBytes = 100;

// Whether a file beside the database holds bytes (a transaction in flight, or a log).
bool sideFileInUse(const fs::path& database) {
  for (const char* suffix : {"-journal", "-wal"}) {
    struct stat st;
    const std::string side = database.string() + suffix;
    if (::stat(side.c_str(), &st) == 0) {
      if (st.st_size > 0 || std::string(suffix) == "-wal") return true;
    } else if (errno != ENOENT) {
      return true;
    }
  }
  return false;
}

}  // namespace

CheckMarker::CheckMarker(fs::path kelmoraDir, fs::path database)
    : _dir(std::move(kelmoraDir)), _database(std::move(database)) {}

std::optional<CheckMarker::DatabaseState> CheckMarker::databaseState() const {
  const int fd = ::open(_database.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::array<unsigned char, kHeaderBytes> header{};
  const bool read =
      ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      ::pread(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
  ::close(fd);
  if (!read || header[kWriteVersion] != 1 || header[kReadVersion] != 1) return std::nullopt;
  if (sideFileInUse(_database)) return std::nullopt;
  DatabaseState state;
  state.device = st.st_dev;
  state.inode = st.st_ino;
  state.size = static_cast<std::uint64_t>(st.st_size);
  state.modifiedNs =
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  for (int i = 0; i < 4; ++i)
    state.changeCounter = (state.changeCounter << 8) | header[kChangeCounter + i];
  return state;
}

std::optional<CheckMarker::DatabaseState> CheckMarker::read() const {
  struct stat st;
  // A few short lines; anything else (a link, a folder, a large file) is no mark of ours.
  if (::lstat(file().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 256)
    return std::nullopt;
  std::ifstream in(file());
  std::string header;
  DatabaseState s;
  if (!std::getline(in, header) || header != kHeader) return std::nullopt;
  if (!(in >> s.device >> s.inode >> s.size >> s.modifiedNs >> s.changeCounter))
    return std::nullopt;
  return s;
}

bool CheckMarker::write(const DatabaseState& s) {
  std::ostringstream text;
  text << kHeader << "\n"
       << s.device << " " << s.inode << " " << s.size << " " << s.modifiedNs << " "
       << s.changeCounter << "\n";
  // The crash tests' kill points keep naming the picture files' writes.
  const platform::KillPointsPaused paused;
  if (!platform::writeFileAtomically(file(), text.str(), platform::MissingFolders::Create))
    return false;
  ++_writes;
  return true;
}

void CheckMarker::remove() {
  std::error_code ec;
  if (fs::remove(file(), ec))
    platform::syncFolder(_dir);
  else if (ec)
    platform::log::line("Recovery mark: cannot remove " + file().string() + ": " + ec.message());
}

void CheckMarker::follow(const std::optional<DatabaseState>& before) {
  const std::optional<DatabaseState> marked = read();
  if (!marked) return;
  const std::optional<DatabaseState> after = databaseState();
  if (before && after && *marked == *before) {
    if (*after == *before) return;
    // One transaction moves the counter on by one; more, or a file replaced, is not this
    // write's alone.
    if (after->device == before->device && after->inode == before->inode &&
        after->changeCounter - before->changeCounter <= 1 && write(*after))
      return;
  }
  remove();
}

}  // namespace kelmora
