/*
 * Checks locale-dependent money, date and week formatting, and the reading of typed amounts back
 * into whole numbers. The fixture points LOCPATH at the tests' locale folder before each test body
 * runs, so a LocaleFormat built there loads its locale from that folder. Two tests walk tables of
 * cases; the others cover a locale that cannot be found and one named by the environment.
 */
#include "platform/text/LocaleFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/Locales.h"

using platform::LocaleFormat;

namespace {

// The tests' own locales (LOCPATH), whatever the machine has generated.
struct LocaleFormatTest : ::testing::Test {
  void SetUp() override {
    // A fatal failure here skips the test body, so a missing locale folder is reported once, not
    // as many wrong strings.
    ASSERT_TRUE(std::filesystem::exists(testing_support::testLocales() / "de_DE.UTF-8"));
    setenv("LOCPATH", testing_support::testLocales().c_str(), 1);
  }
  void TearDown() override { unsetenv("LOCPATH"); }
};

struct Formats {
  const char* locale;
  const char* money;  // 1234.56 in the currency
  const char* negative;
  const char* date;  // 3 January 2027
  // 0 is Sunday, 1 is Monday.
  int firstWeekday;
  int decimals;
};

TEST_F(LocaleFormatTest, MoneyDatesAndTheWeekAsEachLocaleWritesThem) {
  const Formats cases[] = {
      {"de_DE.UTF-8", "1.234,56 €", "-1.234,56 €", "03.01.2027", 1, 2},
      {"fr_FR.UTF-8", "1\u202f234,56 €", "-1\u202f234,56 €", "03/01/2027", 1, 2},
      {"en_US.UTF-8", "$1,234.56", "-$1,234.56", "01/03/2027", 0, 2},
      {"ja_JP.UTF-8", "￥123,456", "￥-123,456", "2027年01月03日", 0, 0},
      {"C", "1234.56", "-1234.56", "01/03/27", 0, 2},
  };
  for (const Formats& c : cases) {
    SCOPED_TRACE(c.locale);
    const LocaleFormat f(c.locale);
    ASSERT_TRUE(f.found());
    EXPECT_EQ(f.moneyDecimals(), c.decimals);
    // The amount counts the currency's smallest unit: 123456 is 1.234,56 € with two decimals, but
    // ￥123,456 with none.
    EXPECT_EQ(f.money(123456), c.money);
    EXPECT_EQ(f.money(-123456), c.negative);
    EXPECT_EQ(f.date(2027, 1, 3), c.date);
    EXPECT_EQ(f.firstWeekday(), c.firstWeekday);
    // What it writes, it reads back.
    EXPECT_EQ(f.parseMoney(c.money), 123456);
    EXPECT_EQ(f.parseMoney(c.negative), -123456);
  }
}

struct Typed {
  const char* text;
  // Empty when the text must be refused, which keeps a refusal distinct from an amount of zero.
  std::optional<int64_t> cents;
};

TEST_F(LocaleFormatTest, AmountsTypedTheGermanWayAreReadAndOthersRefused) {
  const LocaleFormat f("de_DE.UTF-8");
  ASSERT_TRUE(f.found());
  const Typed cases[] = {
      {"12", 1200},
      {"12,5", 1250},
      {"12,50 €", 1250},
      {"€ 12,50", 1250},
      {"  7,05  ", 705},
      {"1.234", 123400},
      {"1.234.567,89", 123456789},
      {"-0,99", -99},
      {"0,5", 50},
      // Refused: the other separator as the decimal one, misplaced groups, too many
      // decimals, two separators, nothing, letters.
      {"12.50", std::nullopt},
      {"1.23", std::nullopt},
      {"12.3456", std::nullopt},
      {",5", std::nullopt},
      {"12,505", std::nullopt},
      {"12,5,0", std::nullopt},
      {"", std::nullopt},
      {"€", std::nullopt},
      {"zwölf", std::nullopt},
      {"12 Euro", std::nullopt},
  };
  for (const Typed& c : cases) EXPECT_EQ(f.parseMoney(c.text), c.cents) << c.text;
}

TEST_F(LocaleFormatTest, ALocaleThatIsNotInstalledFormatsAsC) {
  const LocaleFormat f("xx_YY.UTF-8");
  EXPECT_FALSE(f.found());
  EXPECT_EQ(f.money(250), "2.50");
  EXPECT_EQ(f.date(2027, 12, 31), "12/31/27");
}

TEST_F(LocaleFormatTest, TheEnvironmentNamesTheUsersLocale) {
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  // Built while LC_ALL is set and checked after it is gone, so the locale must be taken at
  // construction.
  const LocaleFormat f;
  unsetenv("LC_ALL");
  EXPECT_TRUE(f.found());
  EXPECT_EQ(f.money(100), "1,00 €");
  EXPECT_EQ(f.firstWeekday(), 1);
}

}  // namespace
