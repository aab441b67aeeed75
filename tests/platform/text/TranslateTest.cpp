#include "platform/text/Translate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct FillCase {
  const char* text;
  const char* want;
};

TEST(Translate, FillInReplacesEachNamedPlaceAndLeavesOtherBracesAsWritten) {
  const FillCase cases[] = {
      {"Made by {company}.", "Made by Kelmora Labs."},
      {"{page} and {page}", "https://x.test and https://x.test"},
      {"{address}{company}", "hello@x.testKelmora Labs"},
      // Not a place: an unknown name, an unclosed brace, braces of no name.
      {"{name} stays", "{name} stays"},
      {"write to {address", "write to {address"},
      {"{} and {", "{} and {"},
  };
  for (const FillCase& c : cases) {
    EXPECT_EQ(platform::fillIn(c.text, {{"company", "Kelmora Labs"},
                                        {"address", "hello@x.test"},
                                        {"page", "https://x.test"}}),
              c.want)
        << c.text;
  }
  // A value that looks like a place is not filled in again.
  EXPECT_EQ(platform::fillIn("{a}", {{"a", "{b}"}, {"b", "no"}}), "{b}");
}

TEST(Translate, WithoutACatalogueATextIsItsEnglishSelf) {
  // This process never binds the domain: the texts stay as marked, and empty stays empty
  // (gettext would answer the catalogue's header for it).
  const char* english = "Save Profile";
  EXPECT_STREQ(platform::tr(english), english);
  EXPECT_STREQ(platform::tr(""), "");
  EXPECT_EQ(platform::tr(nullptr), nullptr);
  static_assert(std::char_traits<char>::compare(platform::marked("Done"), "Done", 5) == 0);
}

TEST(Translate, LocaleFoldersOfABuildAndOfAnInstall) {
  EXPECT_EQ(platform::buildLocaleDir("/home/u/kelmora/build"), "/home/u/kelmora/build/locale");
  EXPECT_EQ(platform::installedLocaleDir("/usr/lib/kelmora"), "/usr/share/locale");
  EXPECT_EQ(platform::installedLocaleDir("/tmp/root/usr/lib/kelmora"),
            "/tmp/root/usr/share/locale");
}

}  // namespace
