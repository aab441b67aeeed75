#include "app/screens/SocialScreen.h"

namespace kelmora {

SocialScreen::SocialScreen(Main& main) : _main(main) {
  setVisible(false);
}

}  // namespace kelmora
