#include "app/screens/Profile.h"

namespace kelmora {

Profile::Profile(Main& main) : _main(main) {  }

void Profile::newUserPhoto(const platform::PixelBufferPtr& /*bitmap*/) {}
void Profile::showPreload(int /*visibility*/) {}
void Profile::setPreload(int /*percent*/) {}

}  // namespace kelmora
