/*
 * Edits UTF-8 text with a caret, a selection and styled spans. Carets count code points while
 * spans count bytes, and _byteOf translates between the two. Each change of text must end in
 * reindex(), which rebuilds _byteOf and the cursor stops, before any index is computed from the
 * new text.
 */
#include "platform/text/EditableText.h"

#include <pango/pango.h>

#include <algorithm>

namespace platform {

void EditableText::assign(std::string utf8, std::vector<TextSpan> spans) {
  _text = std::move(utf8);
  _spans.clear();
  for (TextSpan& s : spans) {
    s.end = std::min(s.end, _text.size());
    // Tested after clipping, so a span lying wholly past the end goes too.
    if (s.begin < s.end) _spans.push_back(std::move(s));
  }
  reindex();
  _anchor = _caret = length();
}

void EditableText::select(int anchor, int caret) {
  _anchor = std::clamp(anchor, 0, length());
  _caret = std::clamp(caret, 0, length());
}

std::string EditableText::selectedText() const {
  const size_t b = byteOffset(selectionBegin()), e = byteOffset(selectionEnd());
  return _text.substr(b, e - b);
}

bool EditableText::replaceSelection(std::string_view utf8) {
  if (!hasSelection() && utf8.empty()) return false;
  const int begin = selectionBegin(), end = selectionEnd();
  // Compared before the edit overwrites the old text. Equal text is still replaced, which
  // collapses the selection, but is reported as no change.
  const bool same =
      _text.compare(byteOffset(begin), byteOffset(end) - byteOffset(begin), utf8) == 0;
  replaceRange(begin, end, utf8);
  return !same;
}

bool EditableText::deleteBackward() {
  if (hasSelection()) return replaceSelection({});
  if (_caret == 0) return false;
  replaceRange(previousStop(_caret), _caret, {});
  return true;
}

bool EditableText::deleteForward() {
  if (hasSelection()) return replaceSelection({});
  if (_caret == length()) return false;
  replaceRange(_caret, nextStop(_caret), {});
  return true;
}

int EditableText::previousStop(int index) const {
  index = std::clamp(index, 0, length());
  // Steps at least once, then on to a stop. For "e" plus a combining accent the stops are true,
  // false, true, so index 2 goes to 0 and deleteBackward() removes both code points.
  while (index > 0 && !_stops[--index]) {
  }
  return index;
}

int EditableText::nextStop(int index) const {
  index = std::clamp(index, 0, length());
  while (index < length() && !_stops[++index]) {
  }
  return index;
}

int EditableText::clusterCount() const {
  // Skips the stop at 0, as each cluster is counted by the stop at its end; empty text gives 0.
  return static_cast<int>(std::count(_stops.begin() + 1, _stops.end(), true));
}

size_t EditableText::byteOffset(int index) const {
  return _byteOf[static_cast<size_t>(std::clamp(index, 0, length()))];
}

int EditableText::indexOfByte(size_t offset) const {
  // An offset inside a character gives that character's index: with offsets 0, 1, 3, byte 2 maps
  // to 1.
  const auto it = std::upper_bound(_byteOf.begin(), _byteOf.end(), offset);
  return std::max(0, static_cast<int>(it - _byteOf.begin()) - 1);
}

// Spans follow the edit: those before it stay, those after it shift, one that holds the
// start of the range (or starts there) grows over the inserted text, and one that starts
// inside the replaced range starts after it. Emptied spans go.
void EditableText::replaceRange(int begin, int end, std::string_view utf8) {
  const size_t a = byteOffset(begin), b = byteOffset(end), n = utf8.size();
  // Replacing bytes 2 to 5 with 4 bytes maps 3 to 6 and 7 to 8, so a span 3..7 becomes 6..8, and
  // 3..4 becomes empty and goes.
  auto map = [&](size_t p) { return p <= a ? p : (p >= b ? p - (b - a) + n : a + n); };
  std::vector<TextSpan> spans;
  for (TextSpan s : _spans) {
    s.begin = map(s.begin);
    s.end = map(s.end);
    if (s.begin < s.end) spans.push_back(std::move(s));
  }
  _spans = std::move(spans);
  _text.replace(a, b - a, utf8);
  reindex();
  _anchor = _caret = indexOfByte(a + n);
}

void EditableText::reindex() {
  _byteOf.clear();
  // Bytes of the form 10xxxxxx continue a character and get no entry.
  for (size_t i = 0; i < _text.size(); ++i)
    if ((static_cast<unsigned char>(_text[i]) & 0xC0) != 0x80) _byteOf.push_back(i);
  _byteOf.push_back(_text.size());

  const int n = length();
  std::vector<PangoLogAttr> attrs(static_cast<size_t>(n) + 1);
  pango_get_log_attrs(_text.c_str(), static_cast<int>(_text.size()), 0,
                      pango_language_get_default(), attrs.data(), n + 1);
  _stops.assign(static_cast<size_t>(n) + 1, false);
  for (int i = 0; i <= n; ++i) _stops[i] = attrs[i].is_cursor_position;
  // Both ends are forced to be stops, so the searches for a stop end there.
  _stops[0] = _stops[n] = true;
}

}  // namespace platform
