#pragma once

#include <pango/pango.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/DisplayObject.h"
#include "platform/display/PixelBuffer.h"
#include "platform/text/EditableText.h"
#include "platform/text/TextFormat.h"

namespace platform {

// The family and weight of the font that actually draws a character, after fallback.
struct ResolvedFont {
  std::string family;
  bool bold = false;
};

// A box of text: display-only (Dynamic) or editable (Input), one-line or multi-line, plain
// or rich (setHtmlText). Laid out and shaped with Pango, so any script, emoji and combining
// marks show, with per-glyph fallback to the system's fonts.
//
// The box: the field's own rectangle, (0, 0) to (boxWidth, boxHeight), 100 x 100 until set.
// setWidth() and setHeight() set the box (they do not scale the field); scale and rotation
// still apply on top of it. Text is drawn 2 pixels in from the box's left and top edges
// (kGutter), and autoSize makes the box the text's size plus that gutter on every side.
// Text past the box is clipped; an Input field scrolls to keep its caret in view.
//
// Formats: textFormat() is the look of the current text; markup runs (setHtmlText) change
// parts of it. setText() and setHtmlText() start from defaultTextFormat(), so set the default
// format first and the text after; setTextFormat() restyles the text already there.
//
// Indices (caret, selection, formatAt) count code points of text(), not bytes.
//
// Editing happens only in an Input field while it has the stage's focus: the stage gives
// focus on a touch and forwards keys, typed text and the IME's composition. Every edit that
// changes text() dispatches a bubbling events::kChange from the field; programmatic changes
// (setText, ...) do not. The field hears its own touches through a listener it adds when
// made; removeAllEventListeners() removes that one too, and touches then stop moving the caret.
class TextField : public DisplayObject {
 public:
  static constexpr double kGutter = 2;

  TextField();
  ~TextField() override;

  std::string_view typeName() const override { return "TextField"; }

  // --- the box ---
  void setWidth(double w) override;
  void setHeight(double h) override;
  void setSize(double w, double h);
  double boxWidth() const { return _boxWidth; }
  double boxHeight() const { return _boxHeight; }
  AutoSize autoSize() const { return _autoSize; }
  void setAutoSize(AutoSize a);
  // The laid-out text's extent in whole pixels (no gutter), and its number of lines.
  double textWidth() const;
  double textHeight() const;
  int numLines() const;

  // --- content ---
  const std::string& text() const { return _edit.text(); }
  // Ill-formed UTF-8 is replaced by U+FFFD. The caret goes to the end.
  void setText(std::string utf8);
  // The small rich-text markup of parseMarkup() (TextMarkup.h): <b>, <i>, <u>, <font face
  // size color>, <a href>, <br>, entities. Links draw underlined in their colour.
  void setHtmlText(const std::string& markup);
  // The text as shown: text(), or one bullet per character when a password.
  std::string displayText() const override;
  const TextFormat& defaultTextFormat() const { return _defaultFormat; }
  // Used by text set later; also restyles the text when the field is empty.
  void setDefaultTextFormat(TextFormat f);
  const TextFormat& textFormat() const { return _format; }
  void setTextFormat(TextFormat f);
  // The look of the character at `index`: the field's format with its markup run applied.
  TextFormat formatAt(int index) const;
  ResolvedFont resolvedFontAt(int index) const;
  // The link under a point in the field's own coordinates, if any.
  std::optional<std::string> linkAt(Point local) const;
  // The caret index nearest to a point in the field's own coordinates.
  int indexAtPoint(Point local) const;

  // --- behaviour ---
  TextFieldType type() const { return _type; }
  // Turning a focused field Dynamic takes the focus away.
  void setType(TextFieldType t);
  // Multi-line fields take Enter and typed line breaks; one-line fields drop them.
  bool multiline() const { return _multiline; }
  void setMultiline(bool v);
  bool wordWrap() const { return _wordWrap; }
  void setWordWrap(bool v);
  // A one-line field (no word wrap, no autoSize) whose text is wider than its box ends with
  // "…" at the box's edge (Pango's ellipsizing) instead of being cut; text() keeps the whole
  // text, and textWidth() is the width shown. Not while the field is being edited: the caret
  // then scrolls through the whole text.
  bool ellipsize() const { return _ellipsize; }
  void setEllipsize(bool v);
  // Whether the text shown ends with the ellipsis now.
  bool ellipsized() const;
  bool displayAsPassword() const { return _password; }
  void setDisplayAsPassword(bool v);
  // A field that is not selectable never shows a selection and ignores select-all.
  bool selectable() const { return _selectable; }
  void setSelectable(bool v);
  // The most code points the user can type; 0: no limit. Programmatic text is not limited.
  int maxChars() const { return _maxChars; }
  void setMaxChars(int n);

  // --- caret and selection ---
  int caretIndex() const { return _edit.caret(); }
  int selectionBegin() const { return _edit.selectionBegin(); }
  int selectionEnd() const { return _edit.selectionEnd(); }
  // Selects [begin, end) with the caret at `end`; equal values place the caret.
  void setSelection(int begin, int end);
  bool focused() const { return _focused; }

  // --- drawing ---
  // The field's pixels at box size: text, and caret, selection and composition while
  // focused. Rebuilt only after something it shows changed; a rebuilt image is a new
  // buffer, so a buffer once handed out never changes (the app turns labels into bitmaps
  // with it).
  const PixelBufferPtr& renderedBuffer() const;

  Rect localBounds() const override { return {0, 0, _boxWidth, _boxHeight}; }
  bool coversPoint(Point local) const override { return localBounds().contains(local); }
  void paint(RenderContext& rc) const override;
  // The box, grown to whole pixels as it is drawn.
  Rect paintBounds() const override { return {0, 0, std::ceil(_boxWidth), std::ceil(_boxHeight)}; }

  // --- focus and input, called by the stage ---
  bool acceptsFocus() const override { return _type == TextFieldType::Input && visible(); }
  void focusChanged(bool focused) override;
  void handleKeyDown(const KeyboardEvent& e) override;
  void handleTextInput(const std::string& utf8) override;
  void handleComposition(const std::string& utf8, int cursor) override;

 private:
  struct Unref {
    void operator()(void* p) const;
  };
  using LayoutPtr = std::unique_ptr<PangoLayout, Unref>;

  // What a change invalidates: the layout (text, format, box, composition) or only the
  // drawing (caret, selection, focus).
  enum class Invalidate { Layout, Drawing };
  void refresh(Invalidate what, bool revealCaret = false);
  PangoLayout* layout() const;
  void buildLayout() const;
  void applyAutoSize();
  void clampScroll();
  void revealCaret();
  double alignOffset() const;
  // Where layout coordinates (0, 0) lie in the box.
  Point textOrigin() const;
  size_t layoutByte(int index) const { return _layoutByteOf[static_cast<size_t>(index)]; }
  int indexOfLayoutByte(size_t byte) const;
  size_t caretLayoutByte() const;
  void drawSelection(cairo_t* cr) const;
  void drawCaret(cairo_t* cr) const;

  bool editing() const { return _type == TextFieldType::Input && _focused; }
  void typeText(const std::string& utf8);
  void edited();
  void onTouchBegin(Point local);
  void moveCaret(int index, bool extend);
  int lineEdge(bool end) const;
  int verticalNeighbour(int direction) const;
  void copySelection() const;
  void paste();

  EditableText _edit;
  TextFormat _defaultFormat;
  TextFormat _format;
  double _boxWidth = 100;
  double _boxHeight = 100;
  AutoSize _autoSize = AutoSize::None;
  TextFieldType _type = TextFieldType::Dynamic;
  bool _multiline = false;
  bool _wordWrap = false;
  bool _password = false;
  bool _ellipsize = false;
  bool _selectable = true;
  int _maxChars = 0;
  bool _focused = false;
  std::string _preedit;  // the IME's composition, shown at the caret, not part of text()
  int _preeditCursor = 0;
  double _scrollX = 0;
  double _scrollY = 0;

  mutable LayoutPtr _layout;
  mutable uint64_t _layoutFonts = 0;  // textFontsGeneration() the layout was built with
  mutable bool _layoutDirty = true;
  mutable std::vector<size_t> _layoutByteOf;  // index of text() -> byte of the laid-out text
  mutable PangoRectangle _extents{};          // logical, pixels
  mutable bool _ellipsized = false;           // the layout has the box's width and its ellipsis
  mutable PixelBufferPtr _rendered;
  mutable bool _renderedDirty = true;
};

using TextFieldPtr = std::shared_ptr<TextField>;

// The height of one line of text in `format` (its face, size and weight), in whole pixels and
// without the gutters: what textHeight() reports for a one-line field in that format whose
// text its face draws without fallback. Measured with Pango as fields lay out, once per face,
// size and weight (again after the fonts change). UI thread only.
double lineHeight(const TextFormat& format);

}  // namespace platform
