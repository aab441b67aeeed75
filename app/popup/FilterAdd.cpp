#include "app/popup/FilterAdd.h"

namespace kelmora {

FilterAdd::FilterAdd(Main& main) : _main(main) { setVisible(false); }

void FilterAdd::setText(const std::string& /*text*/) {}
void FilterAdd::createList(const platform::db::Rows& /*rows*/) {}
void FilterAdd::hideItem() {}

}  // namespace kelmora
