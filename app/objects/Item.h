#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelmora {

// The longest picture file name the app makes, in bytes. File systems take 255 bytes; a
// picture is first written under a temporary name in the same folder, its own name followed
// by up to 23 bytes (".tmp-", the process id, "-", a counter), and that name must fit too,
// or the picture could never be written.
inline constexpr std::size_t kMaxFileNameBytes = 255 - 32;

// The record of a piece being saved, built by the add-item screen and handed to
// Model::saveItem. Model stores name, catId, typeId, occasionId and seasonId, and the
// picture's file name that it sets into image itself; id, thumb and description are carried
// along but never stored.
class Item {
 public:
  const std::string& id() const { return _id; }
  void setId(std::string v) { _id = std::move(v); }
  const std::string& image() const { return _image; }
  void setImage(std::string v) { _image = std::move(v); }
  const std::string& thumb() const { return _thumb; }
  void setThumb(std::string v) { _thumb = std::move(v); }
  const std::string& name() const { return _name; }
  void setName(std::string v) { _name = std::move(v); }
  const std::string& catId() const { return _catId; }
  void setCatId(std::string v) { _catId = std::move(v); }
  const std::string& typeId() const { return _typeId; }
  void setTypeId(std::string v) { _typeId = std::move(v); }
  const std::string& occasionId() const { return _occasionId; }
  void setOccasionId(std::string v) { _occasionId = std::move(v); }
  const std::string& seasonId() const { return _seasonId; }
  void setSeasonId(std::string v) { _seasonId = std::move(v); }
  const std::string& description() const { return _description; }
  void setDescription(std::string v) { _description = std::move(v); }

  // The file name of the item's picture and of its thumbnail:
  //   name + "_" + catId + "_" + typeId + "_" + occasionId + "_" + seasonId + "_" + count + ".png"
  // with `itemsCount` the main menu's count of listed items, the name made safe by
  // fileNamePart() and cut so that the whole name stays within kMaxFileNameBytes. A `copy`
  // above 1 adds "_" + copy before the extension (Model's mend for a name already taken).
  std::string fileName(int itemsCount, int copy = 1) const;

 private:
  std::string _id;
  std::string _image;
  std::string _thumb;
  std::string _name;
  std::string _catId;
  std::string _typeId;
  std::string _occasionId;
  std::string _seasonId;
  std::string _description;
};

// The typed part of a picture's file name. Every character stays as typed (any script,
// emoji, spaces) except those a file system of the desktop or the phones cannot take in a
// name: the folder separators '/' and '\', NUL and the other control characters, and
// < > : " | ? *, each of which becomes '_'; a leading '.' becomes '_' too, so that no
// picture is hidden or named "." or "..". The result is cut to at most `maxBytes` bytes,
// never inside a UTF-8 sequence.
std::string fileNamePart(std::string_view typed, std::size_t maxBytes = kMaxFileNameBytes);

// fileNamePart(typed) followed by `rest`, the typed part cut so that the whole stays within
// kMaxFileNameBytes.
std::string composeFileName(std::string_view typed, std::string_view rest);

// The file name of a favourite outfit: name + "_" + favourites count + ".jpg", made safe
// and cut like an item's; a `copy` above 1 adds "_" + copy before the extension.
std::string favoriteFileName(std::string_view name, std::size_t favoritesCount, int copy = 1);

}  // namespace kelmora
