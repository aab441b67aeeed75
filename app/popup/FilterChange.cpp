#include "app/popup/FilterChange.h"

namespace kelmora {

FilterChange::FilterChange(Main& main) : _main(main) { setVisible(false); }

void FilterChange::createList(const platform::db::Rows& /*rows*/) {}
void FilterChange::setCategory(const std::string& /*name*/) {}
void FilterChange::setText(const std::string& /*text*/) {}
void FilterChange::hideItem() {}

}  // namespace kelmora
