#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kelmora {

class Item;

// The wardrobe's picture files under the documents folder: ".kelmora/items/" + user id + "/"
// (piece pictures, PNG), ".kelmora/thumbs/" + user id + "/" (their thumbnails, PNG, same file
// names), ".kelmora/favorites/" + user id + "/" (outfits, JPEG) and
// ".kelmora/images/profile/" (profile photos, JPEG). No folder is made on its own: writing a
// file makes every missing folder on its path.
class PictureStore {
 public:
  explicit PictureStore(std::filesystem::path documentsDir);

  // ".kelmora/" + kind + "/" + userId in the documents folder.
  std::filesystem::path userFolder(std::string_view kind, const std::string& userId) const;
  // The profile photo `file` of the profile folder.
  std::filesystem::path profilePhoto(const std::string& file) const;

  // The file name of a new piece: Item::fileName with the items count, and the first free
  // copy number when a file of the user's picture or thumbnail folder, or one of `stored`
  // (the names the user's rows hold), already has that name.
  std::string freeItemName(const Item& item, int itemsCount, const std::string& userId,
                           const std::vector<std::string>& stored) const;
  // The file name of a new outfit: favoriteFileName(name, count), with a copy number like a
  // piece's when the user's favourites folder or `stored` already has it.
  std::string freeFavoriteName(std::string_view name, std::size_t favoritesCount,
                               const std::string& userId,
                               const std::vector<std::string>& stored) const;

  // Writes the file whole under a temporary name and renames it into place, so that a failed
  // write leaves an older file of that name as it was; false (logged by the write) on
  // failure.
  // `error`, when given, receives the errno of the failure.
  static bool write(const std::filesystem::path& dest, const std::vector<uint8_t>& bytes,
                    int* error = nullptr);
  // Removes a piece's picture and thumbnail, or an outfit, of the user's folders. A missing
  // file is no obstacle (its row must still go). A name that is not a plain file name
  // (empty, with a folder part, "." or "..") removes nothing: never a folder, never a file
  // elsewhere.
  void removeItemFiles(const std::string& userId, const std::string& file) const;
  void removeFavoriteFile(const std::string& userId, const std::string& file) const;
  // Removes the files of an outfit's recipe folder ".kelmora/recipes/" + user id + "/" +
  // folder, then the folder. A folder name that is not plain, or a link, removes nothing.
  void removeRecipeFolder(const std::string& userId, const std::string& folder) const;
  // Removes the file at `path` (a file a failed save wrote); a missing file or a folder of
  // that name is left alone.
  static void removeFile(const std::filesystem::path& path);

 private:
  std::filesystem::path _documentsDir;
};

}  // namespace kelmora
