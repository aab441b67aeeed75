#include "app/popup/FilterChange.h"

namespace kelmora {

FilterChange::FilterChange(Main& main) : _main(main) { setVisible(false); }

}  // namespace kelmora
