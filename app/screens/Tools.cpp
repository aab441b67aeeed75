#include "app/screens/Tools.h"

namespace kelmora {

Tools::Tools(Main& main) : _main(main) {  }

}  // namespace kelmora
