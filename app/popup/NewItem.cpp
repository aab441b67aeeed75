#include "app/popup/NewItem.h"

namespace kelmora {

NewItem::NewItem(Main& main) : _main(main) { setVisible(false); }

}  // namespace kelmora
