#include "app/popup/SaveFavPopup.h"

namespace kelmora {

SaveFavPopup::SaveFavPopup(Main& main) : _main(main) {
  setVisible(false);
}

}  // namespace kelmora
