#include "app/popup/LoginPopup.h"

namespace kelmora {

LoginPopup::LoginPopup(Main& main) : _main(main) { setVisible(false); }

}  // namespace kelmora
