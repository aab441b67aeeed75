#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/model/Records.h"
#include "app/objects/ListItemOwner.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/text/TextField.h"

namespace kelmora {

class Main;
class ListItem;
class PieceActions;
class ProgressOverlay;
class UIButton;
class UIList;

// The main menu's sheet of the active category's pieces: a header with the list, filter,
// add, remove and try-on buttons, the category name and the active filter, and below it a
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
//   a drag of the grid starting on a row that    nothing (and the drag's release selects
//   is not "ACTIV"                               nothing: a scroll is never a tap)
//   stopScrolling() (the sheet's own drag)       unchanged; the row under the finger, if
//                                                any, is not tapped by the release
//
// Thumbnails are loaded only for rows near the grid's window and let go of for rows far
// from it (more than two window heights away), so that a category of any size opens at once
// and holds the pictures of a few screens at most. Every row keeps its place, index and
// behaviour whether its picture is held or not.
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
  // Keeps rows as items_arr and builds one thumbnail row per row. Rows a caller left in the
  // grid are dropped first, so that rows and items_arr always match.
  void addItems(const ItemRecords& rows);
  // Empties the grid and drops the selection.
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
  // The clock that thumbnail loads report on.
  platform::FrameClock& clock() const override;

  ItemRecords items_arr;
  // One row per entry of items_arr, same order.
  std::vector<std::shared_ptr<ListItem>> listItems_arr;
  std::shared_ptr<UIList> itemsList;
  // The selected piece's row; null when none is.
  std::shared_ptr<ListItem> activItem;
  // True from a press on the list button until the next slide of the sheet.
  bool itemButtonPress_bool = false;

  std::shared_ptr<platform::TextField> category_tf;
  std::shared_ptr<platform::TextField> filter_tf;
  // The progress overlay, on top: hidden unless a piece is being saved.
  std::shared_ptr<ProgressOverlay> preloader;
  // What can be done with the selected piece (edit it, mark it worn), shown while one is.
  std::shared_ptr<PieceActions> pieceActions;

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
  void openFilter();
  // The grid's near range changed: rows in it load their thumbnails, rows far outside let go
  // of them.
  void onNearRange(int first, int last);

  Main& _main;
  std::shared_ptr<platform::Picture> _back;
  std::shared_ptr<platform::Picture> _shadow;
  std::shared_ptr<platform::Picture> _header;
  std::shared_ptr<UIButton> _itemButton;
  std::shared_ptr<UIButton> _filterButton;
  std::shared_ptr<platform::Container> _empty;
  std::shared_ptr<platform::TextField> _emptyText;
  std::shared_ptr<UIButton> _addButton;
  std::shared_ptr<UIButton> _removeButton;
  std::shared_ptr<UIButton> _tryonButton;
  bool _listActive = false;
  // Positions in listItems_arr of the rows asked to load their thumbnails since they were
  // last let go of.
  std::vector<size_t> _holding;
  // The row whose press is waiting for its release, if any.
  ListItem* _pressedRow = nullptr;
};

}  // namespace kelmora
