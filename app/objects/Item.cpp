#include "app/objects/Item.h"

#include <string_view>

namespace kelmora {

namespace {

bool isContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Characters no file name may hold on the systems the app runs on. Bytes of multibyte UTF-8
// sequences are all 0x80 and above, so a byte test never touches a typed character that is
// not one of these.
bool refusedInFileName(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u < 0x20 || u == 0x7F) return true;  // NUL and the other control characters
  constexpr std::string_view kRefused = "<>:\"/\\|?*";
  return kRefused.find(c) != std::string_view::npos;
}

std::string copySuffix(int copy) {
  return copy > 1 ? "_" + std::to_string(copy) : std::string();
}

}  // namespace

std::string fileNamePart(std::string_view typed, std::size_t maxBytes) {
  std::string out(typed);
  if (out.size() > maxBytes) {
    std::size_t cut = maxBytes;
    // Never split a UTF-8 sequence: back up to the start of the character at the cut.
    while (cut > 0 && isContinuationByte(out[cut])) --cut;
    out.resize(cut);
  }
  for (char& c : out)
    if (refusedInFileName(c)) c = '_';
  if (!out.empty() && out.front() == '.') out.front() = '_';
  return out;
}

std::string composeFileName(std::string_view typed, std::string_view rest) {
  const std::size_t room = rest.size() < kMaxFileNameBytes ? kMaxFileNameBytes - rest.size() : 0;
  return fileNamePart(typed, room) + std::string(rest);
}

std::string Item::fileName(int itemsCount, int copy) const {
  return composeFileName(_name, "_" + _catId + "_" + _typeId + "_" + _occasionId + "_" + _seasonId +
                                    "_" + std::to_string(itemsCount) + copySuffix(copy) + ".png");
}

std::string favoriteFileName(std::string_view name, std::size_t favoritesCount, int copy) {
  return composeFileName(name, "_" + std::to_string(favoritesCount) + copySuffix(copy) + ".jpg");
}

}  // namespace kelmora
