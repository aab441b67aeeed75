#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/apputils/ThumbnailCache.h"
#include "app/model/Records.h"
#include "app/objects/ListItemOwner.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/text/TextField.h"

namespace kelmora {

class Main;
class ListItem;
class PieceActions;
class ImportReview;
class ProgressOverlay;
class UIButton;
class UIList;

// The main menu's sheet of the active category's pieces: a header with the list, filter,
// import, add, remove and try-on buttons, the category name and the active filter, and below it a
// two-column grid of thumbnail rows (ListItem). One piece at a time can be selected; the
// selection is mirrored in Model.activItem through MainMenu.setActivItem, and it is the
// piece the remove button deletes and the try-on screen lays onto its canvas.
//
// The sheet also carries the progress overlay shown while a new piece's pictures are encoded.
//
// Selection, as a table:
//
//   event                                        selection afterwards
//   tap on the selected row                      nothing
//   tap on another row                           that row
//   clearList(), addItems(), deactivateItem()    nothing
//   changeItems() (a piece saved or deleted)     nothing
//   the selected row scrolled far away and back  unchanged (the sheet keeps its row)
//   a drag of the grid starting on a row that    nothing (and the drag's release selects
//   is not "ACTIV"                               nothing: a scroll is never a tap)
//   stopScrolling() (the sheet's own drag)       unchanged; the row under the finger, if
//                                                any, is not tapped by the release
//
// The grid is the list's tail of rows made near its window (UIList::setVirtualRows): the
// pieces are the records in items_arr, and a row (named "item_" + its ItemId) exists only
// while it is in or near the window, with its thumbnail and name drawn when it is made and
// let go of with it. So a category of any size opens at once and holds the pictures of a few
// screens at most. Decoded thumbnails are kept in a cache bounded in bytes, so that a row
// coming back shows its picture without decoding it again; the thumbnails of the rows ahead
// of a scroll are decoded before they come near.
class Items : public platform::Container, public ListItemOwner {
 public:
  // The line and picture of an empty grid, and the line's text.
  const std::shared_ptr<platform::Container>& emptyState() const { return _empty; }
  std::string emptyText() const { return _emptyText->text(); }
  explicit Items(Main& main);
  ~Items() override;

  // Category text := name; the filter popup's title := name; filter text := "All Items".
  void setHeaderCategory(const std::string& name);
  // Filter text := label.
  void setFilter(const std::string& label);
  // Keeps rows as items_arr and lists them from the top. Rows a caller left in the grid are
  // dropped first, so that the grid and items_arr always match.
  void addItems(const ItemRecords& rows);
  // The pieces after a save or a deletion: when they are those listed with one more or one
  // fewer, that one row goes in or out where it lies (the rows after it move, the grid stays
  // where it is scrolled); otherwise the grid is filled again as addItems does. Either way
  // the selection is dropped.
  void changeItems(const ItemRecords& rows);
  // One piece in at pos (0 to the number listed) / the piece at pos out, in place: the rows
  // after it move, the grid stays where it is scrolled, the selection is dropped.
  void addItemAt(size_t pos, const ItemRecord& row);
  void removeItemAt(size_t pos);
  // Empties the grid (and items_arr) and drops the selection.
  void clearList();
  // Drops the selected piece, if any, and clears Model.activItem.
  void deactivateItem() override;
  // Deletes the selected piece (row and files) through Model; nothing without a selection.
  void deleteItem();
  // The grid takes touches (true) or none at all (false): neither its rows nor the list
  // itself react.
  void activateItemsList(bool active);
  // Ends the grid's scrolling by the finger, and the press of a row that the finger is on
  // (its release will not select it): the sheet's own drag has taken over the touch.
  void stopScrolling();

  // Whether the grid takes touches (the sheet is shown).
  bool listActive() const { return _listActive; }

  // The thumbnail file of a picture file name: ".kelmora/thumbs/" + user id + "/" + image in
  // the documents folder. Empty for a name that is not a plain file name (empty, a folder
  // part, "." or ".."), so that no row reads outside the thumbnails folder.
  std::filesystem::path thumbnailFile(const std::string& image) const override;
  ThumbnailCache& thumbnails() override { return *_thumbs; }

  // The pieces listed, in grid order.
  ItemRecords items_arr;
  // The row of the piece at position pos while the grid has made it, else null.
  std::shared_ptr<ListItem> rowAt(size_t pos) const;
  // The rows the grid holds now, in grid order.
  std::vector<std::shared_ptr<ListItem>> rowsMade() const;
  // Scrolls the grid the least that shows the piece at pos whole, and answers its row.
  std::shared_ptr<ListItem> revealRow(size_t pos);
  std::shared_ptr<UIList> itemsList;
  // The selected piece's row; null when none is. The sheet keeps it while the grid has let
  // go of it, so that the selection survives a scroll away and back.
  std::shared_ptr<ListItem> activItem;
  // True from a press on the list button until the next slide of the sheet.
  bool itemButtonPress_bool = false;

  std::shared_ptr<platform::TextField> category_tf;
  std::shared_ptr<platform::TextField> filter_tf;
  // The progress overlay, on top: hidden unless a piece is being saved.
  std::shared_ptr<ProgressOverlay> preloader;
  // What can be done with the selected piece (edit it, mark it worn), shown while one is.
  std::shared_ptr<PieceActions> pieceActions;
  // The import of many photos and their review, over the grid: hidden unless one runs.
  std::shared_ptr<ImportReview> importReview;

 private:
  // The empty grid's line and picture show while no row is listed.
  void showEmpty();
  void buildHeader();
  std::shared_ptr<UIButton> addHeaderButton(const std::string& name, const std::string& picture,
                                            double x);
  std::shared_ptr<platform::TextField> addLabel(platform::Container& parent,
                                                const std::string& name, double width, double size,
                                                uint32_t color);
  void onRowTap(ListItem& row);
  void onItemButtonTap();
  void onRemoveTap();
  // The piece editor for the selected piece; the date popup that records it worn.
  void editSelected();
  void wornSelected();
  // Opens the photo library for several pictures; those picked are imported for review.
  void onImportTap();
  void openFilter();
  // The grid asks for the row of the piece at pos / lets go of it.
  std::shared_ptr<ListItem> makeRow(int pos);
  void rowReleased(ListItem& row);
  // The grid's near range changed: the thumbnails of the rows ahead of the scroll are decoded.
  void onNearRange(int first, int last);
  void listRows();

  Main& _main;
  std::shared_ptr<platform::Picture> _back;
  std::shared_ptr<platform::Picture> _shadow;
  std::shared_ptr<platform::Picture> _header;
  std::shared_ptr<UIButton> _itemButton;
  std::shared_ptr<UIButton> _filterButton;
  std::shared_ptr<platform::Container> _empty;
  std::shared_ptr<platform::TextField> _emptyText;
  std::shared_ptr<UIButton> _addButton;
  std::shared_ptr<UIButton> _importButton;
  std::shared_ptr<UIButton> _removeButton;
  std::shared_ptr<UIButton> _tryonButton;
  bool _listActive = false;
  std::unique_ptr<ThumbnailCache> _thumbs;
  // The row whose press is waiting for its release, if any.
  ListItem* _pressedRow = nullptr;
};

}  // namespace kelmora
