#include <SDL.h>
#include <pango/pango.h>

#include "platform/events/InputEvents.h"
#include "platform/text/TextField.h"
#include "platform/text/Utf8.h"

// Focus, keys, typed text, the IME's composition and touches of text fields. Nothing here
// acts unless the field is an Input field with the stage's focus.

namespace platform {

namespace {

// Typed text as a field takes it: line breaks normalised to '\n' and kept only when
// `multiline`, other control characters (tabs included) dropped.
std::string filterTyped(const std::string& sanitized, bool multiline) {
  std::string out;
  out.reserve(sanitized.size());
  for (size_t i = 0; i < sanitized.size(); ++i) {
    char c = sanitized[i];
    if (c == '\r') {
      if (i + 1 < sanitized.size() && sanitized[i + 1] == '\n') continue;
      c = '\n';
    }
    if (c == '\n') {
      if (multiline) out += c;
      continue;
    }
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) continue;
    out += c;
  }
  return out;
}

// The clipboard belongs to the desktop's video subsystem; without a window (headless runs)
// there is none and copy and paste do nothing.
bool clipboardAvailable() {
  return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

}  // namespace

void TextField::focusChanged(bool focused) {
  if (_focused == focused) return;
  _focused = focused;
  if (!focused && !_preedit.empty()) {
    _preedit.clear();  // an unfinished composition is abandoned with the focus
    refresh(Invalidate::Layout);
    return;
  }
  // An ellipsized field shows its whole text while it is edited.
  refresh(_ellipsize ? Invalidate::Layout : Invalidate::Drawing, focused);
}

void TextField::onTouchBegin(Point local) {
  if (editing()) moveCaret(indexAtPoint(local), false);
}

void TextField::handleTextInput(const std::string& utf8) {
  if (editing()) typeText(utf8);
}

void TextField::handleComposition(const std::string& utf8, int cursor) {
  if (!editing()) return;
  std::string preedit = filterTyped(utf8::sanitize(utf8), false);
  const int length = static_cast<int>(utf8::length(preedit));
  cursor = cursor < 0 ? length : std::min(cursor, length);
  if (preedit == _preedit && cursor == _preeditCursor) return;
  // A composition replaces the selection, as its result will: the selection goes when the
  // composition starts.
  if (_preedit.empty() && !preedit.empty() && _edit.hasSelection() && _edit.replaceSelection({}))
    edited();
  _preedit = std::move(preedit);
  _preeditCursor = cursor;
  refresh(Invalidate::Layout, true);
}

// Inserts at the caret, replacing the selection. maxChars cuts what does not fit, at a
// cluster boundary so that no half character lands in the field.
void TextField::typeText(const std::string& utf8) {
  std::string typed = filterTyped(utf8::sanitize(utf8), _multiline);
  if (_maxChars > 0) {
    const int kept = _edit.length() - (_edit.selectionEnd() - _edit.selectionBegin());
    const int room = _maxChars - kept;
    if (room <= 0) return;
    EditableText piece;
    piece.assign(typed);
    if (piece.length() > room) typed.resize(piece.byteOffset(piece.previousStop(room + 1)));
  }
  if (typed.empty()) return;
  _preedit.clear();  // committed text ends the composition
  if (_edit.replaceSelection(typed))
    edited();
  else
    refresh(Invalidate::Layout, true);
}

void TextField::edited() {
  refresh(Invalidate::Layout, true);
  std::shared_ptr<DisplayObject> keep = weak_from_this().lock();  // listeners may drop the field
  Event change(events::kChange, true);
  dispatchEvent(change);
}

void TextField::moveCaret(int index, bool extend) {
  if (extend && _selectable)
    _edit.select(_edit.anchor(), index);
  else
    _edit.setCaret(index);
  refresh(Invalidate::Drawing, true);
}

void TextField::handleKeyDown(const KeyboardEvent& e) {
  // While the IME composes, keys belong to it.
  if (!editing() || !_preedit.empty()) return;
  const bool shift = e.mods.shift, ctrl = e.mods.ctrl;
  switch (e.key) {
    case Key::Backspace:
      if (_edit.deleteBackward()) edited();
      break;
    case Key::Delete:
      if (_edit.deleteForward()) edited();
      break;
    case Key::Left:
      if (_edit.hasSelection() && !shift)
        moveCaret(_edit.selectionBegin(), false);
      else
        moveCaret(_edit.previousStop(_edit.caret()), shift);
      break;
    case Key::Right:
      if (_edit.hasSelection() && !shift)
        moveCaret(_edit.selectionEnd(), false);
      else
        moveCaret(_edit.nextStop(_edit.caret()), shift);
      break;
    case Key::Home:
      moveCaret(lineEdge(false), shift);
      break;
    case Key::End:
      moveCaret(lineEdge(true), shift);
      break;
    case Key::Up:
    case Key::Down:
      if (numLines() > 1) moveCaret(verticalNeighbour(e.key == Key::Up ? -1 : 1), shift);
      break;
    case Key::Enter:
      if (_multiline) typeText("\n");
      break;
    case Key::A:
      if (ctrl && _selectable) {
        _edit.select(0, _edit.length());
        refresh(Invalidate::Drawing, true);
      }
      break;
    case Key::C:
      if (ctrl) copySelection();
      break;
    case Key::X:
      if (ctrl && !_password && _edit.hasSelection()) {
        copySelection();
        if (_edit.replaceSelection({})) edited();
      }
      break;
    case Key::V:
      if (ctrl) paste();
      break;
    default:  // Tab, Escape, Back and the rest are the app's
      break;
  }
}

// The start or end of the caret's line as laid out. A wrapped line ends where the next one
// starts, which would put the caret on the next line: its end is the last boundary before.
int TextField::lineEdge(bool end) const {
  PangoLayout* l = layout();
  int line = 0, x = 0;
  pango_layout_index_to_line_x(l, static_cast<int>(caretLayoutByte()), FALSE, &line, &x);
  const PangoLayoutLine* ln = pango_layout_get_line_readonly(l, line);
  if (!ln) return end ? _edit.length() : 0;
  if (!end) return indexOfLayoutByte(static_cast<size_t>(ln->start_index));
  const int byte = ln->start_index + ln->length;
  int index = indexOfLayoutByte(static_cast<size_t>(byte));
  const PangoLayoutLine* next = pango_layout_get_line_readonly(l, line + 1);
  if (next && next->start_index == byte) index = _edit.previousStop(index);
  return index;
}

// The index on the line above (-1) or below (+1) nearest to the caret's x; past the first or
// last line, the start or end of the text.
int TextField::verticalNeighbour(int direction) const {
  PangoLayout* l = layout();
  int line = 0, x = 0;
  pango_layout_index_to_line_x(l, static_cast<int>(caretLayoutByte()), FALSE, &line, &x);
  const int target = line + direction;
  if (target < 0) return 0;
  if (target >= pango_layout_get_line_count(l)) return _edit.length();
  PangoLayoutLine* ln = pango_layout_get_line_readonly(l, target);
  int index = 0, trailing = 0;
  pango_layout_line_x_to_index(ln, x, &index, &trailing);
  const char* text = pango_layout_get_text(l);
  const char* p = text + index;
  for (int i = 0; i < trailing && *p; ++i) p = g_utf8_next_char(p);
  return indexOfLayoutByte(static_cast<size_t>(p - text));
}

void TextField::copySelection() const {
  // A password never leaves its field.
  if (_password || !_edit.hasSelection() || !clipboardAvailable()) return;
  SDL_SetClipboardText(_edit.selectedText().c_str());
}

void TextField::paste() {
  if (!clipboardAvailable() || !SDL_HasClipboardText()) return;
  char* text = SDL_GetClipboardText();
  const std::string pasted = text ? text : "";
  SDL_free(text);
  typeText(pasted);
}

}  // namespace platform
