#include "app/screens/AddNewItem.h"

namespace kelmora {

AddNewItem::AddNewItem(Main& main) : _main(main) {  }

void AddNewItem::resetScreen() {}
void AddNewItem::showBackRemoving() {}
void AddNewItem::showMedia(const platform::PixelBufferPtr& /*bitmap*/) {}
void AddNewItem::addType(const std::string& /*id*/, const std::string& /*name*/) {}
void AddNewItem::addOccasion(const std::string& /*id*/, const std::string& /*name*/) {}
void AddNewItem::addSeason(const std::string& /*id*/, const std::string& /*name*/) {}
void AddNewItem::testItem() {}

}  // namespace kelmora
