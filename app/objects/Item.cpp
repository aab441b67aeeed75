#include "app/objects/Item.h"

#include <string_view>

namespace kelmora {

namespace {
// File systems take names of up to 255 bytes; the typed part keeps well below that so that
// the ids, the count and the extension always fit after it.
constexpr size_t kMaxTypedBytes = 180;

bool isContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
}  // namespace

std::string fileNamePart(std::string_view typed) {
  std::string out(typed);
  if (out.size() > kMaxTypedBytes) {
    size_t cut = kMaxTypedBytes;
    // Never split a UTF-8 sequence: back up to the start of the character at the cut.
    while (cut > 0 && isContinuationByte(out[cut])) --cut;
    out.resize(cut);
  }
  for (char& c : out)
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  return out;
}

std::string Item::fileName(int itemsCount) const {
  return fileNamePart(_name) + "_" + _catId + "_" + _typeId + "_" + _occasionId + "_" + _seasonId +
         "_" + std::to_string(itemsCount) + ".png";
}

}  // namespace kelmora
