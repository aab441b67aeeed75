#include "app/screens/Items.h"

#include "app/Main.h"

namespace kelmora {

Items::Items(Main& main) : _main(main) {}
Items::~Items() = default;

void Items::setHeaderCategory(const std::string& /*name*/) {}
void Items::setFilter(const std::string& /*label*/) {}
void Items::addItems(const platform::db::Rows& rows) { items_arr = rows; }
void Items::clearList() {}
void Items::deactivateItem() {}
void Items::deleteItem() {}
void Items::activateItemsList(bool /*active*/) {}
void Items::showPreload(int /*visibility*/) {}
void Items::setPreload(int /*percent*/) {}
void Items::stopScrolling() {}

}  // namespace kelmora
