#include "app/screens/Tryon.h"

namespace kelmora {

Tryon::Tryon(Main& main) : _main(main) {  }

void Tryon::addTools(const std::shared_ptr<platform::Container>& tools) { addChild(tools); }

}  // namespace kelmora
