/*
 * Walks the picture names held in the Items, Favorites and Profile rows, looks at the files they
 * name, and makes missing thumbnails of Items pictures again. start() books a tick; slice() takes
 * rows from fetch(), hands them to look(), and books the next tick until the tables are done. When
 * look() starts a decode, slice() returns without booking; the decode's callback runs
 * remakeThumbnail() and then books the next slice, so slices and decodes take turns. _table,
 * _after and _next keep the position between ticks.
 */
#include "app/model/BackgroundCheck.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <system_error>
#include <utility>

#include "app/apputils/BMPFunctions.h"
#include "app/apputils/PlainFileName.h"
#include "app/model/RowColumn.h"
#include "app/model/RowIds.h"
#include "platform/Log.h"
#include "platform/io/AsyncImageEncoder.h"
#include "platform/io/FileWrite.h"

namespace kelmora {

namespace fs = std::filesystem;

namespace {

constexpr int kRowsAReading = 16;

enum class FileState { Whole, Empty, Missing, Unreadable };

// Follows links, as stat does. `error` is written only for Unreadable, so callers use it in that
// case alone.
FileState stateOf(const fs::path& path, int& error) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    // ENOTDIR means that a parent in the path is not a folder, so the file counts as missing, not
    // as unreadable.
    if (errno == ENOENT || errno == ENOTDIR) return FileState::Missing;
    error = errno;
    return FileState::Unreadable;
  }
  if (!S_ISREG(st.st_mode)) {
    // stat succeeded, so errno says nothing here; EISDIR gives cannotRead() a text to log for
    // whatever is not a regular file.
    error = EISDIR;
    return FileState::Unreadable;
  }
  return st.st_size > 0 ? FileState::Whole : FileState::Empty;
}

// Whether `folder` is a folder below the app's folder reached through no link.
bool plainFolder(const fs::path& root, const fs::path& folder) {
  std::error_code ec;
  // Climbs from `folder` up to `root`, which is itself not checked. symlink_status does not follow
  // links, so a link to a folder fails is_directory.
  for (fs::path p = folder; p != root && p.has_relative_path(); p = p.parent_path()) {
    const fs::file_status status = fs::symlink_status(p, ec);
    if (!fs::is_directory(status)) return false;
  }
  return true;
}

// The encoder advances with its clock, so a clock of its own is ticked in a loop until it stops
// running. The call blocks for that long, and gives no bytes when the encoder does not start.
std::vector<uint8_t> encodePng(const platform::PixelBufferPtr& pixels) {
  platform::FrameClock clock;
  platform::AsyncImageEncoder encoder(clock, platform::ImageFormat::Png);
  if (!encoder.start(pixels)) return {};
  for (double t = 0; encoder.running(); t += platform::FrameClock::kFrameMs) clock.tick(t);
  return encoder.takeBytes();
}

}  // namespace

BackgroundCheck::BackgroundCheck(platform::FrameClock& clock, Statements& statements,
                                 fs::path kelmoraDir, double thumbLongSide,
                                 std::function<void()> onUnreadable)
    : _clock(clock),
      _statements(statements),
      _dir(std::move(kelmoraDir)),
      _journal(_dir),
      _thumbLongSide(thumbLongSide),
      _onUnreadable(std::move(onUnreadable)) {}

// The pending tick and the decode both hold `this`, so both are cancelled before the members go.
BackgroundCheck::~BackgroundCheck() {
  if (_call) _clock.cancel(_call);
  _load.cancel();
}

void BackgroundCheck::start() {
  _running = true;
  schedule();
}

void BackgroundCheck::schedule() {
  _call = _clock.delayedCall(platform::FrameClock::kFrameMs, [this] {
    _call = 0;
    slice();
  });
}

bool BackgroundCheck::fetch() {
  // 256 rows a query: enough for several slices, few enough that one query stays short.
  static constexpr const char* kQueries[] = {
      "SELECT ItemId AS r, UserId AS u, Image AS f FROM Items WHERE ItemId > :after "
      "ORDER BY ItemId LIMIT 256",
      "SELECT FavId AS r, UserId AS u, FavImage AS f FROM Favorites WHERE FavId > :after "
      "ORDER BY FavId LIMIT 256",
      "SELECT UserId AS r, UserId AS u, UserImage AS f FROM Profile WHERE UserId > :after "
      "ORDER BY UserId LIMIT 256",
  };
  _rows.clear();
  _next = 0;
  // _table is the index into kQueries, so the enum and the queries must keep the same order; Done
  // has no query, and slice() stops before asking for one.
  const auto rows = _statements.readQuietly(kQueries[static_cast<int>(_table)],
                                            {{":after", std::to_string(_after)}});
  if (!rows) return false;
  for (const auto& r : *rows) {
    Row row;
    row.id = std::strtoll(column(r, "r").c_str(), nullptr, 10);
    row.user = column(r, "u");
    row.file = column(r, "f");
    // The next query starts after the highest id seen. With ids 1 to 300 the queries give 256
    // rows, then 44, then none, which ends the table.
    _after = std::max(_after, row.id);
    _rows.push_back(std::move(row));
  }
  return !_rows.empty();
}

void BackgroundCheck::slice() {
  ++_slices;
  const double begin = _clock.workNow();
  // The clock is read every kRowsAReading rows: a row's look is a few microseconds.
  for (int n = 1; _table != Table::Done; ++n) {
    // n starts at 1, so the first 15 passes run without a look at the elapsed time.
    if (n % kRowsAReading == 0 && _clock.workNow() - begin >= kSliceMs) break;
    if (_next == _rows.size() && !fetch()) {
      // A failed query ends its table just as an empty one does; ids start over in the next table.
      _table = static_cast<Table>(static_cast<int>(_table) + 1);
      _after = 0;
      continue;
    }
    // A thumbnail to make again: the check goes on once it is written.
    if (look(_rows[_next++])) return;
  }
  if (_table != Table::Done) {
    schedule();
    return;
  }
  _running = false;
  if (_missing > 0)
    platform::log::line("Recovery: " + std::to_string(_missing) +
                        " pictures named by rows are missing; the rows stay");
}

void BackgroundCheck::cannotRead(const fs::path& path, int error) {
  platform::log::line("Recovery: cannot read " + path.string() + ": " + std::strerror(error));
  if (_told) return;
  _told = true;
  if (_onUnreadable) _onUnreadable();
}

bool BackgroundCheck::look(const Row& row) {
  if (!isPlainFileName(row.file)) return false;
  if (_table == Table::Profile) {
    int error = 0;
    ++_filesLooked;
    const fs::path photo = _dir / "images" / "profile" / row.file;
    const FileState state = stateOf(photo, error);
    if (state == FileState::Missing) ++_missing;
    if (state == FileState::Unreadable) cannotRead(photo, error);
    return false;
  }
  // The user id becomes a folder name in the paths below, so it is checked before they are built.
  if (!isRowId(row.user)) return false;
  const fs::path file =
      _dir / (_table == Table::Items ? "items" : "favorites") / row.user / row.file;
  int error = 0;
  ++_filesLooked;
  const FileState state = stateOf(file, error);
  if (state == FileState::Missing) ++_missing;
  if (state == FileState::Unreadable) cannotRead(file, error);
  if (_table != Table::Items) return false;
  const fs::path thumb = _dir / "thumbs" / row.user / row.file;
  int thumbError = 0;
  ++_filesLooked;
  const FileState thumbState = stateOf(thumb, thumbError);
  if (thumbState == FileState::Unreadable) cannotRead(thumb, thumbError);
  // Only a missing thumbnail of a picture that has content is made; an empty or unreadable one is
  // left as it is.
  if (state != FileState::Whole || thumbState != FileState::Missing) return false;
  _load = platform::loadPictureAsync(_clock, file, [this, row](platform::DecodedImage decoded) {
    remakeThumbnail(row, std::move(decoded));
    schedule();
  });
  return true;
}

void BackgroundCheck::remakeThumbnail(const Row& row, platform::DecodedImage decoded) {
  if (!decoded.ok()) return;
  const fs::path thumb = _dir / "thumbs" / row.user / row.file;
  // Between the look and now the piece may have gone, or its thumbnail come.
  const auto named =
      _statements.readQuietly("SELECT ItemId FROM Items WHERE UserId = :user AND Image = :file",
                              {{":user", row.user}, {":file", row.file}});
  std::error_code ec;
  // symlink_status makes even a dangling link count as present, so it is not replaced.
  if (!named || named->empty() || fs::exists(fs::symlink_status(thumb, ec))) return;
  if (fs::exists(_dir / "thumbs" / row.user) && !plainFolder(_dir, _dir / "thumbs" / row.user))
    return;
  IntentJournal::Entry intent{
      IntentJournal::Op::Save, IntentJournal::Kind::Piece, row.user, row.file, {}};
  // The entry has to be written before the thumbnail is; it is removed below whether or not that
  // write succeeded.
  if (!_journal.write(intent)) return;
  const platform::PixelBufferPtr& p = decoded.pixels;
  const int longer = std::max(p->width(), p->height());
  // The longer side sets the scale: were _thumbLongSide 200, a 1600 by 1200 picture would get
  // 0.125, which is 200 by 150.
  const auto small = BMPFunctions::scaleBitmapData(p, _thumbLongSide / longer);
  const std::vector<uint8_t> bytes = encodePng(small);
  if (!bytes.empty() && platform::writeFileAtomically(thumb, std::span<const uint8_t>(bytes),
                                                      platform::MissingFolders::Create))
    platform::log::line("Recovery: made the thumbnail of " +
                        (_dir / "items" / row.user / row.file).string() + " again");
  _journal.remove(intent);
}

}  // namespace kelmora
