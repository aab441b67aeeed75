#include "app/screens/SettingsScreen.h"

namespace kelmora {

SettingsScreen::SettingsScreen(Main& main) : _main(main) {}

}  // namespace kelmora
