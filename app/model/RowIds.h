#pragma once

#include <string_view>

namespace kelmora {

// Whether `id`, an id as a row holds it, is a positive integer in its plain decimal form
// ("1", "42"; never "0", "01", "-1", "1.0", " 1" or "../1"). Ids that go into paths (the
// per-user folders, photo names) and the ids of the rows a delete names are only taken in
// this form, so that no row can steer a path out of its folder.
constexpr bool isRowId(std::string_view id) {
  // At most 18 digits: every such number fits SQLite's 64-bit integer.
  if (id.empty() || id.size() > 18 || id.front() == '0') return false;
  for (const char c : id)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace kelmora
