/*
 * Turns markup into plain UTF-8 text plus a sorted list of styled byte ranges, in a single
 * left-to-right pass. The main loop hands tags to readTag and entities to readEntity; whatever
 * they reject is output as literal text, so bad input costs one character and the scan goes on.
 * Opening tags push a complete style on a stack, closing tags pop it, and emitted text takes the
 * style on top. Text reaches the result through emit, which keeps the ranges in step with it.
 */
#include "platform/text/TextMarkup.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/text/Utf8.h"

namespace platform {

namespace {

// Deeper nesting than this is treated as unknown tags, so hostile input cannot grow the
// style stack without bound.
constexpr size_t kMaxDepth = 256;

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
// The cast matters: the ctype functions are undefined for negative values, which bytes from 0x80
// up become where char is signed.
bool isAlpha(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool isAlnum(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Decodes the entity at s[i] == '&'. On success appends it, advances i past the ';' and
// returns true.
bool readEntity(std::string_view s, size_t& i, std::string& out) {
  const size_t semi = s.find(';', i + 1);
  // At most nine characters fit between '&' and ';', so a lone '&' in prose does not pair with a
  // distant semicolon.
  if (semi == std::string_view::npos || semi - i > 10) return false;
  const std::string_view name = s.substr(i + 1, semi - i - 1);
  static constexpr struct {
    const char* name;
    const char* text;
  } kNamed[] = {{"amp", "&"},   {"lt", "<"},   {"gt", ">"},
                {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}};
  for (const auto& e : kNamed) {
    if (name == e.name) {
      out += e.text;
      i = semi + 1;
      return true;
    }
  }
  if (name.size() >= 2 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string digits(name.substr(hex ? 2 : 1));
    if (digits.empty() || digits.size() > 8) return false;
    char* endp = nullptr;
    const unsigned long v = std::strtoul(digits.c_str(), &endp, hex ? 16 : 10);
    // Digits must run up to the semicolon, and zero is refused, so "&#0;" stays visible as typed.
    if (*endp != '\0' || v == 0) return false;
    utf8::append(out, static_cast<char32_t>(v));  // out-of-range values become U+FFFD
    i = semi + 1;
    return true;
  }
  return false;
}

// Decoded output is not scanned again: "&amp;lt;" gives "&lt;", not "<". An '&' that starts no
// entity is copied as it is.
std::string decodeEntities(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '&' && readEntity(s, i, out)) continue;
    out += s[i++];
  }
  return out;
}

struct Tag {
  std::string name;  // lower case
  bool closing = false;
  bool selfClosing = false;
  std::vector<std::pair<std::string, std::string>> attributes;  // names lower case

  // With duplicate attributes the first one wins. The pointer refers into this tag and is valid
  // only as long as it is; null means the attribute is absent, unlike one present with an empty
  // value.
  const std::string* attribute(std::string_view key) const {
    for (const auto& [k, v] : attributes)
      if (k == key) return &v;
    return nullptr;
  }
};

// Reads the tag at s[i] == '<'. On success fills `tag`, advances i past the '>' and returns
// true; anything malformed (no name, an unterminated quote, no '>' before the next '<' or
// the end) returns false and leaves i alone.
bool readTag(std::string_view s, size_t& i, Tag& tag) {
  size_t j = i + 1;
  if (j < s.size() && s[j] == '/') {
    tag.closing = true;
    ++j;
  }
  const size_t nameStart = j;
  if (j >= s.size() || !isAlpha(s[j])) return false;
  while (j < s.size() && isAlnum(s[j])) ++j;
  tag.name = lower(s.substr(nameStart, j - nameStart));
  for (;;) {
    while (j < s.size() && isSpace(s[j])) ++j;
    // A '<' outside quotes ends the attempt, so in "<b <i>" the first '<' shows as text and "<i>"
    // is still read as a tag.
    if (j >= s.size() || s[j] == '<') return false;
    if (s[j] == '>') break;
    if (s[j] == '/' && j + 1 < s.size() && s[j + 1] == '>') {
      tag.selfClosing = true;
      ++j;
      break;
    }
    const size_t keyStart = j;
    while (j < s.size() && !isSpace(s[j]) && s[j] != '=' && s[j] != '>' && s[j] != '<' &&
           !(s[j] == '/' && j + 1 < s.size() && s[j + 1] == '>'))
      ++j;
    std::string key = lower(s.substr(keyStart, j - keyStart));
    // Without this step the loop would stay on the same '=' forever.
    if (key.empty()) ++j;  // a stray '=' or similar: skip it
    while (j < s.size() && isSpace(s[j])) ++j;
    std::string value;
    if (j < s.size() && s[j] == '=') {
      ++j;
      while (j < s.size() && isSpace(s[j])) ++j;
      if (j < s.size() && (s[j] == '"' || s[j] == '\'')) {
        const size_t close = s.find(s[j], j + 1);
        if (close == std::string_view::npos) return false;
        value = decodeEntities(s.substr(j + 1, close - j - 1));
        j = close + 1;
      } else {
        // An unquoted value runs to a space, '>' or '<' and keeps slashes, so "<a href=x/>" has
        // the value "x/" and is not self-closing.
        const size_t valueStart = j;
        while (j < s.size() && !isSpace(s[j]) && s[j] != '>' && s[j] != '<') ++j;
        value = decodeEntities(s.substr(valueStart, j - valueStart));
      }
    }
    if (!key.empty()) tag.attributes.emplace_back(std::move(key), std::move(value));
  }
  i = j + 1;
  return true;
}

std::optional<uint32_t> parseColor(std::string_view v) {
  if (v.empty() || v[0] != '#') return std::nullopt;
  std::string hex(v.substr(1));
  // Short form doubles each digit: "#f80" becomes "ff8800".
  if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
  if (hex.size() != 6 || !std::all_of(hex.begin(), hex.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) != 0;
      }))
    return std::nullopt;
  return static_cast<uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
}

// A leading sign makes the size relative: with current 12, "+4" gives 16 and "-4" gives 8, while
// "20" is absolute. Trailing text is ignored, so "14px" is 14. No result means the caller keeps
// the size it had.
std::optional<double> parseSize(std::string_view v, double current) {
  if (v.empty()) return std::nullopt;
  const bool relative = v[0] == '+' || v[0] == '-';
  const std::string s(v);
  char* endp = nullptr;
  const double n = std::strtod(s.c_str(), &endp);
  if (endp == s.c_str()) return std::nullopt;
  const double size = relative ? current + n : n;
  // Written as a negation so that NaN, which strtod can return, is refused too.
  if (!(size > 0) || size > 1000) return std::nullopt;
  return size;
}

class Parser {
 public:
  Parser(std::string_view markup, double baseSize) : _in(markup), _baseSize(baseSize) {}

  MarkupText run() {
    size_t i = 0;
    while (i < _in.size()) {
      const char c = _in[i];
      if (c == '<') {
        if (_in.substr(i, 4) == "<!--") {
          // The search starts after the opening "<!--". An unterminated comment falls through to
          // readTag, which refuses '!' as a name, so it appears as text.
          const size_t end = _in.find("-->", i + 4);
          if (end != std::string_view::npos) {
            i = end + 3;
            continue;
          }
        }
        // A fresh tag for each attempt, since a failed readTag can leave its flags and attributes
        // partly filled.
        Tag tag;
        if (readTag(_in, i, tag)) {
          apply(tag);
          continue;
        }
        emit("<");
        ++i;
      } else if (c == '&') {
        std::string decoded;
        if (readEntity(_in, i, decoded)) {
          emit(decoded);
        } else {
          emit("&");
          ++i;
        }
      } else if (c == '\r') {
        emit("\n");
        i += (i + 1 < _in.size() && _in[i + 1] == '\n') ? 2 : 1;
      } else {
        const size_t end = _in.find_first_of("<&\r", i);
        const size_t stop = end == std::string_view::npos ? _in.size() : end;
        emit(_in.substr(i, stop - i));
        i = stop;
      }
    }
    // Moves the result out, so run() is good for one call per Parser.
    return std::move(_out);
  }

 private:
  // Holds the full style in force inside the tag, not just its change, so popping is enough to
  // restore the outer style.
  struct Open {
    std::string name;
    SpanStyle style;
  };

  const SpanStyle& current() const {
    static const SpanStyle kPlain;
    return _stack.empty() ? kPlain : _stack.back().style;
  }

  // Each piece is sanitized on its own, so span boundaries always fall between code points,
  // even where a tag splits an ill-formed sequence.
  void emit(std::string_view s) {
    if (s.empty()) return;
    // Offsets are taken from the output after sanitizing, because replacing broken bytes can
    // change the length. Touching pieces of equal style merge: "<b>a&amp;b</b>" yields one span,
    // [0, 3).
    const size_t begin = _out.text.size();
    _out.text.append(utf8::sanitize(s));
    const SpanStyle& style = current();
    if (style.isPlain()) return;
    if (!_out.spans.empty() && _out.spans.back().end == begin && _out.spans.back().style == style)
      _out.spans.back().end = _out.text.size();
    else
      _out.spans.push_back({begin, _out.text.size(), style});
  }

  void newLineUnlessAtLineStart() {
    if (!_out.text.empty() && _out.text.back() != '\n') emit("\n");
  }

  void apply(const Tag& tag) {
    // Tested before the closing check, so "</br>" breaks the line as well.
    if (tag.name == "br") {
      emit("\n");
      return;
    }
    if (tag.closing) {
      // Searches from the innermost tag outwards. In "<b><i>x</b>y</i>" the "</b>" drops both
      // entries, y is plain, and "</i>" finds no match and does nothing.
      for (size_t k = _stack.size(); k-- > 0;) {
        if (_stack[k].name == tag.name) {
          _stack.resize(k);
          break;
        }
      }
      return;
    }
    // Runs before the push, so the break carries the surrounding style, and before the
    // self-closing test, so "<p/>" still starts a line.
    if (tag.name == "p") newLineUnlessAtLineStart();
    if (tag.selfClosing || _stack.size() >= kMaxDepth) return;

    // Must be a copy: current() refers into the stack, which the push below may reallocate.
    SpanStyle style = current();
    if (tag.name == "b" || tag.name == "strong") {
      style.bold = true;
    } else if (tag.name == "i" || tag.name == "em") {
      style.italic = true;
    } else if (tag.name == "u") {
      style.underline = true;
    } else if (tag.name == "a") {
      if (const std::string* href = tag.attribute("href")) style.href = *href;
    } else if (tag.name == "font") {
      if (const std::string* face = tag.attribute("face"); face && !face->empty())
        style.face = *face;
      // Relative sizes build on the enclosing one: from a base of 12, "+2" inside "+2" gives 16.
      if (const std::string* size = tag.attribute("size"))
        if (auto v = parseSize(*size, style.size.value_or(_baseSize))) style.size = v;
      if (const std::string* color = tag.attribute("color"))
        if (auto v = parseColor(*color)) style.color = v;
    } else if (tag.name != "p" && tag.name != "span") {
      return;  // unknown: ignored, its content shows in the surrounding style
    }
    // Pushed even if nothing changed, as for "p" or "span", so that the closing tag finds its own
    // entry and not an outer one.
    _stack.push_back({tag.name, std::move(style)});
  }

  std::string_view _in;
  double _baseSize;
  MarkupText _out;
  std::vector<Open> _stack;
};

}  // namespace

// The result owns its strings, so the markup only has to live through this call.
MarkupText parseMarkup(std::string_view markup, double baseSize) {
  return Parser(markup, baseSize).run();
}

}  // namespace platform
