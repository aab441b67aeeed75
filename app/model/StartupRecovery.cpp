#include "app/model/StartupRecovery.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/apputils/BMPFunctions.h"
#include "app/apputils/PlainFileName.h"
#include "app/model/RowColumn.h"
#include "platform/Log.h"
#include "platform/io/AsyncImageEncoder.h"
#include "platform/io/FileWrite.h"
#include "platform/io/ImageDecode.h"
#include "platform/time/FrameClock.h"

namespace kelmora {

namespace fs = std::filesystem;

namespace {

// (user id, file name) of every row that names a file.
using Named = std::set<std::pair<std::string, std::string>, std::less<>>;

bool wholeFile(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (!fs::is_regular_file(status)) return false;
  return fs::file_size(path, ec) > 0 && !ec;
}

void removeFile(const fs::path& path, const std::string& why) {
  std::error_code ec;
  if (fs::remove(path, ec))
    platform::log::line("Recovery: removed " + path.string() + " (" + why + ")");
  else if (ec)
    platform::log::line("Recovery: cannot remove " + path.string() + ": " + ec.message());
}

// The regular files of one folder, in name order (stable logs); none when it is missing.
std::vector<fs::path> filesOf(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fileEc;
    if (it->is_regular_file(fileEc) || it->is_symlink(fileEc)) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The sub-folders of a kind's folder: one per user id.
std::vector<fs::path> userFoldersOf(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code dirEc;
    if (it->is_directory(dirEc) && !it->is_symlink(dirEc)) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The file as PNG bytes, encoded in one go.
std::vector<uint8_t> encodePng(const platform::PixelBufferPtr& pixels) {
  platform::FrameClock clock;
  platform::AsyncImageEncoder encoder(clock, platform::ImageFormat::Png);
  if (!encoder.start(pixels)) return {};
  for (double t = 0; encoder.running(); t += platform::FrameClock::kFrameMs) clock.tick(t);
  return encoder.takeBytes();
}

}  // namespace

StartupRecovery::StartupRecovery(Statements& statements, fs::path kelmoraDir, double thumbLongSide)
    : _statements(statements), _dir(std::move(kelmoraDir)), _thumbLongSide(thumbLongSide) {}

int StartupRecovery::run(bool keepUnnamed) {
  // A database that cannot be read is the first screen's to report (the start screen's
  // read of the accounts logs it and tells the user); nothing is touched then.
  const auto items = _statements.readQuietly("SELECT ItemId, Image, UserId FROM Items");
  if (!items) return 0;
  const auto favorites = _statements.readQuietly("SELECT FavId, FavImage, UserId FROM Favorites");
  if (!favorites) return 0;
  const auto profiles = _statements.readQuietly("SELECT UserId, UserImage FROM Profile");
  if (!profiles) return 0;
  int changes = 0;
  Named itemNames, favoriteNames;
  std::set<std::string, std::less<>> photoNames;
  for (const auto& r : *items) itemNames.emplace(column(r, "UserId"), column(r, "Image"));
  for (const auto& r : *favorites)
    favoriteNames.emplace(column(r, "UserId"), column(r, "FavImage"));
  for (const auto& r : *profiles)
    if (!column(r, "UserImage").empty()) photoNames.insert(column(r, "UserImage"));

  // 1. Temporary files: renamed into place when a row waits for them and they are whole,
  // removed otherwise.
  auto sweepTemporaries = [&](const fs::path& folder,
                              const std::function<bool(const std::string&)>& wanted) {
    for (const fs::path& file : filesOf(folder)) {
      std::string finalName;
      if (!platform::isTemporaryWriteName(file.filename().string(), &finalName)) continue;
      const fs::path dest = folder / finalName;
      std::error_code ec;
      if (wanted(finalName) && !fs::exists(fs::symlink_status(dest, ec)) &&
          platform::decodeImageFile(file).ok()) {
        fs::rename(file, dest, ec);
        if (!ec) {
          platform::syncFolder(folder);
          platform::log::line("Recovery: finished " + dest.string());
          ++changes;
          continue;
        }
      }
      removeFile(file, "an unfinished write");
      ++changes;
    }
  };
  for (const char* kind : {"items", "thumbs", "favorites"}) {
    const Named& named = std::string_view(kind) == "favorites" ? favoriteNames : itemNames;
    for (const fs::path& folder : userFoldersOf(_dir / kind)) {
      const std::string user = folder.filename().string();
      sweepTemporaries(folder, [&](const std::string& f) { return named.count({user, f}) > 0; });
    }
  }
  sweepTemporaries(_dir / "images" / "profile",
                   [&](const std::string& f) { return photoNames.count(f) > 0; });

  // 2. Rows whose files are missing.
  for (const auto& r : *items) {
    const std::string& id = column(r, "ItemId");
    const std::string& user = column(r, "UserId");
    const std::string& image = column(r, "Image");
    if (!isPlainFileName(image)) continue;
    const fs::path picture = _dir / "items" / user / image;
    const fs::path thumb = _dir / "thumbs" / user / image;
    platform::DecodedImage decoded;
    if (wholeFile(picture) && !wholeFile(thumb)) decoded = platform::decodeImageFile(picture);
    if (!wholeFile(picture) || (!wholeFile(thumb) && !decoded.ok())) {
      if (_statements.write("recovery", "DELETE FROM Items WHERE ItemId = :id", {{":id", id}})) {
        platform::log::line("Recovery: removed the piece " + image + " of user " + user +
                            ": its picture is missing or damaged");
        std::error_code ec;
        if (fs::exists(fs::symlink_status(picture, ec))) removeFile(picture, "damaged");
        if (fs::exists(fs::symlink_status(thumb, ec))) removeFile(thumb, "its piece is gone");
        itemNames.erase({user, image});
        ++changes;
      }
      continue;
    }
    if (decoded.ok()) {
      const platform::PixelBufferPtr& p = decoded.pixels;
      const int longer = std::max(p->width(), p->height());
      const auto small = BMPFunctions::scaleBitmapData(p, _thumbLongSide / longer);
      const std::vector<uint8_t> bytes = encodePng(small);
      if (!bytes.empty() && platform::writeFileAtomically(thumb, std::span<const uint8_t>(bytes),
                                                          platform::MissingFolders::Create)) {
        platform::log::line("Recovery: made the thumbnail of " + picture.string() + " again");
        ++changes;
      }
    }
  }
  for (const auto& r : *favorites) {
    const std::string& user = column(r, "UserId");
    const std::string& image = column(r, "FavImage");
    if (!isPlainFileName(image) || wholeFile(_dir / "favorites" / user / image)) continue;
    if (_statements.write("recovery", "DELETE FROM Favorites WHERE FavId = :id",
                          {{":id", column(r, "FavId")}})) {
      platform::log::line("Recovery: removed the outfit " + image + " of user " + user +
                          ": its picture is missing");
      favoriteNames.erase({user, image});
      ++changes;
    }
  }
  for (const auto& r : *profiles) {
    const std::string& image = column(r, "UserImage");
    if (image.empty() || !isPlainFileName(image) || wholeFile(_dir / "images" / "profile" / image))
      continue;
    if (_statements.write("recovery", "UPDATE Profile SET UserImage = '' WHERE UserId = :id",
                          {{":id", column(r, "UserId")}})) {
      platform::log::line("Recovery: user " + column(r, "UserId") + " has no photo: " + image +
                          " is missing");
      ++changes;
    }
  }

  // 3. Files no row names: a save killed after its files and before its row.
  if (keepUnnamed) return changes;
  for (const char* kind : {"items", "thumbs", "favorites"}) {
    const Named& named = std::string_view(kind) == "favorites" ? favoriteNames : itemNames;
    for (const fs::path& folder : userFoldersOf(_dir / kind)) {
      const std::string user = folder.filename().string();
      for (const fs::path& file : filesOf(folder)) {
        if (named.count({user, file.filename().string()})) continue;
        removeFile(file, "no row names it");
        ++changes;
      }
    }
  }
  return changes;
}

}  // namespace kelmora
