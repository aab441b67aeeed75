#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/TextMarkup.h"

namespace platform {

// The text of a field with its caret, selection and styled spans: the editing rules, with
// no drawing and no events. The text is always valid UTF-8 (callers sanitize what they pass
// in). Indices are code points; caret moves and deletions go by grapheme cluster (a letter
// with its combining marks, an emoji with its modifiers and joiners), so that one key never
// leaves half a character behind.
//
// The selection runs between the anchor (where it started) and the caret (where it ends);
// both equal means no selection.
class EditableText {
 public:
  EditableText() { reindex(); }

  const std::string& text() const { return _text; }
  // Byte ranges into text(), kept in step with every edit.
  const std::vector<TextSpan>& spans() const { return _spans; }
  int length() const { return static_cast<int>(_byteOf.size()) - 1; }

  // Replaces everything; the caret goes to the end. Spans outside the text are clipped.
  void assign(std::string utf8, std::vector<TextSpan> spans = {});

  int caret() const { return _caret; }
  int anchor() const { return _anchor; }
  int selectionBegin() const { return std::min(_anchor, _caret); }
  int selectionEnd() const { return std::max(_anchor, _caret); }
  bool hasSelection() const { return _anchor != _caret; }
  // Both clamped to 0..length().
  void select(int anchor, int caret);
  void setCaret(int index) { select(index, index); }
  std::string selectedText() const;

  // Replaces the selection (or inserts at the caret) and puts the caret after the new text.
  // Inserted text takes the style of the span it lands in. Returns whether text() changed.
  bool replaceSelection(std::string_view utf8);
  // The selection, else the cluster before (Backspace) or after (Delete) the caret.
  bool deleteBackward();
  bool deleteForward();

  // The nearest cluster boundary before / after `index` (0 and length() are boundaries).
  int previousStop(int index) const;
  int nextStop(int index) const;
  bool isStop(int index) const {
    return _stops[static_cast<size_t>(std::clamp(index, 0, length()))];
  }
  // The number of grapheme clusters (what a user counts as characters).
  int clusterCount() const;

  size_t byteOffset(int index) const;
  // The index of the code point holding byte `offset`.
  int indexOfByte(size_t offset) const;

 private:
  void replaceRange(int begin, int end, std::string_view utf8);
  void reindex();

  std::string _text;
  std::vector<TextSpan> _spans;
  std::vector<size_t> _byteOf;  // code point index -> byte offset, length() + 1 entries
  std::vector<bool> _stops;     // cluster boundary before code point i, length() + 1 entries
  int _anchor = 0;
  int _caret = 0;
};

}  // namespace platform
