#include "app/screens/AboutScreen.h"

namespace kelmora {

AboutScreen::AboutScreen(Main& main) : _main(main) {}

}  // namespace kelmora
