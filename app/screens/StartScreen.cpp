#include "app/screens/StartScreen.h"

namespace kelmora {

StartScreen::StartScreen(Main& main) : _main(main) {  }

}  // namespace kelmora
