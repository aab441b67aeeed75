#include "app/screens/MainMenu.h"

#include "app/Main.h"
#include "app/Model.h"
#include "app/screens/Categories.h"
#include "app/screens/Items.h"
#include "app/screens/StartScreen.h"

namespace kelmora {

MainMenu::MainMenu(Main& main) : _main(main) {
  catScreen = std::make_shared<Categories>(main);
  addChild(catScreen);
  itemsScreen = std::make_shared<Items>(main);
  addChild(itemsScreen);
}

// --- the logged-in user --------------------------------------------------------------------

void MainMenu::setUser(const UserRecord& user) { catScreen->setUser(user); }

void MainMenu::startApp() { _main.startScreen->goToNext(); }

void MainMenu::addCategories(const platform::db::Rows& /*rows*/) {}

void MainMenu::setItems(const platform::db::Rows& rows) {
  items_arr = rows;
  itemsCount = static_cast<int>(rows.size());
  itemsScreen->addItems(rows);
}

void MainMenu::deleteItems() { itemsScreen->clearList(); }

void MainMenu::addFavorites(const std::optional<platform::db::Rows>& /*rows*/) {}

void MainMenu::addNewFavorites(const platform::db::Rows& /*rows*/) {}

void MainMenu::setHeaderCategory(const std::string& name) { itemsScreen->setHeaderCategory(name); }
void MainMenu::loadItems(const std::string& catId) { _main.model->loadItems(catId); }
void MainMenu::deleteSelectedItem() { itemsScreen->deleteItem(); }
void MainMenu::deleteFavorite() {}
void MainMenu::showPreloader(int visibility) { itemsScreen->showPreload(visibility); }
void MainMenu::setPreload(int percent) { itemsScreen->setPreload(percent); }
void MainMenu::setActivItem(const platform::db::Row& item) { _main.model->activItem = item; }
void MainMenu::deactivateItem() { itemsScreen->deactivateItem(); }
void MainMenu::stopScrolling() { itemsScreen->stopScrolling(); }
void MainMenu::showItems() {}
void MainMenu::hideItems() {}
void MainMenu::goToFavDisplay() {}

}  // namespace kelmora
