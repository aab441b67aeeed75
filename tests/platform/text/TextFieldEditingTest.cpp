#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"
#include "platform/text/TextField.h"
#include "platform/text/Utf8.h"
#include "tests/platform/text/TestFonts.h"

using namespace platform;

namespace {

const std::string kThumbTone = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";

class TextFieldEditing : public ::testing::Test {
 protected:
  void SetUp() override { text_test::useAppFonts(); }

  // Fields are direct children of the stage, so their positions double as stage coordinates for
  // tap(). Each one added also feeds the shared change counter.
  std::shared_ptr<TextField> addField(double x, double y, TextFieldType type = TextFieldType::Input,
                                      double w = 200, double h = 30) {
    auto f = std::make_shared<TextField>();
    TextFormat fmt;
    fmt.size = 16;
    f->setDefaultTextFormat(fmt);
    f->setType(type);
    f->setPosition(x, y);
    f->setSize(w, h);
    stage->addChild(f);
    f->addEventListener(events::kChange, [this](Event& e) {
      // Change events bubble, so only those sent by this very field are counted.
      if (e.target() == e.currentTarget()) ++changes;
    });
    return f;
  }

  // Down and up at the same point, so the touch places the caret or moves focus without dragging
  // out a selection.
  void tap(double x, double y) {
    stage->pointerDown(x, y);
    stage->pointerUp(x, y);
  }
  void tapCentre(const TextField& f) { tap(f.x() + f.boxWidth() / 2, f.y() + f.boxHeight() / 2); }
  void keys(std::initializer_list<Key> ks, KeyModifiers mods = {}) {
    for (Key k : ks) stage->keyDown(k, mods);
  }

  std::shared_ptr<Stage> stage = std::make_shared<Stage>(400, 300);
  int changes = 0;
};

}  // namespace

TEST_F(TextFieldEditing, TypeAndDeleteThroughTheStage) {
  auto f = addField(20, 20);
  tapCentre(*f);
  ASSERT_EQ(stage->focus(), f.get());
  EXPECT_TRUE(f->focused());

  stage->textInput("h\xC3\xA9llo");
  EXPECT_EQ(f->text(), "h\xC3\xA9llo");
  // Five code points, although the accented letter makes the text six bytes long.
  EXPECT_EQ(f->caretIndex(), 5);
  // A whole textInput call is one edit and sends one event, however many characters it brings.
  EXPECT_EQ(changes, 1);
  stage->keyDown(Key::Backspace);
  EXPECT_EQ(f->text(), "h\xC3\xA9ll");
  EXPECT_EQ(f->caretIndex(), 4);
  EXPECT_EQ(changes, 2);

  keys({Key::Left, Key::Left});
  EXPECT_EQ(f->caretIndex(), 2);
  stage->textInput("X");
  EXPECT_EQ(f->text(), "h\xC3\xA9Xll");
  EXPECT_EQ(f->caretIndex(), 3);
  keys({Key::Home});
  EXPECT_EQ(f->caretIndex(), 0);
  keys({Key::Delete});
  EXPECT_EQ(f->text(), "\xC3\xA9Xll");
  keys({Key::End});
  EXPECT_EQ(f->caretIndex(), 4);
  // The two insertions, Backspace and Delete; the caret moves between them add nothing.
  EXPECT_EQ(changes, 4);

  // Moves and deletions that change nothing send no change event.
  keys({Key::Delete, Key::Right, Key::Tab, Key::Escape});
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(f->text(), "\xC3\xA9Xll");

  // The caret is at 4 of 4, so two steps left with shift select the range 2 to 4, the letters
  // "ll".
  keys({Key::Left, Key::Left}, {.shift = true});
  EXPECT_EQ(f->selectionBegin(), 2);
  EXPECT_EQ(f->selectionEnd(), 4);
  // Replacing a selection counts as one change, not as a deletion and an insertion: this takes the
  // counter to 5 and the Backspace below to 6.
  stage->textInput("!");
  EXPECT_EQ(f->text(), "\xC3\xA9X!");
  stage->keyDown(Key::A, {.ctrl = true});
  EXPECT_EQ(f->selectionBegin(), 0);
  EXPECT_EQ(f->selectionEnd(), 3);
  stage->keyDown(Key::Backspace);
  EXPECT_EQ(f->text(), "");
  EXPECT_EQ(changes, 6);
}

TEST_F(TextFieldEditing, ChangeEventBubbles) {
  auto f = addField(20, 20);
  int heardOnStage = 0;
  stage->addEventListener(events::kChange, [&](Event& e) {
    // On the stage the field is still the target, while the stage is the current target.
    if (e.target() == f.get()) ++heardOnStage;
  });
  tapCentre(*f);
  stage->textInput("a");
  EXPECT_EQ(heardOnStage, 1);
  f->setText("programmatic");  // not an edit
  EXPECT_EQ(heardOnStage, 1);
}

TEST_F(TextFieldEditing, TouchPlacesTheCaret) {
  auto f = addField(20, 20);
  f->setText("abcdefgh");
  tapCentre(*f);  // focuses and puts the caret where the touch is: past the text's end
  EXPECT_EQ(f->caretIndex(), 8);
  tap(f->x() + 2, f->y() + 15);
  EXPECT_EQ(f->caretIndex(), 0);
  // The text starts 2 px inside the box, so this is the x of its right edge. One pixel before it
  // is nearer the end of "h" than its start, which gives index 8.
  const double wordEnd = f->x() + 2 + f->textWidth();
  tap(wordEnd - 1, f->y() + 15);
  EXPECT_EQ(f->caretIndex(), 8);
  // Glyph widths differ, so the middle of the text is only required to land on index 3, 4 or 5.
  tap(f->x() + 2 + f->textWidth() / 2, f->y() + 15);
  EXPECT_GT(f->caretIndex(), 2);
  EXPECT_LT(f->caretIndex(), 6);
}

TEST_F(TextFieldEditing, FocusMovesBetweenFieldsAndLeavesOnOutsideTouch) {
  auto a = addField(10, 10);
  auto b = addField(10, 100);
  std::vector<std::string> log;
  auto record = [&](const char* name, TextField& f) {
    f.on<FocusEvent>(FocusEvent::kFocusIn, [&log, name](FocusEvent& e) {
      if (e.target() == e.currentTarget()) log.push_back(std::string("in ") + name);
    });
    // The fields are captured as raw pointers: a shared pointer to a field inside that field's own
    // listener would form a cycle and keep it alive.
    f.on<FocusEvent>(FocusEvent::kFocusOut,
                     [&log, name, pa = a.get(), pb = b.get()](FocusEvent& e) {
                       if (e.target() != e.currentTarget()) return;
                       // The event names the field that focus is going to, or null when it goes
                       // nowhere.
                       const char* other = e.related == pa ? "a" : e.related == pb ? "b" : "none";
                       log.push_back(std::string("out ") + name + " to " + other);
                     });
  };
  record("a", *a);
  record("b", *b);

  tapCentre(*a);
  tapCentre(*b);
  tap(350, 250);  // outside every field
  // On a handover the old field hears of its loss before the new one hears of its gain.
  EXPECT_EQ(log, (std::vector<std::string>{"in a", "out a to b", "in b", "out b to none"}));
  EXPECT_EQ(stage->focus(), nullptr);
  EXPECT_FALSE(a->focused());
  EXPECT_FALSE(b->focused());

  stage->textInput("lost");
  EXPECT_EQ(a->text(), "");
  EXPECT_EQ(b->text(), "");
  EXPECT_EQ(changes, 0);
}

TEST_F(TextFieldEditing, DynamicFieldsNeverTakeFocus) {
  auto label = addField(10, 10, TextFieldType::Dynamic);
  label->setText("label");
  EXPECT_FALSE(label->acceptsFocus());
  tapCentre(*label);
  EXPECT_EQ(stage->focus(), nullptr);
  // Asking for focus in code is refused just as a touch is.
  stage->setFocus(label.get());
  EXPECT_EQ(stage->focus(), nullptr);
  stage->textInput("x");
  stage->keyDown(Key::Backspace);
  EXPECT_EQ(label->text(), "label");

  // An input field turned display-only gives its focus up.
  auto input = addField(10, 100);
  tapCentre(*input);
  ASSERT_EQ(stage->focus(), input.get());
  input->setType(TextFieldType::Dynamic);
  EXPECT_EQ(stage->focus(), nullptr);
  EXPECT_FALSE(input->focused());

  auto hidden = addField(10, 200);
  hidden->setVisible(false);
  EXPECT_FALSE(hidden->acceptsFocus());
}

TEST_F(TextFieldEditing, LineBreaksOnlyInMultilineFields) {
  auto one = addField(10, 10);
  tapCentre(*one);
  stage->textInput("a\nb\r\nc\rd\te");
  stage->keyDown(Key::Enter);
  // Each kind of line break and the tab are dropped from the typed text, and Enter adds nothing,
  // leaving the five letters.
  EXPECT_EQ(one->text(), "abcde");
  EXPECT_EQ(one->numLines(), 1);
  stage->textInput("\n");  // nothing left to insert: no change
  EXPECT_EQ(changes, 1);

  auto multi = addField(10, 100, TextFieldType::Input, 200, 120);
  multi->setMultiline(true);
  tapCentre(*multi);
  stage->textInput("a\nb\r\nc");
  stage->keyDown(Key::Enter);
  stage->textInput("d");
  // The pair "\r\n" becomes a single "\n"; counted as two breaks it would leave an empty line and
  // make five lines instead of four.
  EXPECT_EQ(multi->text(), "a\nb\nc\nd");
  EXPECT_EQ(multi->numLines(), 4);

  // Text indices: a0 b2 c4 d6, line breaks between them.
  keys({Key::Up, Key::Up});
  // The caret starts at 7, after "d", and goes through 5, the end of "c", to reach 3.
  EXPECT_EQ(multi->caretIndex(), 3);  // the end of "b", straight above the end of "d"
  keys({Key::Home});
  EXPECT_EQ(multi->caretIndex(), 2);
  keys({Key::Down});
  EXPECT_EQ(multi->caretIndex(), 4);
  keys({Key::End});
  // End stops before the line break at 5, not after it, which would already be the line of "d".
  EXPECT_EQ(multi->caretIndex(), 5);
}

TEST_F(TextFieldEditing, MaxCharsLimitsTypingNotProgrammaticText) {
  auto f = addField(10, 10);
  f->setMaxChars(3);
  tapCentre(*f);
  stage->textInput("abcdef");
  EXPECT_EQ(f->text(), "abc");
  stage->textInput("d");
  EXPECT_EQ(f->text(), "abc");
  // Text typed at the limit is dropped whole and sends no event.
  EXPECT_EQ(changes, 1);
  stage->keyDown(Key::A, {.ctrl = true});
  // The selected characters are about to go, so they do not count against the limit: three of the
  // four new ones fit.
  stage->textInput("xyzw");
  EXPECT_EQ(f->text(), "xyz");

  // A cluster that does not fit whole is left out whole.
  f->setText("");
  f->setMaxChars(2);
  // The thumb and its skin tone are two code points, and after "a" only one place of two is left.
  // The limit does not count clusters, or both would fit.
  stage->textInput("a" + kThumbTone);
  EXPECT_EQ(f->text(), "a");

  f->setText("longer than the limit");
  EXPECT_EQ(f->text(), "longer than the limit");
}

TEST_F(TextFieldEditing, CompositionShowsWithoutBecomingText) {
  auto f = addField(10, 10);
  tapCentre(*f);
  stage->textInput("a");
  const double plainWidth = f->textWidth();
  stage->textComposition("\xE3\x81\xAB\xE3\x81\xBB", 2);  // にほ
  EXPECT_EQ(f->text(), "a");
  EXPECT_EQ(f->displayText(), "a");
  // The composition is laid out with the text, though text() and displayText() leave it out.
  EXPECT_GT(f->textWidth(), plainWidth);
  stage->keyDown(Key::Backspace);  // the IME's while composing
  EXPECT_EQ(f->text(), "a");
  EXPECT_EQ(changes, 1);

  stage->textInput("\xE6\x97\xA5\xE6\x9C\xAC");  // 日本 commits
  EXPECT_EQ(f->text(), "a\xE6\x97\xA5\xE6\x9C\xAC");
  // The commit puts two characters in at index 1, in place of the composition, and counts as one
  // change.
  EXPECT_EQ(f->caretIndex(), 3);
  EXPECT_EQ(changes, 2);
  // A fresh field with the same format and text gives the width to expect when no trace of a
  // composition is left.
  auto same = std::make_shared<TextField>();
  same->setDefaultTextFormat(f->textFormat());
  same->setText(f->text());
  EXPECT_EQ(f->textWidth(), same->textWidth());  // the composition is gone

  stage->textComposition("x", 1);
  tap(350, 280);  // focus leaves: the composition is dropped
  EXPECT_EQ(f->textWidth(), same->textWidth());

  // A composition replaces the selection, as its result will.
  tapCentre(*f);
  stage->keyDown(Key::A, {.ctrl = true});
  const int before = changes;
  stage->textComposition("k", 1);
  EXPECT_EQ(f->text(), "");
  // Starting the composition deletes the selected text at once, and that deletion is a change of
  // its own before anything is committed.
  EXPECT_EQ(changes, before + 1);
  stage->textInput("K");
  EXPECT_EQ(f->text(), "K");
}

TEST_F(TextFieldEditing, CaretAndSelectionShowOnlyWhileFocused) {
  auto f = addField(10, 10);
  auto columnInk = [&](int x) {
    const PixelBuffer& b = *f->renderedBuffer();
    int n = 0;
    // Counts the rows in which column x is nearly opaque, going by the alpha in the top byte. Rows
    // are rowPixels() apart, which need not equal the width.
    for (int y = 0; y < b.height(); ++y) n += (b.data()[y * b.rowPixels() + x] >> 24) > 200;
    return n;
  };
  // The text is black: anything bluish is the selection's highlight.
  auto highlighted = [&] {
    const PixelBuffer& b = *f->renderedBuffer();
    int n = 0;
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x) {
        const uint32_t p = b.data()[y * b.rowPixels() + x];
        // Compares the low byte, blue, with red in bits 16 to 23. Black and grey text edges have
        // equal channels and stay out; the margin of 40 ignores slight tints.
        n += (p & 0xFF) > ((p >> 16) & 0xFF) + 40;
      }
    return n;
  };
  EXPECT_EQ(columnInk(2), 0);
  tapCentre(*f);
  EXPECT_GT(columnInk(2), 10);  // the caret of an empty field, at the gutter
  const PixelBufferPtr focusedImage = f->renderedBuffer();
  // Compares pointers, not pixels: the same buffer must come back while nothing has changed.
  EXPECT_EQ(f->renderedBuffer(), focusedImage);  // steady: nothing redraws while idle

  stage->textInput("wwww");
  EXPECT_EQ(highlighted(), 0);
  stage->keyDown(Key::A, {.ctrl = true});
  EXPECT_GT(highlighted(), 100);
  f->setSelectable(false);
  EXPECT_EQ(highlighted(), 0);
  // The selection outlives being hidden, so the highlight returns without selecting again.
  f->setSelectable(true);
  EXPECT_GT(highlighted(), 100);

  tap(350, 280);
  EXPECT_FALSE(f->focused());
  EXPECT_EQ(highlighted(), 0);
  // Emptied so that column 2 could only hold a caret, as in the first check.
  f->setText("");
  EXPECT_EQ(columnInk(2), 0);  // no caret without focus
}

TEST_F(TextFieldEditing, LongTextScrollsToKeepTheCaretInView) {
  auto f = addField(10, 10, TextFieldType::Input, 60, 30);
  tapCentre(*f);
  // Thirty characters in a box 60 px wide: the caret ends at 30, far beyond what fits unscrolled.
  stage->textInput("abcdefghijklmnopqrstuvwxyz0123");
  // The box's right end shows the last characters, not the ones that would be there unscrolled.
  EXPECT_GE(f->indexAtPoint({57, 15}), 27);
  keys({Key::Home});
  // Points are relative to the field, so near its left edge the first character must be back in
  // view.
  EXPECT_LE(f->indexAtPoint({3, 15}), 1);
}

TEST_F(TextFieldEditing, AnyScriptEditsSafely) {
  auto f = addField(10, 10);
  tapCentre(*f);
  const std::string inputs[] = {
      "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 abc",               // Arabic and Latin
      "e\xCC\x81\xCC\x82",                                          // combining marks
      kThumbTone + "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9",  // modifier and joiner
      "bad\xC3 \xFF",                                               // invalid UTF-8
  };
  // The field is not emptied between rounds, so each input joins what the earlier ones left and
  // the scripts mix.
  for (const std::string& s : inputs) {
    stage->textInput(s);
    keys({Key::Left, Key::Home, Key::Right, Key::Right, Key::End, Key::Backspace, Key::Delete});
    // Selects what lies before the caret, so the Hebrew letter typed next replaces it.
    stage->keyDown(Key::Left, {.shift = true});
    stage->textInput("\xD7\xA9");
    EXPECT_GE(f->caretIndex(), 0);
    // The upper bound is in code points too, so the length is taken with utf8::length and not from
    // the byte size.
    EXPECT_LE(f->selectionEnd(), static_cast<int>(utf8::length(f->text())));
  }
  EXPECT_EQ(utf8::sanitize(f->text()), f->text());
  // The last input yields two replacement characters. Backspace takes the one at the end, so the
  // one made from the stray \xC3 is what must be found here.
  EXPECT_NE(f->text().find("\xEF\xBF\xBD"), std::string::npos);  // the bad bytes were replaced

  // Backspace takes a whole cluster: nothing half-drawn is left.
  f->setText("e\xCC\x81" + kThumbTone);
  // Four code points form two clusters, so two presses empty the field; deleting by code point
  // would take four and first leave a thumb without its tone.
  keys({Key::Backspace});
  EXPECT_EQ(f->text(), "e\xCC\x81");
  keys({Key::Backspace});
  EXPECT_EQ(f->text(), "");
}

// What a paste or an IME delivers arrives as one text: it is cut at the limit, counted in code
// points, and the cut falls between two characters whatever their byte length; a character
// whose marks would not all fit is left out whole. A megabyte cut to a short field.
TEST_F(TextFieldEditing, MaxCharsCutsALongInputBetweenCharactersCountingCodePoints) {
  auto f = addField(10, 10);
  tapCentre(*f);
  struct Case {
    std::string typed;
    int limit;
    std::string kept;
  };
  const std::string e2 = "\xC3\xA9";          // é, two bytes
  const std::string k3 = "\xE3\x81\xAB";      // に, three bytes
  const std::string g4 = "\xF0\x9F\x91\x97";  // 👗, four bytes
  const std::string acute = "\xCC\x81";       // a combining mark
  const Case cases[] = {
      {"ab" + e2 + "cd", 3, "ab" + e2},
      {"ab" + k3 + k3, 3, "ab" + k3},
      {"ab" + g4 + g4, 3, "ab" + g4},
      {e2 + e2 + e2 + e2, 3, e2 + e2 + e2},
      {"ab" + g4, 2, "ab"},
      {"ab" + std::string("e") + acute, 3, "ab"},  // "é" as e + mark: needs 4
      {"ab" + std::string("e") + acute, 4, "abe" + acute},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    f->setText("");
    f->setMaxChars(c.limit);
    stage->textInput(c.typed);
    EXPECT_EQ(f->text(), c.kept);
    EXPECT_EQ(utf8::sanitize(f->text()), f->text());
  }

  f->setText("");
  f->setMaxChars(254);
  std::string huge;
  for (int i = 0; i < (1 << 20) / 4; ++i) huge += g4;
  stage->textInput(huge);
  EXPECT_EQ(utf8::length(f->text()), 254u);
  EXPECT_EQ(f->text().size(), 254u * 4);
  // A full field takes nothing more; deleting makes room for one character again.
  stage->textInput("x");
  EXPECT_EQ(utf8::length(f->text()), 254u);
  stage->keyDown(Key::Backspace);
  stage->textInput("xy");
  EXPECT_EQ(utf8::length(f->text()), 254u);
  EXPECT_EQ(f->text().back(), 'x');
}
