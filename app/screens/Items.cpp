#include "app/screens/Items.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "app/AppEnvironment.h"
#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Assets.h"
#include "app/apputils/Device.h"
#include "app/apputils/EmptyState.h"
#include "app/apputils/Layout.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/PlainFileName.h"
#include "app/apputils/ScreenIndex.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/UIList.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "app/objects/ListItem.h"
#include "app/objects/ProgressOverlay.h"
#include "app/popup/DeletePopup.h"
#include "app/popup/EditPiece.h"
#include "app/popup/FilterChange.h"
#include "app/popup/WornPopup.h"
#include "app/screens/AddNewItem.h"
#include "app/screens/ImportReview.h"
#include "app/screens/MainMenu.h"
#include "app/screens/PieceActions.h"
#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"
#include "platform/io/ImageDecode.h"

namespace kelmora {

namespace {

// The grid, in reference pixels: its origin (multiplied by the screen factor, not rounded);
// the gaps between rows are whole pixels on every screen.
constexpr double kGridOrigin = 50;
constexpr int kGridGap = 40;
constexpr int kGridColumns = 2;
// The filter button sits this many pixels right of the list button.
constexpr double kFilterButtonGap = 5;
// The header's texts, in reference pixels.
constexpr double kCategoryWidth = 304, kCategoryY = 16, kCategorySize = 31;
constexpr double kFilterWidth = 300, kFilterY = 62, kFilterSize = 25;
// The decoded thumbnails kept: as many bytes as this many full thumbnail squares, enough
// for the rows the grid holds (its window and a window height either way) and those decoded
// ahead of a scroll.
constexpr size_t kCachedThumbnails = 40;

constexpr const char* kAllItems = "All Items";
constexpr const char* kNoPieces = "No pieces yet: tap + to add one.";
constexpr const char* kNoMatch = "No pieces match this filter.";

}  // namespace

Items::Items(Main& main) : _main(main) {
  const double viewW = Device::viewWidth(), viewH = Device::viewHeight();
  setName("itemsScreen");

  _back = Assets::getTexture("BACK");
  _back->setName("itemsBack");
  _back->setHeight(viewH);
  addChild(_back);

  // Falls on the categories while the sheet is parked.
  _shadow = Assets::getTexture("ITEMS_SHADOW");
  _shadow->setName("itemsShadow");
  _shadow->setHeight(viewH);
  _shadow->setX(-_shadow->width());
  addChild(_shadow);

  on<platform::SwipeEvent>(platform::SwipeEvent::kSwipe, [this](platform::SwipeEvent& e) {
    // The main menu's own handling of the same swipe moves on to the try-on screen.
    if (e.offsetX == -1) _main.appStage().setInputMode(platform::InputMode::None);
  });

  _header = Assets::getTexture("ITEMS_HEADER");
  _header->setName("itemsHeader");
  const double headerH = _header->height();

  itemsList = std::make_shared<UIList>(viewW, viewH - headerH, headerH);
  itemsList->setName("itemsList");
  itemsList->multiSelect = true;
  itemsList->setCollumn(kGridColumns);
  itemsList->setXDistance(kGridOrigin * Device::screenFactor());
  itemsList->setYDistance(kGridOrigin * Device::screenFactor());
  itemsList->gap = kGridGap;
  itemsList->gapX = kGridGap;
  itemsList->visibleRangeChanged = [this](int first, int last) { onNearRange(first, last); };
  addChild(itemsList);
  const int side = static_cast<int>(std::ceil(Device::thumbSide()));
  _thumbs = std::make_unique<ThumbnailCache>(
      _main.appStage().clock(), side,
      kCachedThumbnails * static_cast<size_t>(side) * static_cast<size_t>(side) * 4);
  // Over the grid's middle while it has no row; it takes no touches.
  EmptyState empty = makeEmptyState("emptyItems", art::EmptyScene::Category, kNoPieces, viewW);
  _empty = empty.holder;
  _emptyText = empty.line;
  _empty->setY(std::round(headerH + (viewH - headerH - empty.height) / 2));
  addChild(_empty);
  // Inert until the sheet is first shown.
  activateItemsList(false);
  // A row asked for by name ("item_" + its ItemId) while the grid is live is scrolled into
  // view, made if it was not.
  _main.appStage().addRevealer(this, [this](const std::string& name) {
    if (!_listActive || !name.starts_with("item_")) return false;
    const std::string id = name.substr(5);
    const auto it = std::find_if(items_arr.begin(), items_arr.end(),
                                 [&](const ItemRecord& r) { return r.id == id; });
    if (it == items_arr.end()) return false;
    return revealRow(static_cast<size_t>(it - items_arr.begin())) != nullptr;
  });

  // Above the grid, so that rows scrolled upwards pass under it.
  addChild(_header);
  buildHeader();
  pieceActions =
      std::make_shared<PieceActions>([this] { editSelected(); }, [this] { wornSelected(); });
  pieceActions->setVisible(false);
  addChild(pieceActions);
  importReview = std::make_shared<ImportReview>(_main);
  addChild(importReview);
  preloader = std::make_shared<ProgressOverlay>("preload");
  addChild(preloader);
}

Items::~Items() {
  _main.appStage().removeRevealer(this);
  itemsList->visibleRangeChanged = nullptr;
  itemsList->setVirtualRows(0, nullptr, nullptr);
}

// --- construction -----------------------------------------------------------------------------

std::shared_ptr<UIButton> Items::addHeaderButton(const std::string& name,
                                                 const std::string& picture, double x) {
  auto button = std::make_shared<UIButton>(Assets::getTexture(picture + "_UP"),
                                           Assets::getTexture(picture + "_DOWN"));
  button->setName(name);
  button->setX(x);
  addChild(button);
  return button;
}

std::shared_ptr<platform::TextField> Items::addLabel(platform::Container& parent,
                                                     const std::string& name, double width,
                                                     double size, uint32_t color) {
  const platform::TextFormat f = textFormat(size, color, platform::TextAlign::Center);
  auto tf = makeLabel(name, f);
  tf->setEllipsize(true);
  // One line of the face at this size, whatever the text.
  tf->setSize(width, lineBoxHeight(f));
  parent.addChild(tf);
  return tf;
}

void Items::buildHeader() {
  const double viewW = Device::viewWidth();
  _itemButton = addHeaderButton("itemButton", "ITEM_BUTTON", 0);
  _itemButton->access().description = "Back";
  _filterButton =
      addHeaderButton("filterButton", "FILTER_BUTTON", _itemButton->width() + kFilterButtonGap);
  _filterButton->access().description = "Filter";
  _tryonButton = addHeaderButton("tryonButton", "TRYON_BUTTON", 0);
  _tryonButton->access().description = "Try on";
  _tryonButton->setX(viewW - _tryonButton->width());
  _removeButton = addHeaderButton("removeButton", "REMOVE_BUTTON", 0);
  _removeButton->access().description = "Remove pieces";
  _removeButton->setX(_tryonButton->x() - _removeButton->width());
  _addButton = addHeaderButton("addButton", "ADD_BUTTON", 0);
  _addButton->access().description = "Add a piece";
  _addButton->setX(_removeButton->x() - _addButton->width());
  _importButton = addHeaderButton("importButton", "IMPORT_BUTTON", 0);
  _importButton->access().description = "Import photos";
  _importButton->setX(_addButton->x() - _importButton->width());

  _itemButton->on<TapEvent>(TapEvent::PRESS, [this](TapEvent&) { itemButtonPress_bool = true; });
  _itemButton->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { onItemButtonTap(); });
  _filterButton->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { openFilter(); });
  _addButton->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) {
    _main.addNewItem->resetScreen();
    _main.navigator->goForvardScreen(ScreenIndex::AddNewItem);
  });
  _removeButton->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { onRemoveTap(); });
  _importButton->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { onImportTap(); });
  // The try-on screen takes the selected piece from Model.activItem when it arrives.
  _tryonButton->on<TapEvent>(
      TapEvent::TAP, [this](TapEvent&) { _main.navigator->goForvardScreen(ScreenIndex::Tryon); });

  // Centred on the view, as wide as it can be between the buttons either side.
  const double room = 2 * std::min(viewW / 2 - (_filterButton->x() + _filterButton->width()),
                                   _importButton->x() - viewW / 2);
  const double labelW = std::min(scaled(kCategoryWidth), std::floor(room));
  category_tf = addLabel(*this, "category_tf", labelW, scaled(kCategorySize), art::colour::kText);
  category_tf->setPosition(std::round((viewW - category_tf->boxWidth()) / 2), scaled(kCategoryY));
  category_tf->setText("Accessories");
  filter_tf = addLabel(*this, "filter_tf", std::min(scaled(kFilterWidth), labelW),
                       scaled(kFilterSize), art::colour::kGrey);
  filter_tf->setPosition(category_tf->x(), scaled(kFilterY));
  filter_tf->setText(kAllItems);
}

// --- header -----------------------------------------------------------------------------------

void Items::setHeaderCategory(const std::string& name) {
  category_tf->setText(name);
  _main.filterChange->setCategory(name);
  filter_tf->setText(kAllItems);
}

void Items::setFilter(const std::string& label) {
  filter_tf->setText(label);
}

void Items::onItemButtonTap() {
  if (_listActive)
    _main.mainMenu->hideItems();
  else
    _main.mainMenu->showItems();
}

void Items::openFilter() {
  FilterChange::Answer answer;
  answer.shown = [this](const std::string& label) { setFilter(label); };
  answer.done = [this](const std::optional<std::string>& typeId,
                       const std::optional<std::string>& occId,
                       const std::optional<std::string>& seasonId) {
    _main.model->loadItems(_main.model->activCatId, typeId, occId, seasonId);
  };
  _main.filterChange->createList(_main.model->getType(), std::move(answer));
}

void Items::onImportTap() {
  const std::shared_ptr<platform::MediaSource>& library = _main.environment().photoLibrary;
  if (!library || importReview->showing()) return;
  platform::MediaSource::Listener listener;
  listener.several = true;
  listener.onSelect = [this](const platform::MediaHandle& handle) {
    const std::vector<std::filesystem::path> files = handle.files();
    if (!files.empty()) importReview->start(files);
  };
  listener.onCancel = [] {};
  listener.onError = [this](const std::string& text) { _main.showNotice(text); };
  library->open(std::move(listener));
}

void Items::onRemoveTap() {
  if (activItem)
    _main.deleteItem->showPopup(DeletePopup::kSelectedPiece,
                                [this] { _main.mainMenu->deleteSelectedItem(); });
}

void Items::editSelected() {
  if (!activItem) return;
  const size_t pos = static_cast<size_t>(activItem->index);
  if (pos >= items_arr.size()) return;
  // The thumbnail gives the swatches; a piece whose picture cannot be read is edited without.
  const std::filesystem::path thumb = thumbnailFile(items_arr[pos].image);
  platform::PixelBufferPtr picture =
      thumb.empty() ? nullptr : platform::decodeImageFile(thumb).pixels;
  _main.editPiece->open(items_arr[pos], picture);
}

void Items::wornSelected() {
  if (!activItem) return;
  const size_t pos = static_cast<size_t>(activItem->index);
  if (pos >= items_arr.size()) return;
  const std::string itemId = items_arr[pos].id;
  _main.wornPopup->open(_main.model->today(), [this, itemId](const CalendarDate& date) {
    _main.model->markWorn(date, std::nullopt, {itemId});
  });
}

// --- rows -------------------------------------------------------------------------------------

void Items::addItems(const ItemRecords& rows) {
  if (!items_arr.empty() || itemsList->virtualCount() > 0) clearList();
  items_arr = rows;
  deactivateItem();
  showEmpty();
  if (rows.empty()) return;
  listRows();
}

void Items::listRows() {
  // From the layout origin, with the content at the window top.
  itemsList->populate({});
  itemsList->setVirtualRows(
      static_cast<int>(items_arr.size()), [this](int pos) { return makeRow(pos); },
      [this](int, const std::shared_ptr<UIListItem>& row) {
        rowReleased(static_cast<ListItem&>(*row));
      },
      // Laid out at the size of highlight and title, whatever picture arrives.
      [](int, const std::shared_ptr<UIListItem>& row) {
        static_cast<ListItem&>(*row).loadThumbnail();
      });
}

void Items::changeItems(const ItemRecords& rows) {
  const size_t had = items_arr.size(), has = rows.size();
  size_t head = 0;
  while (head < had && head < has && items_arr[head] == rows[head]) ++head;
  size_t tail = 0;
  while (tail < had - head && tail < has - head &&
         items_arr[had - 1 - tail] == rows[has - 1 - tail])
    ++tail;
  const bool oneIn = has == had + 1 && head + tail == had;
  const bool oneOut = had == has + 1 && head + tail == has;
  // One piece written again (its name or details edited): its row is made again in place,
  // and stays selected if it was.
  const bool oneChanged =
      has == had && head + tail + 1 == had && items_arr[head].id == rows[head].id;
  if (oneChanged) {
    const bool selected = activItem && static_cast<size_t>(activItem->index) == head;
    removeItemAt(head);
    addItemAt(head, rows[head]);
    if (selected)
      if (const std::shared_ptr<ListItem> row = revealRow(head)) onRowTap(*row);
    return;
  }
  if (had == 0 || has == 0 || !(oneIn || oneOut)) {
    if (has == 0) {
      clearList();
    } else {
      addItems(rows);
    }
    return;
  }
  if (oneIn)
    addItemAt(head, rows[head]);
  else
    removeItemAt(head);
}

void Items::addItemAt(size_t pos, const ItemRecord& row) {
  if (pos > items_arr.size()) return;
  deactivateItem();
  _pressedRow = nullptr;
  const bool first = items_arr.empty();
  items_arr.insert(items_arr.begin() + static_cast<std::ptrdiff_t>(pos), row);
  // A piece saved under a name a deleted one had must not show the old thumbnail.
  _thumbs->forget(thumbnailFile(row.image));
  if (first)
    listRows();
  else
    itemsList->insertVirtualRow(static_cast<int>(pos));
  showEmpty();
}

void Items::removeItemAt(size_t pos) {
  if (pos >= items_arr.size()) return;
  deactivateItem();
  _pressedRow = nullptr;
  const std::string image = items_arr[pos].image;
  items_arr.erase(items_arr.begin() + static_cast<std::ptrdiff_t>(pos));
  itemsList->removeVirtualRow(static_cast<int>(pos));
  _thumbs->forget(thumbnailFile(image));
  showEmpty();
}

void Items::clearList() {
  itemsList->clearList();
  items_arr.clear();
  _pressedRow = nullptr;
  deactivateItem();
  showEmpty();
}

std::shared_ptr<ListItem> Items::makeRow(int pos) {
  if (pos < 0 || static_cast<size_t>(pos) >= items_arr.size()) return nullptr;
  const ItemRecord& record = items_arr[static_cast<size_t>(pos)];
  // The selected piece's row comes back as it was left, selected.
  if (activItem && activItem->item() == record && !activItem->parent_class()) return activItem;
  auto row = std::make_shared<ListItem>(record, *this);
  if (!record.name.empty()) row->access().description = record.name;
  ListItem* r = row.get();
  // Before the list's own, which it adds as it takes the row, so that the sheet hears a tap
  // before the list does.
  row->on<TapEvent>(TapEvent::TAP, [this, r](TapEvent&) { onRowTap(*r); });
  row->on<TapEvent>(TapEvent::PRESS, [this, r](TapEvent&) { _pressedRow = r; });
  return row;
}

void Items::rowReleased(ListItem& row) {
  if (_pressedRow == &row) _pressedRow = nullptr;
  if (activItem.get() == &row) {
    // Kept, selected, without its pixels.
    row.releaseThumbnail();
    return;
  }
  row.removeEventListeners(TapEvent::TAP);
  row.removeEventListeners(TapEvent::PRESS);
  row.destroyItem();
}

std::shared_ptr<ListItem> Items::rowAt(size_t pos) const {
  return std::static_pointer_cast<ListItem>(itemsList->virtualRow(static_cast<int>(pos)));
}

std::vector<std::shared_ptr<ListItem>> Items::rowsMade() const {
  std::vector<std::shared_ptr<ListItem>> out;
  for (int pos : itemsList->virtualRowsMade()) out.push_back(rowAt(static_cast<size_t>(pos)));
  return out;
}

std::shared_ptr<ListItem> Items::revealRow(size_t pos) {
  if (pos >= items_arr.size()) return nullptr;
  itemsList->revealVirtualRow(static_cast<int>(pos));
  return rowAt(pos);
}

void Items::showEmpty() {
  _empty->setVisible(items_arr.empty());
  // A filter that leaves nothing is not an empty category.
  _emptyText->setText(filter_tf && filter_tf->text() != kAllItems ? kNoMatch : kNoPieces);
}

void Items::onRowTap(ListItem& row) {
  _pressedRow = nullptr;
  if (activItem.get() == &row) {
    deactivateItem();
    return;
  }
  deactivateItem();
  const size_t pos = static_cast<size_t>(row.index);
  if (pos >= items_arr.size() || rowAt(pos).get() != &row) return;
  activItem = rowAt(pos);
  _main.mainMenu->setActivItem(items_arr[pos]);
  row.back->setAlpha(1);
  row.setActiv(true);
  pieceActions->setVisible(true);
}

void Items::deactivateItem() {
  if (!activItem) return;
  // Cleared first: the row's own deactivation must find nothing selected.
  const std::shared_ptr<ListItem> row = std::move(activItem);
  activItem.reset();
  pieceActions->setVisible(false);
  row->deactivateItem();
  // A row the grid let go of while it was selected goes with the selection.
  if (!row->parent_class()) rowReleased(*row);
  _main.mainMenu->setActivItem({});
}

void Items::deleteItem() {
  if (!activItem) return;
  // Copied: the change that follows the deletion drops the selected row.
  const std::string itemId = activItem->item().id;
  const std::string file = activItem->itemImage;
  _main.model->deleteItem(itemId, file);
  // Also when the deletion failed and nothing was reloaded: no piece stays half selected.
  deactivateItem();
}

void Items::activateItemsList(bool active) {
  _listActive = active;
  // The selected piece's actions show only while the sheet is shown, never at its parked edge.
  if (pieceActions) pieceActions->setVisible(active && activItem);
  itemsList->setTakesTouches(active);
  itemsList->setChildrenTakeTouches(active);
}

void Items::stopScrolling() {
  itemsList->stopScrolling();
  if (_pressedRow) _pressedRow->cancelPress();
  _pressedRow = nullptr;
}

// --- thumbnails -------------------------------------------------------------------------------

std::filesystem::path Items::thumbnailFile(const std::string& image) const {
  if (!isPlainFileName(image)) return {};
  return _main.environment().documentsDir / ".kelmora" / "thumbs" / _main.userID / image;
}

void Items::onNearRange(int first, int last) {
  // Rows near the window but not made yet, in the direction of the scroll, and as many again
  // beyond them, are decoded now, so that they show their pictures as they arrive.
  const std::vector<int> made = itemsList->virtualRowsMade();
  if (first < 0 || made.empty()) return;
  const int count = static_cast<int>(items_arr.size());
  const int span = last - first + 1;
  int from = 0, to = -1;
  if (itemsList->scrollDirection() >= 0) {
    from = made.back() + 1;
    to = std::min(count - 1, last + span / 3);
  } else {
    from = std::max(0, first - span / 3);
    to = made.front() - 1;
  }
  for (int pos = from; pos <= to; ++pos) {
    const std::filesystem::path file = thumbnailFile(items_arr[static_cast<size_t>(pos)].image);
    if (!file.empty()) _thumbs->prefetch(file);
  }
}

}  // namespace kelmora
