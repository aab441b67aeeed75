#pragma once

#include <string>
#include <string_view>

namespace kelmora {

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
  // with `itemsCount` the main menu's count of listed items. The name enters as the user
  // typed it, except that a folder separator ('/' or '\') becomes '_', so the file can never
  // land outside its folder, and a name too long for a file name is cut (at a character
  // boundary) so that the whole name stays within what file systems take.
  std::string fileName(int itemsCount) const;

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

// The typed part of a picture's file name, made safe as Item::fileName() describes; shared
// with the favourites' file names.
std::string fileNamePart(std::string_view typed);

}  // namespace kelmora
