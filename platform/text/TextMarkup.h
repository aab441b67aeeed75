#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a run of rich text changes against the field's own format. Unset values follow the
// field's format.
struct SpanStyle {
  std::optional<std::string> face;
  std::optional<double> size;     // pixels
  std::optional<uint32_t> color;  // 0xRRGGBB
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::optional<std::string> href;  // a link; drawn underlined

  bool operator==(const SpanStyle&) const = default;
  bool isPlain() const { return *this == SpanStyle{}; }
};

// A styled byte range [begin, end) of a text.
struct TextSpan {
  size_t begin = 0;
  size_t end = 0;
  SpanStyle style;
  bool operator==(const TextSpan&) const = default;
};

struct MarkupText {
  std::string text;             // valid UTF-8, line breaks as '\n'
  std::vector<TextSpan> spans;  // sorted, disjoint, none plain or empty
};

// Reads the small markup of rich text fields:
//   <b> <strong>, <i> <em>, <u>,
//   <font face="..." size="N|+N|-N" color="#RRGGBB|#RGB">, <a href="...">,
//   <br> and '\n' (also "\r\n") as line breaks, <p> starting a new line,
//   &amp; &lt; &gt; &quot; &apos; &nbsp; &#N; &#xN; entities, <!-- comments -->.
// Unknown tags are dropped and their content kept; a closing tag closes the innermost open
// tag of its name (and everything opened inside it); anything that is not a well-formed tag
// or entity shows as the text it is. Never fails. `baseSize` is what relative sizes add to.
MarkupText parseMarkup(std::string_view markup, double baseSize = 12);

}  // namespace platform
