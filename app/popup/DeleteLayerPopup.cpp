#include "app/popup/DeleteLayerPopup.h"

namespace kelmora {

DeleteLayerPopup::DeleteLayerPopup(Main& main) : _main(main) { setVisible(false); }

}  // namespace kelmora
