#pragma once

#include "platform/display/Container.h"
#include "platform/io/Database.h"
#include <string>

namespace kelmora {

class Main;

// FIXME: built out with its own feature; for now it is an empty, correctly placed layer.
class FilterAdd : public platform::Container {
 public:
  explicit FilterAdd(Main& main);

  void setText(const std::string& text);
  // Lists one row per entry and shows the popup.
  void createList(const platform::db::Rows& rows);
  void hideItem();

 private:
  Main& _main;
};

}  // namespace kelmora
