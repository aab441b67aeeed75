#include "app/popup/FilterAdd.h"

namespace kelmora {

FilterAdd::FilterAdd(Main& main) : _main(main) { setVisible(false); }

}  // namespace kelmora
