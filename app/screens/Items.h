#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/display/Container.h"
#include "platform/io/Database.h"

namespace kelmora {

class Main;
class ListItem;
class UIList;

// FIXME: the items sheet of the main menu; its grid, header and overlay come with the home
// feature. The operations below are what the main menu, the popups and Model call.
class Items : public platform::Container {
 public:
  explicit Items(Main& main);
  ~Items() override;

  // Category text := name; the filter popup's title := name; filter text := "All Items".
  void setHeaderCategory(const std::string& name);
  // Filter text := label.
  void setFilter(const std::string& label);
  // Keeps rows as items_arr and builds one thumbnail row per row.
  void addItems(const platform::db::Rows& rows);
  // Empties the grid and drops the selection.
  void clearList();
  // Drops the selected piece, if any, and clears Model.activItem.
  void deactivateItem();
  // Deletes the selected piece (row and files) through Model; nothing without a selection.
  void deleteItem();
  // The grid takes touches (true) or none at all (false).
  void activateItemsList(bool active);
  // 0 hides the progress overlay, any other value shows it; the percentage becomes "0%".
  void showPreload(int visibility = 0);
  // Percentage text := percent + "%".
  void setPreload(int percent);
  void stopScrolling();

  platform::db::Rows items_arr;
  // True from a press on the list button until the next slide of the sheet.
  bool itemButtonPress_bool = false;

 private:
  Main& _main;
};

}  // namespace kelmora
