#pragma once

#include <string>
#include <string_view>

#include "platform/io/Database.h"

namespace kelmora {

// The text of column `name` in a database row; the empty text for a column the row lacks,
// which reads as SQL NULL does. The reference lives as long as the row (or for good, for the
// empty text).
inline const std::string& column(const platform::db::Row& row, std::string_view name) {
  static const std::string empty;
  const auto it = row.find(name);
  return it == row.end() ? empty : it->second;
}

}  // namespace kelmora
