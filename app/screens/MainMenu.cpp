#include "app/screens/MainMenu.h"

namespace kelmora {

MainMenu::MainMenu(Main& main) : _main(main) {  }

}  // namespace kelmora
