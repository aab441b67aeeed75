#include "app/screens/FavoriteDisplay.h"

namespace kelmora {

FavoriteDisplay::FavoriteDisplay(Main& main) : _main(main) {  }

}  // namespace kelmora
