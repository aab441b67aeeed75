#include "app/popup/NewItem.h"

namespace kelmora {

NewItem::NewItem(Main& main) : _main(main) { setVisible(false); }

void NewItem::showPopup() {}
void NewItem::hidePopup() {}

}  // namespace kelmora
