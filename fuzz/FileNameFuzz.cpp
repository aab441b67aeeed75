// The file-name rule: a name it lets through, joined to a folder, names a file right inside
// that folder and nowhere else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/apputils/PlainFileName.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  if (!kelmora::isPlainFileName(name)) return 0;
  const std::filesystem::path folder("/documents/items/7");
  const std::filesystem::path joined = folder / name;
  if (name.find('/') != std::string::npos) std::abort();
  if (joined.parent_path() != folder) std::abort();
  if (joined.lexically_normal().parent_path() != folder) std::abort();
  if (joined.filename() != std::filesystem::path(name)) std::abort();
  return 0;
}
