#pragma once

#include <filesystem>
#include <string>

namespace kelmora {

class ThumbnailCache;

// What a thumbnail row (ListItem) asks of the sheet that owns it: where its thumbnail lies,
// the cache that decodes and keeps thumbnails, and that the selection be dropped when a drag of the
// grid starts on the row. The items sheet implements it; the owner outlives its rows.
class ListItemOwner {
 public:
  // The thumbnail file of a picture file name; empty for a name that must not be read.
  virtual std::filesystem::path thumbnailFile(const std::string& image) const = 0;
  virtual ThumbnailCache& thumbnails() = 0;
  // Drops the selected piece, if any.
  virtual void deactivateItem() = 0;

 protected:
  ~ListItemOwner() = default;
};

}  // namespace kelmora
