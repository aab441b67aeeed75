#include "app/screens/FavoriteDisplay.h"

namespace kelmora {

FavoriteDisplay::FavoriteDisplay(Main& main) : _main(main) {}

void FavoriteDisplay::hideImage() {}
void FavoriteDisplay::deleteFav() {}

}  // namespace kelmora
