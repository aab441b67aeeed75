#include "app/screens/AddNewItem.h"

namespace kelmora {

AddNewItem::AddNewItem(Main& main) : _main(main) {  }

}  // namespace kelmora
