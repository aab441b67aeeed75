/*
 * Checks the repair of broken UTF-8 and the conversion between code point indices and byte
 * offsets. Positions past the end clamp to the end, and what cannot be encoded or decoded turns
 * into U+FFFD.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text/Utf8.h"

using namespace platform;

namespace {
const std::string kFFFD = "\xEF\xBF\xBD";
}

TEST(Utf8, SanitizeReplacesEachBrokenSequenceOnce) {
  // The fields are std::string, not char pointers, so the NUL case keeps its full length of 3. E2
  // 82 is a valid start and gives one mark, but 80 cannot follow E0, so there each byte gets its
  // own.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"h\xC3\xA9llo \xF0\x9F\x98\x80", "h\xC3\xA9llo \xF0\x9F\x98\x80"},  // valid stays
      {"a\xFF"
       "b",
       "a" + kFFFD + "b"},          // invalid byte
      {"\x80\x80", kFFFD + kFFFD},  // stray continuations
      {"\xC3", kFFFD},              // truncated at the end
      {"\xE2\x82"
       "x",
       kFFFD + "x"},                                        // truncated, then valid
      {"\xC0\xAF", kFFFD + kFFFD},                          // overlong '/'
      {"\xE0\x80\xAF", kFFFD + kFFFD + kFFFD},              // overlong, three bytes
      {"\xED\xA0\x80", kFFFD + kFFFD + kFFFD},              // a surrogate
      {"\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},  // past U+10FFFF
      {std::string("a\0b", 3), "a" + kFFFD + "b"},          // NUL
      {kFFFD, kFFFD},                                       // a real U+FFFD stays
  };
  for (const Case& c : cases) EXPECT_EQ(utf8::sanitize(c.in), c.out) << c.in;
}

TEST(Utf8, IndicesAndBytes) {
  const std::string s = "a\xC3\xA9\xF0\x9F\x98\x80z";  // a é 😀 z: 1 + 2 + 4 + 1 bytes
  EXPECT_EQ(utf8::length(s), 4u);
  // Index 4 is the end of the text and index 5 lies past it; both give 8.
  const size_t bytes[] = {0, 1, 3, 7, 8, 8};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(utf8::byteOffset(s, i), bytes[i]) << i;
  EXPECT_EQ(utf8::indexOfByte(s, 3), 2u);
  EXPECT_EQ(utf8::indexOfByte(s, 5), 2u);  // inside the emoji
  EXPECT_EQ(utf8::indexOfByte(s, 8), 4u);
  EXPECT_EQ(utf8::indexOfByte(s, 99), 4u);

  std::string out;
  // One code point for each encoded length, from one to four bytes.
  for (char32_t cp : {U'A', U'\u00E9', U'\u20AC', U'\U0001F600'}) utf8::append(out, cp);
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  out.clear();
  // A lone surrogate has no UTF-8 form.
  utf8::append(out, 0xD800);
  EXPECT_EQ(out, kFFFD);
}
