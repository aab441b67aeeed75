#include "app/model/PictureStore.h"

#include <algorithm>
#include <functional>
#include <set>
#include <span>
#include <system_error>
#include <utility>

#include "app/apputils/PlainFileName.h"
#include "app/objects/Item.h"
#include "platform/Log.h"
#include "platform/io/FileWrite.h"

namespace kelmora {

namespace fs = std::filesystem;

namespace {

void removePictureFile(const fs::path& folder, const std::string& file) {
  if (!isPlainFileName(file)) return;
  PictureStore::removeFile(folder / file);
}

bool fileExists(const fs::path& path) {
  std::error_code ec;
  // A dangling link still takes the name.
  return fs::exists(fs::symlink_status(path, ec));
}

// The first of nameFor(1), nameFor(2), ... that names no file in any of `folders` and that
// `stored` does not hold. Two pieces can get the same computed name: after a deletion the
// items count falls back, so a new piece of the same name, ids and count as a listed one
// would be written over that piece's picture and thumbnail (and likewise an outfit over
// another's after a deletion). The copy number keeps them apart, and the row stores the name
// actually used. A name a row holds is taken even when its file is missing (its write
// failed): two rows of one name would share the newer picture, and deleting either would
// take it from both.
std::string freeFileName(const std::function<std::string(int)>& nameFor,
                         std::initializer_list<fs::path> folders,
                         const std::vector<std::string>& stored) {
  const std::set<std::string, std::less<>> named(stored.begin(), stored.end());
  for (int copy = 1;; ++copy) {
    std::string name = nameFor(copy);
    const bool taken = named.count(name) > 0 ||
                       std::any_of(folders.begin(), folders.end(),
                                   [&](const fs::path& f) { return fileExists(f / name); });
    if (!taken) return name;
  }
}

}  // namespace

PictureStore::PictureStore(fs::path documentsDir) : _documentsDir(std::move(documentsDir)) {}

fs::path PictureStore::userFolder(std::string_view kind, const std::string& userId) const {
  return _documentsDir / ".kelmora" / kind / userId;
}

fs::path PictureStore::profilePhoto(const std::string& file) const {
  return _documentsDir / ".kelmora" / "images" / "profile" / file;
}

std::string PictureStore::freeItemName(const Item& item, int itemsCount, const std::string& userId,
                                       const std::vector<std::string>& stored) const {
  return freeFileName(
      [&](int copy) { return item.fileName(itemsCount, copy); },
      {userFolder("items", userId), userFolder("thumbs", userId), userFolder("originals", userId)},
      stored);
}

std::string PictureStore::freeFavoriteName(std::string_view name, std::size_t favoritesCount,
                                           const std::string& userId,
                                           const std::vector<std::string>& stored) const {
  return freeFileName([&](int copy) { return favoriteFileName(name, favoritesCount, copy); },
                      {userFolder("favorites", userId)}, stored);
}

bool PictureStore::write(const fs::path& dest, const std::vector<uint8_t>& bytes, int* error) {
  // The write logs its own line on failure.
  return platform::writeFileAtomically(dest, std::span<const uint8_t>(bytes),
                                       platform::MissingFolders::Create, error);
}

void PictureStore::removeItemFiles(const std::string& userId, const std::string& file) const {
  removePictureFile(userFolder("items", userId), file);
  removePictureFile(userFolder("thumbs", userId), file);
  removePictureFile(userFolder("originals", userId), file);
}

void PictureStore::removeFavoriteFile(const std::string& userId, const std::string& file) const {
  removePictureFile(userFolder("favorites", userId), file);
}

void PictureStore::removeRecipeFolder(const std::string& userId, const std::string& folder) const {
  if (!isPlainFileName(userId) || !isPlainFileName(folder)) return;
  const fs::path path = userFolder("recipes", userId) / folder;
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(path, ec))) return;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
    files.push_back(it->path());
  for (const fs::path& file : files) removeFile(file);
  if (!fs::remove(path, ec) && ec)
    platform::log::line("Cannot delete " + path.string() + ": " + ec.message());
}

void PictureStore::removeFile(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (!fs::exists(status) || fs::is_directory(status)) return;
  if (!fs::remove(path, ec) && ec)
    platform::log::line("Cannot delete " + path.string() + ": " + ec.message());
}

}  // namespace kelmora
