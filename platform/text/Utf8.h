#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::utf8 {

// Small helpers for the UTF-8 strings that text fields keep. Text indices the app sees are
// code point indices; Pango and std::string work in bytes. Every function but sanitize()
// expects valid UTF-8, which sanitize() guarantees.

// A copy of `in` that is valid UTF-8: every ill-formed sequence (stray continuation bytes,
// overlong forms, surrogates, values past U+10FFFF, truncated sequences) and every NUL byte
// becomes U+FFFD. Valid input comes back unchanged.
std::string sanitize(std::string_view in);

// The number of code points.
size_t length(std::string_view s);

// The byte offset of code point `index` (clamped to the end of the string).
size_t byteOffset(std::string_view s, size_t index);

// The code point index of the byte at `offset`; an offset inside a sequence counts as the
// code point that sequence encodes.
size_t indexOfByte(std::string_view s, size_t offset);

void append(std::string& out, char32_t codePoint);

}  // namespace platform::utf8
