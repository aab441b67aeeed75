#include "app/screens/Profile.h"

namespace kelmora {

Profile::Profile(Main& main) : _main(main) {}

void Profile::newUserPhoto(const platform::PixelBufferPtr& /*bitmap*/) {}

void Profile::showPreload(int visibility) {
  _preloadShown = visibility != 0;
  _preloadText = "0%";
}

void Profile::setPreload(int percent) {
  _preloadText = std::to_string(percent) + "%";
}

}  // namespace kelmora
