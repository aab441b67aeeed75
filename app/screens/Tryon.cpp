#include "app/screens/Tryon.h"

namespace kelmora {

Tryon::Tryon(Main& main) : _main(main) {}

void Tryon::addTools(const std::shared_ptr<platform::Container>& tools) { addChild(tools); }

void Tryon::showMedia(const platform::PixelBufferPtr& /*bitmap*/) {}
void Tryon::clearScreen() {}

void Tryon::showPreload(int visibility) {
  _preloadShown = visibility != 0;
  _preloadText = "0%";
}

void Tryon::setPreload(int percent) { _preloadText = std::to_string(percent) + "%"; }

}  // namespace kelmora
