#pragma once

#include <memory>
#include <optional>

#include "platform/display/Container.h"
#include "platform/io/Database.h"

namespace kelmora {

class Main;
class Categories;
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

  // The categories view, the lowest child.
  std::shared_ptr<Categories> catScreen;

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
