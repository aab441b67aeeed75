#include "platform/text/Utf8.h"

namespace platform::utf8 {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// Decodes the sequence at `pos` and advances past it. An ill-formed sequence yields U+FFFD
// and advances past its maximal invalid prefix (at least one byte), so that each broken
// sequence is replaced once and a valid sequence after it survives.
char32_t decode(std::string_view s, size_t& pos) {
  const auto lead = static_cast<unsigned char>(s[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead == 0 ? kReplacement : lead;
  }
  int extra = 0;
  char32_t cp = 0;
  // The valid range of the second byte narrows for E0, ED, F0 and F4 so that overlong
  // forms, surrogates and values past U+10FFFF are rejected at the first wrong byte.
  unsigned char lo = 0x80, hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    ++pos;
    return kReplacement;
  }
  size_t p = pos + 1;
  for (int i = 0; i < extra; ++i, ++p) {
    if (p >= s.size()) {
      pos = p;
      return kReplacement;
    }
    const auto c = static_cast<unsigned char>(s[p]);
    const bool ok = i == 0 ? (c >= lo && c <= hi) : isContinuation(c);
    if (!ok) {
      pos = p;
      return kReplacement;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  pos = p;
  return cp;
}

}  // namespace

void append(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string sanitize(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  size_t pos = 0;
  while (pos < in.size()) {
    const size_t start = pos;
    const char32_t cp = decode(in, pos);
    // A literal U+FFFD re-encodes to the same three bytes, so it needs no special case.
    if (cp == kReplacement)
      append(out, kReplacement);
    else
      out.append(in.substr(start, pos - start));
  }
  return out;
}

size_t length(std::string_view s) {
  size_t n = 0;
  for (char c : s)
    if (!isContinuation(static_cast<unsigned char>(c))) ++n;
  return n;
}

size_t byteOffset(std::string_view s, size_t index) {
  size_t pos = 0;
  for (size_t i = 0; i < index && pos < s.size(); ++i) {
    ++pos;
    while (pos < s.size() && isContinuation(static_cast<unsigned char>(s[pos]))) ++pos;
  }
  return pos;
}

size_t indexOfByte(std::string_view s, size_t offset) {
  if (offset > s.size()) offset = s.size();
  while (offset > 0 && offset < s.size() && isContinuation(static_cast<unsigned char>(s[offset])))
    --offset;
  return length(s.substr(0, offset));
}

}  // namespace platform::utf8
