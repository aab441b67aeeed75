#include "app/screens/Profile.h"

namespace kelmora {

Profile::Profile(Main& main) : _main(main) {  }

}  // namespace kelmora
