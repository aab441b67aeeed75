#pragma once

#include "platform/display/Container.h"
#include "platform/io/Database.h"
#include <string>

namespace kelmora {

class Main;

// FIXME: built out with its own feature; for now it is an empty, correctly placed layer.
class FilterChange : public platform::Container {
 public:
  explicit FilterChange(Main& main);

  // Lists "All Items" and one row per entry, and shows the popup.
  void createList(const platform::db::Rows& rows);
  void setCategory(const std::string& name);
  void setText(const std::string& text);
  // Hides the popup and clears its list.
  void hideItem();

 private:
  Main& _main;
};

}  // namespace kelmora
