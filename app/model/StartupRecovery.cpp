#include "app/model/StartupRecovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/apputils/BMPFunctions.h"
#include "app/apputils/PlainFileName.h"
#include "app/model/RowColumn.h"
#include "app/model/RowIds.h"
#include "platform/Log.h"
#include "platform/io/AsyncImageEncoder.h"
#include "platform/io/FileWrite.h"
#include "platform/io/ImageDecode.h"
#include "platform/time/FrameClock.h"

namespace kelmora {

namespace fs = std::filesystem;

namespace {

using Parts = std::vector<std::string>;

std::string joined(const fs::path& root, const Parts& parts) {
  fs::path path = root;
  for (const std::string& p : parts) path /= p;
  return path.string();
}

// An open folder descriptor, closed at the end of its scope.
class Folder {
 public:
  Folder() = default;
  explicit Folder(int fd) : _fd(fd) {}
  ~Folder() {
    if (_fd >= 0) ::close(_fd);
  }
  Folder(Folder&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}
  Folder& operator=(Folder&& other) noexcept {
    std::swap(_fd, other._fd);
    return *this;
  }
  int fd() const { return _fd; }
  int release() { return std::exchange(_fd, -1); }

 private:
  int _fd = -1;
};

// Opens the folder `root`/`parts`, each folder below `root` opened without following a
// symbolic link (a link there is no folder of the wardrobe: ENOTDIR). `error` gets 0 or the
// errno of the step that failed (ENOENT for a folder that is not there).
Folder openBelow(const fs::path& root, const Parts& parts, int& error) {
  Folder folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.fd() < 0) {
    error = errno;
    return {};
  }
  for (const std::string& part : parts) {
    Folder next(
        ::openat(folder.fd(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.fd() < 0) {
      // O_NOFOLLOW on a link answers ELOOP.
      error = errno == ELOOP ? ENOTDIR : errno;
      return {};
    }
    folder = std::move(next);
  }
  error = 0;
  return folder;
}

// Removes the entry `parts`.back() of the folder `root`/`parts` without following a symbolic
// link on the way (a link itself is removed, never what it points at; a folder never). 0 when
// it was removed, ENOENT when it is not there, or the errno that stopped it.
int removeBelow(const fs::path& root, const Parts& parts) {
  if (parts.empty()) return EINVAL;
  int error = 0;
  const Folder folder = openBelow(root, Parts(parts.begin(), parts.end() - 1), error);
  if (error) return error;
  struct stat st;
  if (::fstatat(folder.fd(), parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (::unlinkat(folder.fd(), parts.back().c_str(), 0) != 0) return errno;
  ::fsync(folder.fd());
  return 0;
}

struct Entry {
  std::string name;
  bool folder = false;
  bool file = false;  // a regular file or a symbolic link
};

// The entries of the folder `root`/`parts` (opened as openBelow does), in name order.
// `error` as openBelow's, or the errno of the listing.
std::vector<Entry> listBelow(const fs::path& root, const Parts& parts, int& error) {
  std::vector<Entry> out;
  Folder folder = openBelow(root, parts, error);
  if (error) return out;
  DIR* dir = ::fdopendir(folder.fd());
  if (!dir) {
    error = errno;
    return out;
  }
  const int fd = folder.release();
  errno = 0;
  while (const dirent* d = ::readdir(dir)) {
    const std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    Entry e;
    e.name = name;
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      e.folder = S_ISDIR(st.st_mode);
      e.file = S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
    }
    out.push_back(std::move(e));
    errno = 0;
  }
  if (errno != 0) error = errno;
  ::closedir(dir);
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return out;
}

// What stat() says of a file a row names.
enum class FileState { Whole, Empty, Missing, Unreadable };

// `error`, when given, gets the errno of a file that cannot be read.
FileState stateOf(const fs::path& path, int* error = nullptr) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return FileState::Missing;
    if (error) *error = errno;
    return FileState::Unreadable;
  }
  if (!S_ISREG(st.st_mode)) {
    if (error) *error = EISDIR;
    return FileState::Unreadable;
  }
  return st.st_size > 0 ? FileState::Whole : FileState::Empty;
}

// Whether each folder of `root`/`parts` that exists is a folder, not a link: a file written
// there stays in the app's tree.
bool noLinkOnTheWay(const fs::path& root, const Parts& parts) {
  fs::path path = root;
  for (const std::string& part : parts) {
    path /= part;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (!fs::exists(status)) return status.type() == fs::file_type::not_found;
    if (!fs::is_directory(status)) return false;
  }
  return true;
}

// The file as PNG bytes, encoded in one go.
std::vector<uint8_t> encodePng(const platform::PixelBufferPtr& pixels) {
  platform::FrameClock clock;
  platform::AsyncImageEncoder encoder(clock, platform::ImageFormat::Png);
  if (!encoder.start(pixels)) return {};
  // The clock is private and ticked by hand with made-up frame times, so the encoder runs to its
  // end without waiting for real frames.
  for (double t = 0; encoder.running(); t += platform::FrameClock::kFrameMs) clock.tick(t);
  return encoder.takeBytes();
}

}  // namespace

StartupRecovery::StartupRecovery(Statements& statements, fs::path kelmoraDir, double thumbLongSide,
                                 CheckMarker* marker)
    : _statements(statements),
      _dir(std::move(kelmoraDir)),
      _journal(_dir),
      _thumbLongSide(thumbLongSide),
      _marker(marker) {}

const char* StartupRecovery::describe(FullCheck why) {
  switch (why) {
    case FullCheck::None:
      return "none needed";
    case FullCheck::NoMark:
      return "no finished check has marked this wardrobe";
    case FullCheck::DatabaseChanged:
      return "the database changed since the last check";
    case FullCheck::DatabaseUnknown:
      return "the database has a journal or log beside it, or cannot be read";
    case FullCheck::JournalRecord:
      return "an operation was in flight";
    case FullCheck::JournalUnclear:
      return "the journal holds a file that is no whole record";
    case FullCheck::JournalUnreadable:
      return "the journal cannot be read";
  }
  return "";
}

void StartupRecovery::cannotRead(const std::string& what, int error) {
  platform::log::line("Recovery: cannot read " + what + ": " + std::strerror(error));
  _unreadable = true;
}

bool StartupRecovery::removeNamed(const Parts& parts, const std::string& why) {
  const int error = removeBelow(_dir, parts);
  if (error == 0) {
    platform::log::line("Recovery: removed " + joined(_dir, parts) + " (" + why + ")");
    ++_changes;
    return true;
  }
  if (error == ENOENT) return true;
  platform::log::line("Recovery: cannot remove " + joined(_dir, parts) + ": " +
                      std::strerror(error));
  return false;
}

bool StartupRecovery::removeRecipe(const IntentJournal::Entry& e, const std::string& why) {
  const Parts folder = IntentJournal::recipeFolder(e);
  if (folder.empty()) return true;
  int error = 0;
  const std::vector<Entry> entries = listBelow(_dir, folder, error);
  if (error == ENOENT) return true;
  if (error) {
    cannotRead(joined(_dir, folder), error);
    return false;
  }
  bool removed = true;
  for (const Entry& entry : entries) {
    Parts file = folder;
    file.push_back(entry.name);
    if (entry.file) removed &= removeNamed(file, why);
  }
  if (!removed) return false;
  Folder parent = openBelow(_dir, Parts(folder.begin(), folder.end() - 1), error);
  if (error == ENOENT) return true;
  if (error || ::unlinkat(parent.fd(), folder.back().c_str(), AT_REMOVEDIR) != 0) {
    if (!error) error = errno;
    if (error == ENOENT) return true;
    platform::log::line("Recovery: cannot remove " + joined(_dir, folder) + ": " +
                        std::strerror(error));
    return false;
  }
  ::fsync(parent.fd());
  return true;
}

std::optional<bool> StartupRecovery::rowNames(const IntentJournal::Entry& e) {
  std::optional<platform::db::Rows> rows;
  switch (e.kind) {
    case IntentJournal::Kind::Piece:
      rows = _statements.read("recovery",
                              "SELECT ItemId FROM Items WHERE UserId = :user AND Image = :file",
                              {{":user", e.user}, {":file", e.file}});
      break;
    case IntentJournal::Kind::Outfit:
      rows = _statements.read(
          "recovery", "SELECT FavId FROM Favorites WHERE UserId = :user AND FavImage = :file",
          {{":user", e.user}, {":file", e.file}});
      break;
    case IntentJournal::Kind::Photo:
      rows = _statements.read(
          "recovery", "SELECT UserId FROM Profile WHERE UserId = :user AND UserImage = :file",
          {{":user", e.user}, {":file", e.file}});
      break;
  }
  if (!rows) return std::nullopt;
  return !rows->empty();
}

void StartupRecovery::settle(const IntentJournal::Entry& e) {
  const std::optional<bool> named = rowNames(e);
  // The database cannot tell: the record stays for a later start.
  if (!named) {
    ++_unsettled;
    return;
  }
  const std::string what = e.file + " of user " + e.user;
  bool settled = true;
  if (e.op == IntentJournal::Op::Save && !*named) {
    // Killed before the row was committed: the files written so far go.
    for (const Parts& parts : IntentJournal::files(e))
      settled &= removeNamed(parts, "its save was interrupted before its row");
    settled &= removeRecipe(e, "its save was interrupted before its row");
    platform::log::line("Recovery: undid the interrupted save of " + what);
  } else if (e.op == IntentJournal::Op::Delete && !*named) {
    // Killed after the row went: the files left go too.
    for (const Parts& parts : IntentJournal::files(e))
      settled &= removeNamed(parts, "its row was deleted");
    settled &= removeRecipe(e, "its row was deleted");
    platform::log::line("Recovery: finished the deletion of " + what);
  } else if (e.op == IntentJournal::Op::Save) {
    platform::log::line("Recovery: the save of " + what + " was committed");
  } else {
    platform::log::line("Recovery: the deletion of " + what + " was not committed");
  }
  if (!settled) {
    ++_unsettled;
    return;
  }
  _journal.remove(e);
  ++_changes;
}

void StartupRecovery::sweepTemporaries(const Parts& folder, const Named& named) {
  int error = 0;
  const std::vector<Entry> entries = listBelow(_dir, folder, error);
  if (error && error != ENOENT) {
    if (error != ENOTDIR) cannotRead(joined(_dir, folder), error);
    return;
  }
  for (const Entry& entry : entries) {
    std::string finalName;
    if (!entry.file || !platform::isTemporaryWriteName(entry.name, &finalName)) continue;
    Parts temp = folder, dest = folder;
    temp.push_back(entry.name);
    dest.push_back(finalName);
    // A whole temporary a row waits for (an older app committed the row first) becomes
    // the file (the folder was listed without following a link).
    const fs::path tempPath = joined(_dir, temp);
    const fs::path destPath = joined(_dir, dest);
    std::error_code ec;
    if (named.count(finalName) && stateOf(destPath) == FileState::Missing &&
        fs::is_regular_file(fs::symlink_status(tempPath, ec)) &&
        platform::decodeImageFile(tempPath).ok()) {
      fs::rename(tempPath, destPath, ec);
      if (!ec) {
        platform::syncFolder(destPath.parent_path());
        platform::log::line("Recovery: finished " + destPath.string());
        ++_changes;
        continue;
      }
    }
    removeNamed(temp, "an unfinished write");
  }
}

StartupRecovery::FullCheck StartupRecovery::whyFullCheck(
    const std::optional<CheckMarker::DatabaseState>& state,
    const IntentJournal::Found& found) const {
  if (found.error) return FullCheck::JournalUnreadable;
  if (!found.entries.empty()) return FullCheck::JournalRecord;
  if (!found.unknown.empty() || !found.temporaries.empty()) return FullCheck::JournalUnclear;
  if (!_marker) return FullCheck::NoMark;
  if (!state) return FullCheck::DatabaseUnknown;
  const std::optional<CheckMarker::DatabaseState> marked = _marker->read();
  if (!marked) return FullCheck::NoMark;
  if (*marked != *state) return FullCheck::DatabaseChanged;
  return FullCheck::None;
}

void StartupRecovery::sweepMarkTemporaries() {
  if (!_marker) return;
  int error = 0;
  for (const Entry& entry : listBelow(_dir, {}, error)) {
    std::string finalName;
    if (entry.file && platform::isTemporaryWriteName(entry.name, &finalName) &&
        finalName == CheckMarker::kFileName)
      removeNamed({entry.name}, "an unfinished write");
  }
}

void StartupRecovery::lookAtFolders() {
  auto open = [&](const Parts& parts) {
    int error = 0;
    openBelow(_dir, parts, error);
    // A folder that is not there, or is a link (no folder of the wardrobe), holds nothing.
    if (error && error != ENOENT && error != ENOTDIR) cannotRead(joined(_dir, parts), error);
  };
  for (const char* kind : {"items", "thumbs", "favorites"}) {
    int error = 0;
    const std::vector<Entry> users = listBelow(_dir, {kind}, error);
    if (error && error != ENOENT && error != ENOTDIR) cannotRead((_dir / kind).string(), error);
    for (const Entry& user : users) {
      if (user.folder) {
        open({kind, user.name});
        continue;
      }
      // A user's folder the rows reach through a link: its files are read through it.
      struct stat st;
      const fs::path path = _dir / kind / user.name;
      if (!user.file) continue;
      if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) cannotRead(path.string(), errno);
      } else if (S_ISDIR(st.st_mode) && ::access(path.c_str(), R_OK | X_OK) != 0) {
        cannotRead(path.string(), errno);
      }
    }
  }
  open({"images", "profile"});
}

int StartupRecovery::run() {
  _changes = 0;
  _unreadable = false;
  _fullCheck = FullCheck::None;
  _filesLooked = 0;
  _unsettled = 0;
  // The database's state before anything reads it (a read may roll back a transaction left
  // in flight, which changes the file).
  const std::optional<CheckMarker::DatabaseState> state =
      _marker ? _marker->databaseState() : std::nullopt;
  // A database that cannot be read is the first screen's to report (the start screen's
  // read of the accounts logs it and tells the user); nothing is touched then.
  for (const char* probe :
       {"SELECT ItemId FROM Items LIMIT 1", "SELECT FavId FROM Favorites LIMIT 1",
        "SELECT UserId FROM Profile LIMIT 1"})
    if (!_statements.readQuietly(probe)) return 0;

  // 1. The operations the journal names, each finished or undone.
  const IntentJournal::Found found = _journal.read();
  _fullCheck = whyFullCheck(state, found);
  if (found.error) cannotRead(_journal.folder().string(), found.error);
  for (const IntentJournal::Entry& e : found.entries) settle(e);
  for (const std::string& name : found.unknown)
    platform::log::line("Recovery: " + (_journal.folder() / name).string() +
                        " is no record; it is left alone");
  for (const std::string& name : found.temporaries)
    removeNamed({"journal", name}, "an unfinished write");
  sweepMarkTemporaries();

  if (_fullCheck == FullCheck::None) {
    lookAtFolders();
    return _changes;
  }
  if (_marker) {
    platform::log::line(std::string("Start-up check: every piece's files are looked at: ") +
                        describe(_fullCheck));
    // Until this check has finished, the next start checks again.
    _marker->remove();
  }
  const auto items = _statements.readQuietly("SELECT ItemId, Image, UserId FROM Items");
  if (!items) return _changes;
  const auto favorites = _statements.readQuietly("SELECT FavId, FavImage, UserId FROM Favorites");
  if (!favorites) return _changes;
  const auto profiles = _statements.readQuietly("SELECT UserId, UserImage FROM Profile");
  if (!profiles) return _changes;
  const bool whole = runFullCheck(*items, *favorites, *profiles);
  // The wardrobe is marked whole only when nothing is left for a later start to look at.
  const IntentJournal::Found left = _journal.read();
  if (_marker && whole && !_unreadable && _unsettled == 0 && left.entries.empty() &&
      left.unknown.empty() && left.temporaries.empty() && !left.error) {
    if (const auto now = _marker->databaseState()) _marker->write(*now);
  }
  return _changes;
}

bool StartupRecovery::runFullCheck(const platform::db::Rows& items,
                                   const platform::db::Rows& favorites,
                                   const platform::db::Rows& profiles) {
  bool whole = true;
  // The names the rows hold, by folder.
  std::map<Parts, Named> named;
  for (const auto& r : items)
    for (const char* kind : {"items", "thumbs", "originals"})
      named[{kind, column(r, "UserId")}].insert(column(r, "Image"));
  for (const auto& r : favorites)
    named[{"favorites", column(r, "UserId")}].insert(column(r, "FavImage"));
  for (const auto& r : profiles) named[{"images", "profile"}].insert(column(r, "UserImage"));

  // 2. Temporaries of the atomic writer: a process killed in the middle of a write.
  for (const char* kind : {"items", "thumbs", "originals", "favorites"}) {
    int error = 0;
    const std::vector<Entry> users = listBelow(_dir, {kind}, error);
    if (error && error != ENOENT && error != ENOTDIR) cannotRead((_dir / kind).string(), error);
    for (const Entry& user : users)
      if (user.folder) sweepTemporaries({kind, user.name}, named[{kind, user.name}]);
  }
  sweepTemporaries({"images", "profile"}, named[{"images", "profile"}]);

  // 3. The rows' files: a missing one stays missing (the screens show it so), one that
  // cannot be read is said; a missing thumbnail is made again from a whole picture.
  int missing = 0;
  auto look = [&](const fs::path& path) {
    int error = 0;
    ++_filesLooked;
    const FileState state = stateOf(path, &error);
    if (state == FileState::Missing) ++missing;
    if (state == FileState::Unreadable) cannotRead(path.string(), error);
    return state;
  };
  for (const auto& r : items) {
    const std::string& user = column(r, "UserId");
    const std::string& image = column(r, "Image");
    if (!isRowId(user) || !isPlainFileName(image)) continue;
    const fs::path picture = _dir / "items" / user / image;
    const fs::path thumb = _dir / "thumbs" / user / image;
    const FileState pictureState = look(picture);
    int thumbError = 0;
    ++_filesLooked;
    const FileState thumbState = stateOf(thumb, &thumbError);
    if (thumbState == FileState::Unreadable) cannotRead(thumb.string(), thumbError);
    if (pictureState != FileState::Whole || thumbState != FileState::Missing ||
        !noLinkOnTheWay(_dir, {"thumbs", user}))
      continue;
    const platform::DecodedImage decoded = platform::decodeImageFile(picture);
    if (!decoded.ok()) continue;
    const platform::PixelBufferPtr& p = decoded.pixels;
    const int longer = std::max(p->width(), p->height());
    const auto small = BMPFunctions::scaleBitmapData(p, _thumbLongSide / longer);
    const std::vector<uint8_t> bytes = encodePng(small);
    if (!bytes.empty() && platform::writeFileAtomically(thumb, std::span<const uint8_t>(bytes),
                                                        platform::MissingFolders::Create)) {
      platform::log::line("Recovery: made the thumbnail of " + picture.string() + " again");
      ++_changes;
    } else {
      whole = false;
    }
  }
  for (const auto& r : favorites) {
    const std::string& user = column(r, "UserId");
    const std::string& image = column(r, "FavImage");
    if (isRowId(user) && isPlainFileName(image)) look(_dir / "favorites" / user / image);
  }
  for (const auto& r : profiles) {
    const std::string& image = column(r, "UserImage");
    if (isPlainFileName(image)) look(_dir / "images" / "profile" / image);
  }
  if (missing > 0)
    platform::log::line("Recovery: " + std::to_string(missing) +
                        " pictures named by rows are missing; the rows stay");
  return whole;
}

}  // namespace kelmora
