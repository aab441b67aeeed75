#include "app/popup/DeletePopup.h"

namespace kelmora {

DeletePopup::DeletePopup(Main& main) : _main(main) { setVisible(false); }

}  // namespace kelmora
