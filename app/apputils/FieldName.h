#pragma once

#include <string>
#include <string_view>

namespace kelmora {

// The name a screen reader gives a text field: the caption shown beside it without its closing
// colon and spaces ("User Name:" names the field "User Name").
inline std::string fieldName(std::string_view caption) {
  while (!caption.empty() && (caption.back() == ' ' || caption.back() == ':'))
    caption.remove_suffix(1);
  return std::string(caption);
}

}  // namespace kelmora
