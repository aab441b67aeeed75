#include <gtest/gtest.h>

#include <string>

#include "platform/text/EditableText.h"

using namespace platform;

namespace {
// Clusters of more than one code point: e + combining acute, thumbs up + skin tone, and a
// family joined by zero-width joiners.
const std::string kDecomposedE = "e\xCC\x81";
const std::string kThumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";
const std::string kFamily =
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
}  // namespace

TEST(EditableText, CaretMovesAndDeletesWholeClusters) {
  EditableText t;
  t.assign("a" + kDecomposedE + kThumb + kFamily + "z");
  // Code points: a(0) e(1) acute(2) thumb(3) tone(4) man(5) zwj(6) woman(7) zwj(8) girl(9) z(10)
  ASSERT_EQ(t.length(), 11);
  EXPECT_EQ(t.clusterCount(), 5);
  EXPECT_EQ(t.caret(), 11);

  const int stopsLeft[] = {10, 5, 3, 1, 0, 0};
  int at = t.length();
  for (int expected : stopsLeft) EXPECT_EQ(at = t.previousStop(at), expected);
  const int stopsRight[] = {1, 3, 5, 10, 11, 11};
  for (int expected : stopsRight) EXPECT_EQ(at = t.nextStop(at), expected);

  t.setCaret(10);
  EXPECT_TRUE(t.deleteBackward());  // the whole family
  EXPECT_EQ(t.text(), "a" + kDecomposedE + kThumb + "z");
  EXPECT_EQ(t.caret(), 5);
  t.setCaret(1);
  EXPECT_TRUE(t.deleteForward());  // e with its accent
  EXPECT_EQ(t.text(), "a" + kThumb + "z");
  t.setCaret(0);
  EXPECT_FALSE(t.deleteBackward());
  t.setCaret(t.length());
  EXPECT_FALSE(t.deleteForward());
}

TEST(EditableText, ReplaceSelectionInBothDirections) {
  EditableText t;
  t.assign("hello world");
  t.select(11, 6);  // selected backwards: caret at 6
  EXPECT_EQ(t.selectionBegin(), 6);
  EXPECT_EQ(t.selectionEnd(), 11);
  EXPECT_EQ(t.selectedText(), "world");
  EXPECT_TRUE(t.replaceSelection("th\xC3\xA9re"));
  EXPECT_EQ(t.text(), "hello th\xC3\xA9re");
  EXPECT_EQ(t.caret(), 11);
  EXPECT_FALSE(t.hasSelection());

  t.select(-5, 99);  // clamped
  EXPECT_EQ(t.selectionBegin(), 0);
  EXPECT_EQ(t.selectionEnd(), 11);
  EXPECT_TRUE(t.deleteBackward());
  EXPECT_EQ(t.text(), "");
  EXPECT_FALSE(t.replaceSelection(""));
}

TEST(EditableText, SpansFollowEdits) {
  SpanStyle bold;
  bold.bold = true;
  EditableText t;
  t.assign("ab BOLD cd", {{3, 7, bold}});
  auto span = [&] {
    return t.spans().empty()
               ? std::string("none")
               : t.text().substr(t.spans()[0].begin, t.spans()[0].end - t.spans()[0].begin);
  };

  t.setCaret(0);
  t.replaceSelection("xx");  // before: shifts
  EXPECT_EQ(span(), "BOLD");
  t.setCaret(7);
  t.replaceSelection("\xC3\xA9");  // inside: grows
  EXPECT_EQ(span(), "BO\xC3\xA9LD");
  t.setCaret(t.length());
  t.replaceSelection("!");  // after: untouched
  EXPECT_EQ(span(), "BO\xC3\xA9LD");
  t.select(4, 6);  // over its start: starts after the new text
  t.replaceSelection("-");
  EXPECT_EQ(t.text(), "xxab-O\xC3\xA9LD cd!");
  EXPECT_EQ(span(), "O\xC3\xA9LD");
  t.select(5, 9);  // all of it: gone
  t.replaceSelection("");
  EXPECT_EQ(span(), "none");
}
