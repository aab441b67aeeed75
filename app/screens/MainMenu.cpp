#include "app/screens/MainMenu.h"

#include <cmath>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Assets.h"
#include "app/apputils/Device.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/ScreenIndex.h"
#include "app/screens/Categories.h"
#include "app/screens/FavoriteDisplay.h"
#include "app/screens/Items.h"
#include "app/screens/StartScreen.h"
#include "platform/display/Stage.h"
#include "platform/tween/TweenEngine.h"

namespace kelmora {

namespace {

// The parked sheet leaves this share of the view width uncovered on its left.
constexpr double kParkedShare = 0.87;
constexpr double kSlideSeconds = 0.3;
// A drag of the sheet begins only this close to its left edge (reference pixels, not
// rounded: a touch exactly at the distance never drags).
constexpr double kEdgeGrab = 120;
// A drag of the shown sheet this far from where it began gives up the grid's scrolling and
// its selection.
constexpr double kDeselectTravel = 80;

}  // namespace

MainMenu::MainMenu(Main& main)
    : screenPos(static_cast<int>(std::lround(Device::viewWidth() * kParkedShare))), _main(main) {
  catScreen = std::make_shared<Categories>(main);
  addChild(catScreen);
  itemsScreen = std::make_shared<Items>(main);
  addChild(itemsScreen);

  on<platform::SwipeEvent>(platform::SwipeEvent::kSwipe,
                           [this](platform::SwipeEvent& e) { onSwipe(e); });
  itemsScreen->setX(screenPos);
  itemsScreen->on<platform::TouchEvent>(platform::TouchEvent::kBegin,
                                        [this](platform::TouchEvent& e) { onItemsDown(e); });
}

MainMenu::~MainMenu() {
  stopItemsDrag();
}

std::shared_ptr<platform::Picture> MainMenu::getTexture(std::string_view name) {
  return Assets::getTexture(name);
}

// --- the logged-in user --------------------------------------------------------------------

void MainMenu::setUser(const UserRecord& user) {
  catScreen->setUser(user);
}

void MainMenu::showUserFields(const UserRecord& user) {
  catScreen->showUserName(user._userName);
}

void MainMenu::setUserImage(const std::shared_ptr<platform::Picture>& bitmap) {
  catScreen->setUserImage(bitmap);
}

void MainMenu::startApp() {
  _main.startScreen->goToNext();
}

// --- what Model hands over -----------------------------------------------------------------

void MainMenu::addCategories(const CategoryRecords& rows) {
  catScreen->addCategories(rows);
}

void MainMenu::addFavorites(const std::optional<FavoriteRecords>& rows) {
  catScreen->addFavorites(rows);
}

void MainMenu::addNewFavorites(const FavoriteRecords& rows) {
  catScreen->addNewFavorites(rows);
}

void MainMenu::removeFavorites() {
  catScreen->removeFavorites();
}

void MainMenu::setItems(const ItemRecords& rows) {
  items_arr = rows;
  itemsCount = static_cast<int>(rows.size());
  itemsScreen->addItems(rows);
}

void MainMenu::deleteItems() {
  itemsScreen->clearList();
}

bool MainMenu::itemAdded(const ItemRecord& row) {
  // The sheet lists what was set last; anything else is read again.
  if (itemsScreen->items_arr.size() != items_arr.size()) return false;
  items_arr.push_back(row);
  itemsCount = static_cast<int>(items_arr.size());
  itemsScreen->addItemAt(itemsScreen->items_arr.size(), row);
  return true;
}

bool MainMenu::itemRemoved(const std::string& itemId) {
  if (itemsScreen->items_arr.size() != items_arr.size()) return false;
  const auto it = std::find_if(items_arr.begin(), items_arr.end(),
                               [&](const ItemRecord& r) { return r.id == itemId; });
  if (it == items_arr.end()) return false;
  const size_t pos = static_cast<size_t>(it - items_arr.begin());
  if (itemsScreen->items_arr[pos].id != itemId) return false;
  if (items_arr.size() > 1) {
    items_arr.erase(it);
    itemsCount = static_cast<int>(items_arr.size());
  }
  itemsScreen->removeItemAt(pos);
  return true;
}

void MainMenu::changeItems(const ItemRecords& rows) {
  if (!rows.empty()) {
    items_arr = rows;
    itemsCount = static_cast<int>(rows.size());
  }
  itemsScreen->changeItems(rows);
}

// --- the items sheet -----------------------------------------------------------------------

void MainMenu::setHeaderCategory(const std::string& name) {
  itemsScreen->setHeaderCategory(name);
}
void MainMenu::loadItems(const std::string& catId) {
  _main.model->loadItems(catId);
}
void MainMenu::deleteSelectedItem() {
  itemsScreen->deleteItem();
}
void MainMenu::setActivItem(const std::optional<ItemRecord>& item) {
  _main.model->activItem = item;
}
void MainMenu::deactivateItem() {
  itemsScreen->deactivateItem();
}
void MainMenu::stopScrolling() {
  itemsScreen->stopScrolling();
}

void MainMenu::deleteFavorite() {
  const std::optional<FavoriteRecords>& favorites = _main.model->favorites_arr;
  const int at = activFavorite - catScreen->firstFavoritePosition();
  if (!favorites || at < 0 || at >= static_cast<int>(favorites->size())) return;
  // A copy: Model replaces its list while it deletes.
  const FavoriteRecord favorite = (*favorites)[static_cast<size_t>(at)];
  _main.model->deleteFavorite(favorite.id, favorite.image);
}

void MainMenu::goToFavDisplay() {
  _main.favoriteDisplay->hideImage();
  _main.navigator->goForvardScreen(ScreenIndex::FavoriteDisplay);
}

// --- sliding the sheet ---------------------------------------------------------------------

void MainMenu::setCategoriesTouchable(bool on) {
  catScreen->setTakesTouches(on);
  catScreen->setChildrenTakeTouches(on);
}

void MainMenu::slideItems(double toX, std::function<void()> arrived) {
  if (_slide) _slide->kill();
  platform::TweenSpec vars;
  vars.to = {{platform::TweenProp::X, toX}};
  vars.roundPixels = true;
  vars.onComplete = std::move(arrived);
  _slide = _main.appStage().tweens().to(itemsScreen, kSlideSeconds, std::move(vars));
}

void MainMenu::showItems() {
  slideItems(0, [this] {
    platform::Stage& stage = _main.appStage();
    setCategoriesTouchable(false);
    stage.setQuality(platform::RenderQuality::High);
    itemsActiv_bool = true;
    itemsScreen->activateItemsList(true);
    itemsScreen->itemButtonPress_bool = false;
    // A slide that ends after a swipe has already left for the try-on screen must not turn
    // swipes on over that screen.
    if (Navigator::activScreen() == ScreenIndex::MainMenu)
      stage.setInputMode(platform::InputMode::Gesture);
  });
}

void MainMenu::hideItems() {
  _main.appStage().setInputMode(platform::InputMode::None);
  catScreen->setVisible(true);
  itemsActiv_bool = false;
  itemsScreen->itemButtonPress_bool = false;
  itemsScreen->activateItemsList(false);
  slideItems(screenPos, [this] {
    setCategoriesTouchable(true);
    _main.appStage().setQuality(platform::RenderQuality::High);
  });
}

// --- dragging the sheet by its edge --------------------------------------------------------

void MainMenu::onItemsDown(platform::TouchEvent& e) {
  if (Navigator::activScreen() != ScreenIndex::MainMenu) return;
  // The list button's own press came first and claims this touch.
  if (itemsScreen->itemButtonPress_bool) return;
  const double fromEdge = std::fabs(e.localIn(*itemsScreen).x);
  if (fromEdge >= kEdgeGrab * Device::screenFactor()) return;
  platform::Stage* stage = this->stage();
  if (!stage) return;

  stopItemsDrag();
  // The finger takes the sheet where it is: a slide under way would fight the drag.
  if (_slide) _slide->kill();
  if (itemsActiv_bool) catScreen->setVisible(true);
  _dragFromShown = itemsActiv_bool;
  _dragStartX = itemsScreen->x();
  itemsScreen->startDrag(platform::Rect{0, itemsScreen->y(), static_cast<double>(screenPos), 0});
  // The release ends the drag wherever it happens, so that a finger let go off the sheet
  // never leaves it stuck to the pointer; a cancelled press ends it the same way.
  _itemsDrag = stage->capturePointer(
      *this, {.move = [this](const platform::TouchEvent&) { onItemsMove(); },
              .release = [this](const platform::TouchEvent&) { onItemsRelease(); },
              .lost = [this] { onItemsRelease(); }});
}

void MainMenu::onItemsMove() {
  platform::Stage& stage = _main.appStage();
  catScreen->setVisible(true);
  if (stage.quality() == platform::RenderQuality::High)
    stage.setQuality(platform::RenderQuality::Low);
  if (_dragFromShown &&
      std::fabs(itemsScreen->x() - _dragStartX) > kDeselectTravel * Device::screenFactor()) {
    stopScrolling();
    deactivateItem();
  }
}

void MainMenu::onItemsRelease() {
  const double x = itemsScreen->x();
  stopItemsDrag();
  // Exactly at half the sheet slides back in: a release must always end in a resting place.
  if (x <= Device::viewWidth() / 2.0)
    showItems();
  else
    hideItems();
}

void MainMenu::stopItemsDrag() {
  _itemsDrag.reset();
  itemsScreen->stopDrag();
}

void MainMenu::onSwipe(const platform::SwipeEvent& e) {
  if (e.offsetX != -1) return;
  stopItemsDrag();
  _main.navigator->goForvardScreen(ScreenIndex::Tryon);
}

}  // namespace kelmora
