#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/display/Container.h"
#include "platform/io/Database.h"

namespace kelmora {

class Main;
class Categories;
class Items;
struct UserRecord;

// FIXME: built out with its own feature; for now it is an empty, correctly placed layer.
class MainMenu : public platform::Container {
 public:
  explicit MainMenu(Main& main);

  // --- what Model hands over after its reads ----------------------------------------------
  // The categories and items views that show these arrive with the main menu's feature;
  // until then the rows are only kept (items) or taken and left unshown.
  // Every Categories row, once per login.
  void addCategories(const platform::db::Rows& rows);
  // The items of the active category, only ever with rows: items_arr and itemsCount follow.
  void setItems(const platform::db::Rows& rows);
  // Empties the items list; itemsCount keeps its value.
  void deleteItems();
  // The user's favourites after login, or nothing when there are none.
  void addFavorites(const std::optional<platform::db::Rows>& rows);
  // The favourites after a save or a deletion, only ever with rows.
  void addNewFavorites(const platform::db::Rows& rows);

  // The rows last passed to setItems, and their number; neither is reset when the items
  // list is emptied (new items' file names count on it).
  platform::db::Rows items_arr;
  int itemsCount = 0;

  // The categories view, the lowest child, and the items sheet above it.
  std::shared_ptr<Categories> catScreen;
  std::shared_ptr<Items> itemsScreen;

  // --- the items sheet -------------------------------------------------------------------
  void setHeaderCategory(const std::string& name);
  void loadItems(const std::string& catId);
  // The delete popup's item mode: deletes the selected piece.
  void deleteSelectedItem();
  // The delete popup's favourite mode: deletes favorites_arr[activFavorite - 8].
  void deleteFavorite();
  // Model's progress while a new piece is saved, passed on to the items sheet.
  void showPreloader(int visibility = 0);
  void setPreload(int percent);
  // Model.activItem := item (the empty row for none).
  void setActivItem(const platform::db::Row& item);
  void deactivateItem();
  void stopScrolling();
  void showItems();
  void hideItems();
  void goToFavDisplay();

  // True while the items sheet is fully shown.
  bool itemsActiv_bool = false;
  // List position of the favourite being viewed (8 + its index in Model.favorites_arr).
  int activFavorite = 0;

  // --- the logged-in user ----------------------------------------------------------------
  // After a login, a profile change or a new profile photo: the categories view shows the
  // user in its header and, once the header is ready, calls startApp().
  void setUser(const UserRecord& user);
  // The header is ready: the start screen moves the navigator on to the main menu.
  void startApp();

 private:
  Main& _main;
};

}  // namespace kelmora
