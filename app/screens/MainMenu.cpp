#include "app/screens/MainMenu.h"

#include "app/Main.h"
#include "app/Model.h"
#include "app/screens/Categories.h"
#include "app/screens/StartScreen.h"

namespace kelmora {

MainMenu::MainMenu(Main& main) : _main(main) {
  catScreen = std::make_shared<Categories>(main);
  addChild(catScreen);
}

// --- the logged-in user --------------------------------------------------------------------

void MainMenu::setUser(const UserRecord& user) { catScreen->setUser(user); }

void MainMenu::startApp() { _main.startScreen->goToNext(); }

void MainMenu::addCategories(const platform::db::Rows& /*rows*/) {}

void MainMenu::setItems(const platform::db::Rows& rows) {
  items_arr = rows;
  itemsCount = static_cast<int>(rows.size());
}

void MainMenu::deleteItems() {}

void MainMenu::addFavorites(const std::optional<platform::db::Rows>& /*rows*/) {}

void MainMenu::addNewFavorites(const platform::db::Rows& /*rows*/) {}

}  // namespace kelmora
