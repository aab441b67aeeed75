#pragma once

#include <filesystem>
#include <string>

namespace kelmora {

// Whether `name`, a picture's name as the database holds it, names a file right inside the
// folder it is joined to: not empty, no folder part, no root, neither "." nor "..". Only such
// names are read, so that a row never reaches a file outside its own folder.
inline bool isPlainFileName(const std::string& name) {
  const std::filesystem::path path(name);
  return !name.empty() && name != "." && name != ".." && path.filename() == path;
}

}  // namespace kelmora
