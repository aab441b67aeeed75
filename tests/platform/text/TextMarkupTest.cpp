/*
 * Checks how markup is split into plain text and styled spans, where the spans are byte ranges
 * into that text. Well-formed input is checked span by span, broken input mainly by the text that
 * remains, since a parse must give usable text whatever it is fed.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text/TextMarkup.h"

using namespace platform;

namespace {
// Spans are half open, end excluded. The index is not checked, so callers assert the number of
// spans first.
std::string spanText(const MarkupText& m, size_t i) {
  return m.text.substr(m.spans[i].begin, m.spans[i].end - m.spans[i].begin);
}
}  // namespace

TEST(TextMarkup, TagsBecomeSpans) {
  const MarkupText m = parseMarkup(
      "Hi <b>bold <font face=\"Frutiger-Bold\" size='20' color=#ff8000>big</font></b> "
      "<a href=\"https://example.com/?a=1&amp;b=2\">link</a><br>x");
  EXPECT_EQ(m.text, "Hi bold big link\nx");
  // Unstyled stretches such as "Hi " get no span, which leaves three.
  ASSERT_EQ(m.spans.size(), 3u);
  EXPECT_EQ(spanText(m, 0), "bold ");
  EXPECT_TRUE(m.spans[0].style.bold);
  // A size that was not given stays unset, which differs from a size of 0.
  EXPECT_FALSE(m.spans[0].style.size);

  EXPECT_EQ(spanText(m, 1), "big");
  EXPECT_TRUE(m.spans[1].style.bold);  // inherited from the enclosing <b>
  EXPECT_EQ(m.spans[1].style.face, "Frutiger-Bold");
  EXPECT_EQ(m.spans[1].style.size, 20);
  EXPECT_EQ(m.spans[1].style.color, 0xFF8000u);

  EXPECT_EQ(spanText(m, 2), "link");
  // Entities are decoded inside attribute values too.
  EXPECT_EQ(m.spans[2].style.href, "https://example.com/?a=1&b=2");
  EXPECT_FALSE(m.spans[2].style.bold);
}

TEST(TextMarkup, RelativeSizesAndShortColours) {
  const MarkupText m =
      parseMarkup("<font size=\"+4\" color=\"#0f0\">a<font size=-2>b</font></font>", 10);
  ASSERT_EQ(m.spans.size(), 2u);
  // Relative sizes build on the enclosing one: 10 + 4 = 14 here, then 14 - 2 = 12 for the inner
  // tag, not 10 - 2.
  EXPECT_EQ(m.spans[0].style.size, 14);
  EXPECT_EQ(m.spans[0].style.color, 0x00FF00u);
  EXPECT_EQ(m.spans[1].style.size, 12);
}

// Only what cannot be read as a tag stays visible: in "<<b>>" the inner <b> is taken out and "<>"
// remains. Bytes on either side of a tag must not join into a character, so C3 and A9 give two
// replacement marks, not é.
TEST(TextMarkup, MalformedMarkupShowsAsText) {
  struct Case {
    const char* in;
    std::string text;
  } cases[] = {
      {"a < b > c", "a < b > c"},
      {"<b>never closed", "never closed"},
      {"x</b>y", "xy"},
      {"<unknown attr=1>kept</unknown>", "kept"},
      {"<font color=\"red>z", "<font color=\"red>z"},  // unterminated quote
      {"<a href='x'", "<a href='x'"},                  // no '>'
      {"<<b>>", "<>"},
      {"<>", "<>"},
      {"< b>", "< b>"},
      {"&bogus; &amp; & &lt;&gt;&quot;&apos;", "&bogus; & & <>\"'"},
      {"&#x1F600;&#233;&#0;&#xZZ;", "\xF0\x9F\x98\x80\xC3\xA9&#0;&#xZZ;"},
      {"1<br>2<BR/>3\n4\r\n5\r6", "1\n2\n3\n4\n5\n6"},
      {"<p>one</p><p>two</p>", "one\ntwo"},
      {"a<!-- hidden -->b<!-- open", "ab<!-- open"},
      {"\xFF<b>\xC3</b>\xA9",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // broken bytes split by tags
      {"", ""},
  };
  for (const Case& c : cases) {
    const MarkupText m = parseMarkup(c.in);
    EXPECT_EQ(m.text, c.text) << c.in;
    for (const TextSpan& s : m.spans) {
      // No span may be empty, even where a tag encloses nothing.
      EXPECT_LT(s.begin, s.end) << c.in;
      EXPECT_LE(s.end, m.text.size()) << c.in;
    }
  }
}

TEST(TextMarkup, ClosingTagClosesInnermostOfItsName) {
  const MarkupText m = parseMarkup("<b>a<i>b</b>c</i>d");
  EXPECT_EQ(m.text, "abcd");
  // Closing b also ends the i opened inside it, so "c" is unstyled and the later </i> has nothing
  // left to close.
  ASSERT_EQ(m.spans.size(), 2u);
  EXPECT_EQ(spanText(m, 0), "a");
  EXPECT_EQ(spanText(m, 1), "b");
  EXPECT_TRUE(m.spans[1].style.bold && m.spans[1].style.italic);

  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "<b>";
  deep += "x";
  for (int i = 0; i < 5000; ++i) deep += "</b>";
  deep += "y";
  const MarkupText d = parseMarkup(deep);
  EXPECT_EQ(d.text, "xy");
  // Nesting adds no spans: 5000 equal tags around x give one, and y has none because the closing
  // tags balance.
  ASSERT_EQ(d.spans.size(), 1u);
  EXPECT_EQ(spanText(d, 0), "x");
}
