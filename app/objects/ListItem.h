#pragma once

#include <memory>
#include <string>
#include <utility>

#include "app/apputils/ThumbnailCache.h"
#include "app/mobile/ui/UIListItem.h"
#include "app/model/Records.h"
#include "app/objects/ListItemOwner.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/io/PictureLoader.h"
#include "platform/text/TextField.h"

namespace kelmora {

// One thumbnail row of the items sheet: a list row without button pictures of its own that
// shows a piece's thumbnail above its name, over a highlight shown while it is selected.
//
// Children, bottom first: the highlight `back` ("ITEM_BACK", opacity 0 or 1), the thumbnail
// holder, the title; once the thumbnail has arrived, one bitmap of holder and title takes
// their place above the highlight (the highlight stays live, so selecting never redraws the
// bitmap). The row's size is that of the highlight and the title from the start, so the
// grid's layout never waits for a picture.
//
// The thumbnail is loaded only when the sheet asks (rows near the list's window) and let go
// of when the sheet says so (rows far from it): a long category costs memory only for the
// rows around what is shown. State of the picture:
//
//   state     set by                           shows
//   None      construction, releaseThumbnail() name only
//   Loading   loadThumbnail()                  name only; the file is decoded off the UI thread
//                                              (the sheet's cache hands over a thumbnail it
//                                              keeps at once: Shown without a frame between)
//   Shown     the decode arriving              the one bitmap of thumbnail and name
//   Missing   a file that cannot be loaded     for good: the one bitmap of the "picture
//                                              missing" drawing and name (let go of and
//                                              drawn again like a thumbnail); the row stays
//                                              selectable, and its piece deletable
//
// Touches: a row never reports "Tap" for a press that became a drag of the list, whatever
// its status; the press is cancelled as the list cancels the presses of other rows.
class ListItem : public UIListItem {
 public:
  enum class Thumbnail { None, Loading, Shown, Missing };

  // `item` is a piece of the Items table; `owner` (the items sheet) outlives the row.
  ListItem(ItemRecord item, ListItemOwner& owner);
  ~ListItem() override;

  // Deselected: activ := false (through the property, which also leaves the status at
  // "ACTIV") and the highlight hidden.
  void deactivateItem();
  // Removes the title from the row and lets go of the thumbnail; the row is being dropped.
  void destroyItem();
  // The list's answer to a drag that starts on this row: the press ends without its "Tap",
  // activ is cleared, the highlight hidden, and the sheet drops whatever piece is selected.
  void deactivate() override;
  // Ends a press in progress without its "Tap"; nothing when the row is not pressed.
  void cancelPress() { pressMachine().cancel(); }

  // Starts loading the thumbnail when the row has none and is not loading one.
  void loadThumbnail();
  // Lets go of the thumbnail's pixels (and of a load under way) and of the name's drawn
  // pixels, back to None; a Missing thumbnail stays Missing (and lets go of its drawing).
  void releaseThumbnail();
  Thumbnail thumbnailState() const { return _state; }
  // The width and height the shown thumbnail was decoded at (0 by 0 before any), whatever
  // the size of its file.
  std::pair<int, int> decodedSize() const { return _decodedSize; }

  const ItemRecord& item() const { return _item; }
  // The title; null after destroyItem().
  const std::shared_ptr<platform::TextField>& title() const { return _title; }
  // The bitmap of thumbnail and name while the thumbnail is shown; null otherwise.
  const std::shared_ptr<platform::Picture>& cachedBitmap() const { return _cached; }

  // The selection highlight, the first child.
  std::shared_ptr<platform::Picture> back;
  // The piece's picture file name (the Image column), also the thumbnail's.
  std::string itemImage;

 protected:
  // The list is still moving when a drag that began on this row ends: that release is the
  // end of a scroll, not a tap. (The row's release is heard before the list's, which is
  // what ends the movement.)
  bool releaseIsTap() const override;

 private:
  std::shared_ptr<platform::TextField> makeTitle(double width) const;
  void thumbnailLoaded(const platform::DecodedImage& image);
  void showMissing();
  void cacheAsBitmap();
  void dropPictures();

  ItemRecord _item;
  ListItemOwner& _owner;
  std::shared_ptr<platform::Container> _holder;
  std::shared_ptr<platform::TextField> _title;
  std::shared_ptr<platform::Picture> _cached;
  ThumbnailCache::Ticket _load;
  Thumbnail _state = Thumbnail::None;
  std::pair<int, int> _decodedSize{0, 0};
};

}  // namespace kelmora
