#include "app/screens/Items.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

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
// Rows farther than this many window heights from the window let go of their thumbnails.
// The list reports rows within one window height as near, so a row that came near and went
// on is kept for one more window height either way before its pixels go.
constexpr double kKeepWindows = 2;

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
  // Over the grid's middle while it has no row; it takes no touches.
  EmptyState empty = makeEmptyState("emptyItems", art::EmptyScene::Category, kNoPieces, viewW);
  _empty = empty.holder;
  _emptyText = empty.line;
  _empty->setY(std::round(headerH + (viewH - headerH - empty.height) / 2));
  addChild(_empty);
  // Inert until the sheet is first shown.
  activateItemsList(false);

  // Above the grid, so that rows scrolled upwards pass under it.
  addChild(_header);
  buildHeader();
  pieceActions =
      std::make_shared<PieceActions>([this] { editSelected(); }, [this] { wornSelected(); });
  pieceActions->setVisible(false);
  addChild(pieceActions);
  preloader = std::make_shared<ProgressOverlay>("preload");
  addChild(preloader);
}

Items::~Items() {
  itemsList->visibleRangeChanged = nullptr;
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
  _filterButton =
      addHeaderButton("filterButton", "FILTER_BUTTON", _itemButton->width() + kFilterButtonGap);
  _tryonButton = addHeaderButton("tryonButton", "TRYON_BUTTON", 0);
  _tryonButton->setX(viewW - _tryonButton->width());
  _removeButton = addHeaderButton("removeButton", "REMOVE_BUTTON", 0);
  _removeButton->setX(_tryonButton->x() - _removeButton->width());
  _addButton = addHeaderButton("addButton", "ADD_BUTTON", 0);
  _addButton->setX(_removeButton->x() - _addButton->width());

  _itemButton->on<TapEvent>(TapEvent::PRESS, [this](TapEvent&) { itemButtonPress_bool = true; });
  _itemButton->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { onItemButtonTap(); });
  _filterButton->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { openFilter(); });
  _addButton->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) {
    _main.addNewItem->resetScreen();
    _main.navigator->goForvardScreen(ScreenIndex::AddNewItem);
  });
  _removeButton->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { onRemoveTap(); });
  // The try-on screen takes the selected piece from Model.activItem when it arrives.
  _tryonButton->on<TapEvent>(
      TapEvent::TAP, [this](TapEvent&) { _main.navigator->goForvardScreen(ScreenIndex::Tryon); });

  category_tf = addLabel(*this, "category_tf", scaled(kCategoryWidth), scaled(kCategorySize),
                         art::colour::kText);
  category_tf->setPosition(std::round((viewW - category_tf->boxWidth()) / 2), scaled(kCategoryY));
  category_tf->setText("Accessories");
  filter_tf =
      addLabel(*this, "filter_tf", scaled(kFilterWidth), scaled(kFilterSize), art::colour::kGrey);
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
  if (!listItems_arr.empty()) clearList();
  items_arr = rows;
  showEmpty();
  if (rows.empty()) return;
  listItems_arr.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    auto row = std::make_shared<ListItem>(rows[i], *this);
    row->index = static_cast<int>(i);
    ListItem* r = row.get();
    // Before populate(), so that the sheet hears a tap before the list does.
    row->on<TapEvent>(TapEvent::TAP, [this, r](TapEvent&) { onRowTap(*r); });
    row->on<TapEvent>(TapEvent::PRESS, [this, r](TapEvent&) { _pressedRow = r; });
    listItems_arr.push_back(std::move(row));
  }
  deactivateItem();
  showEmpty();
  itemsList->populate(
      std::vector<std::shared_ptr<UIListItem>>(listItems_arr.begin(), listItems_arr.end()));
}

void Items::clearList() {
  itemsList->clearList();
  for (const std::shared_ptr<ListItem>& row : listItems_arr) {
    row->removeEventListeners(TapEvent::TAP);
    row->removeEventListeners(TapEvent::PRESS);
    row->destroyItem();
  }
  listItems_arr.clear();
  _holding.clear();
  _pressedRow = nullptr;
  deactivateItem();
  showEmpty();
}

void Items::showEmpty() {
  _empty->setVisible(listItems_arr.empty());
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
  if (pos >= listItems_arr.size() || listItems_arr[pos].get() != &row) return;
  activItem = listItems_arr[pos];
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
  _main.mainMenu->setActivItem({});
}

void Items::deleteItem() {
  if (!activItem) return;
  const size_t pos = static_cast<size_t>(activItem->index);
  if (pos >= items_arr.size()) return;
  // Copied: the reload that follows the deletion drops every row.
  const std::string itemId = items_arr[pos].id;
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

platform::FrameClock& Items::clock() const {
  return _main.appStage().clock();
}

void Items::onNearRange(int first, int last) {
  const size_t count = listItems_arr.size();
  if (first >= 0) {
    for (size_t pos = static_cast<size_t>(first); pos <= static_cast<size_t>(last) && pos < count;
         ++pos) {
      ListItem& row = *listItems_arr[pos];
      if (std::find(_holding.begin(), _holding.end(), pos) == _holding.end())
        _holding.push_back(pos);
      row.loadThumbnail();
    }
  }
  // Rows that left the near range stay held while they are within kKeepWindows window
  // heights of the window, so that scrolling to and fro does not load them again and again.
  const platform::Rect& window = itemsList->windowRect();
  const double top = window.y - itemsList->contentY();
  const double keepTop = top - kKeepWindows * window.height;
  const double keepBottom = top + window.height + kKeepWindows * window.height;
  std::erase_if(_holding, [&](size_t pos) {
    if (pos >= count) return true;
    ListItem& row = *listItems_arr[pos];
    const bool keep = first >= 0 && row.y() + row.height() > keepTop && row.y() < keepBottom;
    if (!keep) row.releaseThumbnail();
    return !keep;
  });
}

}  // namespace kelmora
