#include "app/screens/HelpScreen.h"

namespace kelmora {

HelpScreen::HelpScreen(Main& main) : _main(main) {}

}  // namespace kelmora
