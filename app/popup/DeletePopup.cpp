#include "app/popup/DeletePopup.h"

namespace kelmora {

DeletePopup::DeletePopup(Main& main) : _main(main) { setVisible(false); }

void DeletePopup::showPopup(int type) { deleteType = type; }
void DeletePopup::hidePopup() {}

}  // namespace kelmora
