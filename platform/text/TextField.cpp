/*
 * Lays out, measures, scrolls, hit-tests and draws a field's text with Pango and Cairo. Changes to
 * content, box or style go through refresh(), which marks the layout or only the drawing as stale,
 * settles box size and scroll offsets, and then reports the change. Readers go through layout(),
 * which rebuilds only when something is stale or the fonts have moved on. Three kinds of position
 * meet here: indices into the edited text, bytes of that text, and bytes of the laid-out text,
 * which differs for passwords and during a composition; _layoutByteOf ties the first to the last.
 */
#include "platform/text/TextField.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "platform/display/Changes.h"
#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"
#include "platform/render/RenderContext.h"
#include "platform/text/Fonts.h"
#include "platform/text/Utf8.h"

// Layout, formats and drawing of text fields; focus and editing are in TextFieldInput.cpp.

namespace platform {

namespace {

constexpr const char* kBullet = "\xE2\x80\xA2";  // U+2022
// Must stay the byte length of kBullet, since buildLayout() computes positions in masked text as
// multiples of it.
constexpr size_t kBulletBytes = 3;
constexpr uint32_t kSelectionColor = 0xB3D7FF;

// `shift` picks the channel of a 0xRRGGBB colour: 16 red, 8 green, 0 blue.
double channel(uint32_t rgb, int shift) {
  return ((rgb >> shift) & 0xFF) / 255.0;
}

void setSourceRgb(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, channel(rgb, 16), channel(rgb, 8), channel(rgb, 0));
}

// Pango sizes are in 1/1024 pixel units.
int toPango(double pixels) {
  return static_cast<int>(std::lround(pixels * PANGO_SCALE));
}
double fromPango(int units) {
  return static_cast<double>(units) / PANGO_SCALE;
}

// The caller frees the result. The size is held to 2000 pixels, which is 2048000 Pango units and
// fits an int, and to at least one unit.
PangoFontDescription* describe(const TextFormat& f) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, f.font.c_str());
  pango_font_description_set_absolute_size(d,
                                           std::max(1, toPango(std::clamp(f.size, 0.0, 2000.0))));
  pango_font_description_set_weight(d, f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  return d;
}

// The list takes ownership of `a`, so callers must not free it. The range is half-open and counts
// bytes of the laid-out text, not of text().
void addAttribute(PangoAttrList* list, PangoAttribute* a, size_t begin, size_t end) {
  a->start_index = static_cast<guint>(begin);
  a->end_index = static_cast<guint>(end);
  pango_attr_list_insert(list, a);
}

// Pango colours have 16 bits a channel; 257 spreads a byte over the full range, so 0xFF becomes
// 0xFFFF and 0x80 becomes 0x8080.
PangoAttribute* foreground(uint32_t rgb) {
  auto c16 = [rgb](int shift) { return static_cast<guint16>(((rgb >> shift) & 0xFF) * 257); };
  return pango_attr_foreground_new(c16(16), c16(8), c16(0));
}

// The share of the free width that goes to the left of the text. Justified text counts as left
// here, since only wrapped lines are stretched.
double alignFactor(TextAlign a) {
  switch (a) {
    case TextAlign::Center:
      return 0.5;
    case TextAlign::Right:
      return 1;
    default:
      return 0;
  }
}

// The byte of `text` that lies `chars` code points after byte `index` (Pango's "trailing").
size_t advanceChars(const char* text, int index, int chars) {
  const char* p = text + index;
  // The test for the terminating zero keeps a count that reaches past the end inside the text.
  for (int i = 0; i < chars && *p; ++i) p = g_utf8_next_char(p);
  return static_cast<size_t>(p - text);
}

}  // namespace

void TextField::Unref::operator()(void* p) const {
  if (p) g_object_unref(p);
}

TextField::TextField() {
  on<TouchEvent>(TouchEvent::kBegin, [this](TouchEvent& e) { onTouchBegin(e.localIn(*this)); });
}

TextField::~TextField() = default;

// --- the box -----------------------------------------------------------------------------

void TextField::setWidth(double w) {
  setSize(w, _boxHeight);
}
void TextField::setHeight(double h) {
  setSize(_boxWidth, h);
}

// With auto size on, refresh() computes the height anew, and for unwrapped text the width too, so
// the values set here then serve only as the starting point.
void TextField::setSize(double w, double h) {
  w = w > 0 ? w : 0;  // also turns NaN into 0
  h = h > 0 ? h : 0;
  if (w == _boxWidth && h == _boxHeight) return;
  _boxWidth = w;
  _boxHeight = h;
  refresh(Invalidate::Layout);
}

void TextField::setAutoSize(AutoSize a) {
  if (_autoSize == a) return;
  _autoSize = a;
  refresh(Invalidate::Layout);
}

double TextField::textWidth() const {
  // The extents are filled in by the layout, so it has to be brought up to date before they are
  // read. They leave out the gutter.
  layout();
  return _extents.width;
}

double TextField::textHeight() const {
  layout();
  return _extents.height;
}

int TextField::numLines() const {
  return pango_layout_get_line_count(layout());
}

// --- content -----------------------------------------------------------------------------

void TextField::setText(std::string utf8) {
  // New text starts from the default format again, so an earlier setTextFormat() does not outlast
  // it. The composition goes too, as its place was a caret position in the old text.
  _format = _defaultFormat;
  _preedit.clear();
  _edit.assign(utf8::sanitize(utf8));
  _scrollX = _scrollY = 0;
  refresh(Invalidate::Layout, editing());
}

void TextField::setHtmlText(const std::string& markup) {
  _format = _defaultFormat;
  _preedit.clear();
  MarkupText parsed = parseMarkup(markup, _defaultFormat.size);
  // The spans are byte ranges into the parsed text, so the two are handed over together.
  _edit.assign(std::move(parsed.text), std::move(parsed.spans));
  _scrollX = _scrollY = 0;
  refresh(Invalidate::Layout, editing());
}

std::string TextField::displayText() const {
  if (!_password) return _edit.text();
  std::string s;
  for (int i = 0; i < _edit.clusterCount(); ++i) s += kBullet;
  return s;
}

void TextField::setDefaultTextFormat(TextFormat f) {
  _defaultFormat = std::move(f);
  // Text that is already there keeps its format; the new default reaches it only through the next
  // setText() or setHtmlText().
  if (_edit.length() == 0 && _format != _defaultFormat) {
    _format = _defaultFormat;
    refresh(Invalidate::Layout);
  }
}

void TextField::setTextFormat(TextFormat f) {
  if (_format == f) return;
  _format = std::move(f);
  refresh(Invalidate::Layout);
}

TextFormat TextField::formatAt(int index) const {
  TextFormat f = _format;
  const size_t byte = _edit.byteOffset(index);
  for (const TextSpan& span : _edit.spans()) {
    if (byte < span.begin || byte >= span.end) continue;
    const SpanStyle& s = span.style;
    if (s.face) f.font = *s.face;
    if (s.size) f.size = *s.size;
    if (s.color) f.color = *s.color;
    // Bold only adds up: a span cannot switch off the bold of the field's format. For face, size
    // and colour the last span covering the byte wins.
    f.bold = f.bold || s.bold;
  }
  return f;
}

// Answers with the font Pango really chose for the character, after fallback, by finding the run
// that holds its byte in the layout.
ResolvedFont TextField::resolvedFontAt(int index) const {
  PangoLayout* l = layout();
  PangoFont* font = nullptr;
  PangoFont* loaded = nullptr;
  if (_edit.length() > 0) {
    // The index after the last character answers for the last character.
    const size_t byte = layoutByte(std::clamp(index, 0, _edit.length() - 1));
    PangoLayoutIter* it = pango_layout_get_iter(l);
    do {
      // The iterator yields a null run at the end of a line, so the run is tested before its item
      // is read.
      const PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it);
      if (run && byte >= static_cast<size_t>(run->item->offset) &&
          byte < static_cast<size_t>(run->item->offset + run->item->length))
        font = run->item->analysis.font;
    } while (!font && pango_layout_iter_next_run(it));
    pango_layout_iter_free(it);
  }
  if (!font) {  // no text: the font the field's format asks for
    PangoContext* ctx = pango_layout_get_context(l);
    PangoFontDescription* d = describe(formatAt(index));
    font = loaded = pango_font_map_load_font(pango_context_get_font_map(ctx), ctx, d);
    pango_font_description_free(d);
  }
  ResolvedFont r;
  if (font) {
    PangoFontDescription* d = pango_font_describe(font);
    if (const char* family = pango_font_description_get_family(d)) r.family = family;
    r.bold = pango_font_description_get_weight(d) >= PANGO_WEIGHT_BOLD;
    pango_font_description_free(d);
  }
  // A font found in a run belongs to the layout and must not be released; only the one loaded here
  // carries a reference of its own.
  if (loaded) g_object_unref(loaded);
  return r;
}

std::optional<std::string> TextField::linkAt(Point local) const {
  if (_password || _edit.text().empty()) return std::nullopt;
  PangoLayout* l = layout();
  const Point o = textOrigin();
  int byte = 0, trailing = 0;
  // Pango answers false for a point outside the text, so empty space beside a link is not part of
  // it. `trailing` is left unused: what counts is the character under the point, not the nearest
  // gap.
  if (!pango_layout_xy_to_index(l, toPango(local.x - o.x), toPango(local.y - o.y), &byte,
                                &trailing))
    return std::nullopt;
  // Bytes of the composition are not in text() yet, so they have no link, even in the middle of
  // one.
  if (!_preedit.empty() && static_cast<size_t>(byte) >= layoutByte(_edit.caret()) &&
      static_cast<size_t>(byte) < layoutByte(_edit.caret()) + _preedit.size())
    return std::nullopt;
  // Spans count bytes of text(), while Pango answered in bytes of the layout; behind a composition
  // the two differ by its length.
  const size_t textByte = _edit.byteOffset(indexOfLayoutByte(static_cast<size_t>(byte)));
  for (const TextSpan& span : _edit.spans())
    if (span.style.href && textByte >= span.begin && textByte < span.end) return span.style.href;
  return std::nullopt;
}

int TextField::indexAtPoint(Point local) const {
  PangoLayout* l = layout();
  const Point o = textOrigin();
  int byte = 0, trailing = 0;
  // The return value is ignored on purpose: for a point outside the text Pango still gives the
  // nearest position. `trailing` moves the result behind the character when its far half was hit.
  pango_layout_xy_to_index(l, toPango(local.x - o.x), toPango(local.y - o.y), &byte, &trailing);
  return indexOfLayoutByte(advanceChars(pango_layout_get_text(l), byte, trailing));
}

// --- behaviour ---------------------------------------------------------------------------

void TextField::setType(TextFieldType t) {
  if (_type == t) return;
  _type = t;
  if (t == TextFieldType::Dynamic && _focused) {
    // If the stage holds this field as its focus, the focus is cleared there, so that stage and
    // field agree; only otherwise is the field told directly.
    Stage* s = stage();
    if (s && s->focus() == this)
      s->setFocus(nullptr);  // calls focusChanged(false)
    else
      focusChanged(false);
  }
  refresh(Invalidate::Drawing);
}

void TextField::setMultiline(bool v) {
  // The layout does not read this flag (wrapping has its own), so there is nothing to refresh.
  _multiline = v;
}

void TextField::setEllipsize(bool v) {
  if (_ellipsize == v) return;
  _ellipsize = v;
  // The old offset belonged to a line laid out in full and could push a shortened one out of view.
  _scrollX = 0;
  refresh(Invalidate::Layout);
}

bool TextField::ellipsized() const {
  layout();
  return _ellipsized;
}

void TextField::setWordWrap(bool v) {
  if (_wordWrap == v) return;
  _wordWrap = v;
  _scrollX = 0;
  refresh(Invalidate::Layout);
}

void TextField::setDisplayAsPassword(bool v) {
  if (_password == v) return;
  _password = v;
  refresh(Invalidate::Layout);
}

void TextField::setSelectable(bool v) {
  if (_selectable == v) return;
  _selectable = v;
  refresh(Invalidate::Drawing);
}

void TextField::setMaxChars(int n) {
  // Negative limits count as 0. Text already in the field is not cut.
  _maxChars = std::max(0, n);
}

void TextField::setSelection(int begin, int end) {
  _edit.select(begin, end);
  refresh(Invalidate::Drawing, editing());
}

// --- layout ------------------------------------------------------------------------------

void TextField::refresh(Invalidate what, bool reveal) {
  if (what == Invalidate::Layout) {
    _layoutDirty = true;
    // The box must have its final size before the scroll offsets are clamped, and these before the
    // caret is revealed, because each step measures against the one before. With no auto size, no
    // scrolling and no caret to show, the layout is left for the next reader to build.
    applyAutoSize();
    if (_scrollX != 0 || _scrollY != 0) clampScroll();
  }
  if (reveal) revealCaret();
  _renderedDirty = true;
  changed();
}

PangoLayout* TextField::layout() const {
  // A change of the font generation counts as stale as well: the old layout is tied to a context
  // that has since been replaced.
  if (_layoutDirty || !_layout || _layoutFonts != textFontsGeneration()) buildLayout();
  return _layout.get();
}

// The laid-out text is text(), or one bullet per cluster for a password, with the IME's
// composition inserted at the caret. _layoutByteOf maps every index of text() to its byte in
// it; the indices inside one masked cluster share their bullet's byte.
void TextField::buildLayout() const {
  if (!_layout || _layoutFonts != textFontsGeneration()) {
    _layout.reset(pango_layout_new(textContext()));
    _layoutFonts = textFontsGeneration();
  }
  PangoLayout* l = _layout.get();
  const int n = _edit.length();
  // One entry more than there are indices of characters, for the position after the last one,
  // where the caret may stand.
  _layoutByteOf.assign(static_cast<size_t>(n) + 1, 0);
  std::string shown;
  if (_password) {
    size_t bullets = 0;
    for (int i = 0; i <= n; ++i) {
      // With stops at 0, 1 and 3 in a text of length 3, the map becomes 0, 3, 3, 6: index 2 lies
      // inside the second cluster and keeps the byte where its bullet starts.
      if (i > 0 && _edit.isStop(i)) ++bullets;
      _layoutByteOf[i] = bullets * kBulletBytes;
    }
    for (size_t b = 0; b < bullets; ++b) shown += kBullet;
  } else {
    shown = _edit.text();
    for (int i = 0; i <= n; ++i) _layoutByteOf[i] = _edit.byteOffset(i);
  }
  const size_t preeditAt = _layoutByteOf[_edit.caret()];
  if (!_preedit.empty()) {
    shown.insert(preeditAt, _preedit);
    // The caret's own entry stays at the start of the composition and only later ones move: "abcd"
    // with the caret at 2 and 4 composed bytes gives 0, 1, 2, 7, 8.
    for (int i = _edit.caret() + 1; i <= n; ++i) _layoutByteOf[i] += _preedit.size();
  }
  pango_layout_set_text(l, shown.data(), static_cast<int>(shown.size()));

  PangoFontDescription* d = describe(_format);
  pango_layout_set_font_description(l, d);
  pango_font_description_free(d);

  PangoAttrList* attrs = pango_attr_list_new();
  if (!_password) {
    for (const TextSpan& span : _edit.spans()) {
      // Going through the index takes the composition into account: a span around the caret, or
      // one starting at it, covers the composed text, while one ending at the caret does not.
      const size_t b = layoutByte(_edit.indexOfByte(span.begin));
      const size_t e = layoutByte(_edit.indexOfByte(span.end));
      const SpanStyle& s = span.style;
      if (s.face) addAttribute(attrs, pango_attr_family_new(s.face->c_str()), b, e);
      if (s.size)
        addAttribute(attrs, pango_attr_size_new_absolute(std::max(1, toPango(*s.size))), b, e);
      if (s.color) addAttribute(attrs, foreground(*s.color), b, e);
      if (s.bold) addAttribute(attrs, pango_attr_weight_new(PANGO_WEIGHT_BOLD), b, e);
      if (s.italic) addAttribute(attrs, pango_attr_style_new(PANGO_STYLE_ITALIC), b, e);
      // Links are underlined whether or not their style asks for it.
      if (s.underline || s.href)
        addAttribute(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), b, e);
    }
  }
  if (!_preedit.empty())
    addAttribute(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), preeditAt,
                 preeditAt + _preedit.size());
  pango_layout_set_attributes(l, attrs);
  pango_attr_list_unref(attrs);

  // The PangoLayout is reused, so the ellipsis of an earlier build has to be taken off first;
  // otherwise the text could not be measured at its full width below.
  pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_NONE);
  _ellipsized = false;
  if (_wordWrap) {
    // At least one unit, because a box narrower than its gutters gives a negative number, and
    // Pango takes -1 to mean no wrapping at all.
    pango_layout_set_width(l, std::max(1, toPango(_boxWidth - 2 * kGutter)));
    pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
  } else {
    pango_layout_set_width(l, -1);
  }
  pango_layout_set_spacing(l, toPango(_format.leading));
  pango_layout_set_justify(l, _wordWrap && _format.align == TextAlign::Justify);
  pango_layout_set_auto_dir(l, TRUE);

  // Pango mirrors the alignment of right-to-left paragraphs; the field's alignment names
  // physical edges, so mirror it back when the (first) paragraph runs right to left.
  PangoAlignment align = _format.align == TextAlign::Center  ? PANGO_ALIGN_CENTER
                         : _format.align == TextAlign::Right ? PANGO_ALIGN_RIGHT
                                                             : PANGO_ALIGN_LEFT;
  if (align != PANGO_ALIGN_CENTER) {
    // Asking for a line makes Pango lay the text out, so text, attributes and automatic direction
    // must be set by now for the direction to be right.
    PangoLayoutLine* first = pango_layout_get_line_readonly(l, 0);
    if (first && first->resolved_dir == PANGO_DIRECTION_RTL)
      align = align == PANGO_ALIGN_LEFT ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
  }
  pango_layout_set_alignment(l, align);
  pango_layout_get_pixel_extents(l, nullptr, &_extents);
  // Too wide for the box: laid out again at the box's width with the ellipsis, Pango then
  // placing the line by the alignment.
  const double innerW = _boxWidth - 2 * kGutter;
  // A field being edited keeps its full text, so that the caret can reach all of it, and an
  // auto-sized box grows instead. Because editing() takes part, a layout goes stale when editing
  // starts or ends.
  if (_ellipsize && !_wordWrap && _autoSize == AutoSize::None && !editing() &&
      _extents.width > innerW) {
    pango_layout_set_width(l, std::max(1, toPango(innerW)));
    pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
    pango_layout_get_pixel_extents(l, nullptr, &_extents);
    _ellipsized = pango_layout_is_ellipsized(l);
  }
  // Cleared last, so nothing above may go through layout(): it would find the flag still set and
  // start the build again.
  _layoutDirty = false;
}

// Writes the box fields directly, because setSize() would call refresh(), which calls this method.
void TextField::applyAutoSize() {
  if (_autoSize == AutoSize::None) return;
  layout();
  const double h = _extents.height + 2 * kGutter;
  if (_wordWrap) {
    _boxHeight = h;  // the width is what the text wraps to: keep it, and the top
    return;
  }
  const double w = _extents.width + 2 * kGutter;
  // Measured in the parent's units, so that the centre or right edge stays put under scaling:
  // growing from 100 to 120 at scale 2 gives 40, and x moves left by 20 for Center or 40 for
  // Right.
  const double grow = (w - _boxWidth) * scaleX();
  if (_autoSize == AutoSize::Center) setX(x() - grow / 2);
  if (_autoSize == AutoSize::Right) setX(x() - grow);
  _boxWidth = w;  // unwrapped text does not depend on the box width: the layout stays valid
  _boxHeight = h;
}

// Scrolling keeps text from leaving the box empty: at most the overflow (plus one pixel for
// a caret after the last character) scrolls out.
void TextField::clampScroll() {
  layout();
  const double innerW = std::max(0.0, _boxWidth - 2 * kGutter);
  const double innerH = std::max(0.0, _boxHeight - 2 * kGutter);
  // Text 150 wide in an inner width of 100 scrolls by at most 51, the last pixel being the
  // caret's. Wrapped text does not scroll sideways.
  _scrollX = _wordWrap ? 0 : std::clamp(_scrollX, 0.0, std::max(0.0, _extents.width + 1 - innerW));
  _scrollY = std::clamp(_scrollY, 0.0, std::max(0.0, _extents.height - innerH));
}

void TextField::revealCaret() {
  PangoLayout* l = layout();
  PangoRectangle strong;
  pango_layout_get_cursor_pos(l, static_cast<int>(caretLayoutByte()), &strong, nullptr);
  const double innerW = std::max(0.0, _boxWidth - 2 * kGutter);
  const double innerH = std::max(0.0, _boxHeight - 2 * kGutter);
  const double left = fromPango(strong.x) + alignOffset();  // unscrolled, from the gutter
  if (!_wordWrap) {
    // The caret is one pixel wide: at 120 with an inner width of 100 the offset becomes 21, which
    // puts it on the last visible pixel, 99.
    if (left - _scrollX > innerW - 1) _scrollX = std::ceil(left - innerW + 1);
    if (left - _scrollX < 0) _scrollX = std::floor(left);
  }
  const double top = fromPango(strong.y), bottom = fromPango(strong.y + strong.height);
  // The bottom is tested before the top, so where a line is taller than the box its top is what
  // shows.
  if (bottom - _scrollY > innerH) _scrollY = std::ceil(bottom - innerH);
  if (top - _scrollY < 0) _scrollY = std::floor(top);
  clampScroll();
}

// Unwrapped text is placed in the box here (Pango aligns wrapped lines itself). Text wider
// than the box starts at the left, so that scrolling reaches all of it.
double TextField::alignOffset() const {
  if (_wordWrap) return 0;
  layout();
  // An ellipsized line fills the box's width: Pango gives the ellipsis what is left over.
  if (_ellipsized) return 0;
  const double innerW = _boxWidth - 2 * kGutter;
  // Rounded to whole pixels. With an inner width of 100, text 40 wide starts at 30 when centred
  // and at 60 when right-aligned; text 150 wide would give a negative offset and starts at 0.
  return std::max(0.0, std::round((innerW - _extents.width) * alignFactor(_format.align)));
}

// Drawing and hit-testing both take the origin from here, so a click lands on the character that
// is seen there.
Point TextField::textOrigin() const {
  return {kGutter + alignOffset() - _scrollX, kGutter - _scrollY};
}

int TextField::indexOfLayoutByte(size_t byte) const {
  layout();
  const auto& map = _layoutByteOf;
  // The binary searches rely on the map never decreasing. With the map 0, 3, 3, 6, byte 4 first
  // finds index 2, the last entry not beyond it, and then index 1, the first with the same byte.
  auto it = std::upper_bound(map.begin(), map.end(), byte);
  const size_t i = it == map.begin() ? 0 : static_cast<size_t>(it - map.begin()) - 1;
  // The first index shown at that byte: a masked cluster's start, or the caret for a byte
  // inside the composition.
  return static_cast<int>(std::lower_bound(map.begin(), map.end(), map[i]) - map.begin());
}

size_t TextField::caretLayoutByte() const {
  layout();
  size_t b = layoutByte(_edit.caret());
  // layoutByte() gives the start of the composition; the input method's own cursor lies some way
  // inside it.
  if (!_preedit.empty()) b += utf8::byteOffset(_preedit, static_cast<size_t>(_preeditCursor));
  return b;
}

// --- drawing -----------------------------------------------------------------------------

const PixelBufferPtr& TextField::renderedBuffer() const {
  PangoLayout* l = layout();
  if (_rendered && !_renderedDirty) return _rendered;
  // Rounded up, so that a box of fractional size does not lose its last column or row.
  const int w = static_cast<int>(std::ceil(_boxWidth));
  const int h = static_cast<int>(std::ceil(_boxHeight));
  // A fresh buffer, never seen by anyone, needs no markModified(): asking for a redraw from
  // inside a draw would only cause another one.
  auto buffer = PixelBuffer::create(w, h, true, 0);
  if (w > 0 && h > 0) {
    cairo_t* cr = cairo_create(buffer->surface());
    const Point o = textOrigin();
    cairo_translate(cr, o.x, o.y);
    const bool showSelection = editing() && _selectable && _edit.hasSelection();
    // The selection goes under the glyphs and the caret over them; a visible selection takes the
    // caret's place.
    if (showSelection) drawSelection(cr);
    // The colour for text that has none of its own; a span's foreground attribute overrides it.
    setSourceRgb(cr, _format.color);
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_layout(cr, l);
    if (editing() && !showSelection) drawCaret(cr);
    cairo_destroy(cr);
    // Cairo may hold back drawing; the flush completes it before the pixels are read directly.
    cairo_surface_flush(buffer->surface());
  }
  _rendered = std::move(buffer);
  _renderedDirty = false;
  return _rendered;
}

void TextField::paint(RenderContext& rc) const {
  // A vector target (the scalable icon, written as SVG) takes the glyphs as outlines; the
  // screen and pixel buffers draw the rendered copy.
  if (cairo_t* cr = rc.cairo();
      cr && cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_SVG) {
    // A path holds outlines only, so a single fill colours the whole text. Selection and caret are
    // not drawn on this route.
    PangoLayout* l = layout();
    cairo_save(cr);
    const Point o = textOrigin();
    cairo_translate(cr, o.x, o.y);
    cairo_set_source_rgba(cr, ((_format.color >> 16) & 0xFF) / 255.0,
                          ((_format.color >> 8) & 0xFF) / 255.0, (_format.color & 0xFF) / 255.0,
                          rc.alpha());
    cairo_move_to(cr, 0, 0);
    pango_cairo_layout_path(cr, l);
    cairo_fill(cr);
    cairo_restore(cr);
    return;
  }
  const PixelBufferPtr& buffer = renderedBuffer();
  if (buffer->width() > 0 && buffer->height() > 0) rc.drawBuffer(*buffer, true);
}

void TextField::drawSelection(cairo_t* cr) const {
  // Uses the layout as it stands: renderedBuffer() has just brought it up to date and moved the
  // origin of `cr` to the text.
  PangoLayout* l = _layout.get();
  const int b = static_cast<int>(layoutByte(_edit.selectionBegin()));
  const int e = static_cast<int>(layoutByte(_edit.selectionEnd()));
  PangoLayoutIter* it = pango_layout_get_iter(l);
  do {
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
    // In this loop `continue` jumps to the condition, which moves on to the next line, so skipped
    // lines do not hold it up.
    if (e <= line->start_index || b > line->start_index + line->length) continue;
    int y0 = 0, y1 = 0;
    pango_layout_iter_get_line_yrange(it, &y0, &y1);
    int* ranges = nullptr;
    int count = 0;
    // One stretch of text can cover several separate pieces of a line when directions are mixed.
    // The result holds a start and an end for each piece, and the array is ours to free.
    pango_layout_line_get_x_ranges(line, b, e, &ranges, &count);
    for (int k = 0; k < count; ++k)
      cairo_rectangle(cr, fromPango(ranges[2 * k]), fromPango(y0),
                      fromPango(ranges[2 * k + 1] - ranges[2 * k]), fromPango(y1 - y0));
    g_free(ranges);
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  setSourceRgb(cr, kSelectionColor);
  cairo_fill(cr);
}

// A steady 1-pixel line in the text colour, on whole pixels so that it stays sharp.
void TextField::drawCaret(cairo_t* cr) const {
  PangoRectangle strong;
  pango_layout_get_cursor_pos(_layout.get(), static_cast<int>(caretLayoutByte()), &strong, nullptr);
  const double x = std::floor(fromPango(strong.x));
  const double y = std::floor(fromPango(strong.y));
  // Measured from the rounded top to the rounded-up bottom: a line from 2.4 to 17.4 gives a caret
  // from 2 to 18, 16 high.
  const double h = std::ceil(fromPango(strong.y + strong.height)) - y;
  cairo_rectangle(cr, x, y, 1, h);
  setSourceRgb(cr, _format.color);
  cairo_fill(cr);
}

// --- one line's height -------------------------------------------------------------------

double lineHeight(const TextFormat& format) {
  using Key = std::tuple<std::string, double, bool>;
  // The key holds just what describe() reads; colour, alignment and leading do not change the
  // height of a single line. The cache has no lock, so it belongs to the UI thread, like
  // textContext().
  static std::map<Key, double> heights;
  static uint64_t fonts = 0;
  // Heights measured with the former fonts are dropped. The generation is at least 1 once a
  // context exists, so the first call passes here too.
  if (fonts != textFontsGeneration()) {
    heights.clear();
    fonts = textFontsGeneration();
  }
  const Key key{format.font, format.size, format.bold};
  if (const auto it = heights.find(key); it != heights.end()) return it->second;
  // Capital and descender: the extent of a line whatever the face's metrics leave out.
  PangoLayout* l = pango_layout_new(textContext());
  pango_layout_set_text(l, "Ag", -1);
  PangoFontDescription* d = describe(format);
  pango_layout_set_font_description(l, d);
  pango_font_description_free(d);
  PangoRectangle extents{};
  pango_layout_get_pixel_extents(l, nullptr, &extents);
  g_object_unref(l);
  return heights[key] = extents.height;
}

}  // namespace platform
