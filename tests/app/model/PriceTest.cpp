/*
 * Checks that typed price text and integer amounts in minor units convert both ways under a given
 * format. A table drives readPrice through accepted, blank and refused texts, comparing both the
 * amount and the exact refusal line. A second test feeds writePrice's output back into readPrice,
 * and the last reads with formats taken from locales.
 */
#include "app/model/Price.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kelmora;

namespace {

const PriceFormat kDot{".", ",", "USD", 2};
const PriceFormat kComma{",", ".", "EUR", 2};
// With no fraction digits the minor unit is the whole unit, so "1500" reads as 1500, not 150000.
const PriceFormat kWhole{".", ",", "JPY", 0};

// Blank text leaves both minor and error empty: no price was given, which is not a mistake.
struct Case {
  const char* typed;
  const PriceFormat* format;
  std::optional<std::int64_t> minor;
  std::string error;
};

}  // namespace

// What each typed text comes to in minor units, or the line that refuses it.
TEST(Price, TypedPricesReadInTheLocalesConventionsOrAreRefusedWithAReason) {
  const std::string dotExample = std::string(kPriceNotNumber) + "12.50.";
  const std::string commaExample = std::string(kPriceNotNumber) + "12,50.";
  // The same mark changes meaning with the format: "1.234" has too many decimals for kDot, while
  // in kComma's "1.234,50" the dot groups thousands. The upper limit is inclusive: 10000000 passes
  // and 10000000.01 does not.
  const Case cases[] = {
      {"12.50", &kDot, 1250, ""},
      {"12,50", &kComma, 1250, ""},
      {"12", &kComma, 1200, ""},
      {"0,99", &kComma, 99, ""},
      {",5", &kComma, 50, ""},
      {"  7 ", &kDot, 700, ""},
      {"+3", &kDot, 300, ""},
      {"1,234.5", &kDot, 123450, ""},
      {"1.234,50", &kComma, 123450, ""},
      {"1,234,567", &kDot, 123456700, ""},
      {"0007", &kDot, 700, ""},
      {"10000000", &kDot, 1000000000, ""},
      {"1500", &kWhole, 1500, ""},
      {"", &kDot, std::nullopt, ""},
      {"   ", &kComma, std::nullopt, ""},
      {"abc", &kDot, std::nullopt, dotExample},
      {"12a", &kComma, std::nullopt, commaExample},
      {"12.5", &kComma, std::nullopt, commaExample},
      {"1,23", &kDot, std::nullopt, dotExample},
      {"1234,567.00", &kDot, std::nullopt, dotExample},
      {",", &kComma, std::nullopt, commaExample},
      {"1.2.3", &kDot, std::nullopt, dotExample},
      {"12 50", &kDot, std::nullopt, dotExample},
      {"-5", &kDot, std::nullopt, kPriceNegative},
      {"-0,50", &kComma, std::nullopt, kPriceNegative},
      {"10000000.01", &kDot, std::nullopt, kPriceTooLarge},
      {"99999999999999999999", &kDot, std::nullopt, kPriceTooLarge},
      {"1.234", &kDot, std::nullopt, std::string(kPriceTooPrecise) + "2 decimals."},
      {"15.5", &kWhole, std::nullopt, kPriceWhole},
  };
  for (const Case& c : cases) {
    const PriceReading r = readPrice(c.typed, *c.format);
    EXPECT_EQ(r.minorUnits, c.minor) << '"' << c.typed << '"';
    EXPECT_EQ(r.error, c.error) << '"' << c.typed << '"';
  }
}

TEST(Price, AWrittenPriceReadsBackAsTheSameAmount) {
  // An amount of 5 needs its fraction padded with a zero: written as "0.5" it would read back as
  // 50.
  for (const PriceFormat* f : {&kDot, &kComma, &kWhole})
    for (const std::int64_t minor : {0LL, 5LL, 99LL, 100LL, 1250LL, 9999999LL}) {
      const std::string text = writePrice(minor, *f);
      EXPECT_EQ(readPrice(text, *f).minorUnits, minor) << text;
    }
  // The exact text is pinned because readPrice also accepts grouped digits, so the round trip
  // alone would not notice an added separator.
  EXPECT_EQ(writePrice(1205, kComma), "12,05");
  EXPECT_EQ(writePrice(1500, kWhole), "1500");
}

// A locale that is not installed, or that has no monetary conventions, gives the plain
// defaults rather than an empty decimal separator that would refuse every decimal.
TEST(Price, LocalesWithoutMonetaryConventionsGiveTheDefaults) {
  for (const char* name : {"C", "POSIX", "xx_NOWHERE.UTF-8"}) {
    const PriceFormat f = PriceFormat::fromLocale(name);
    EXPECT_EQ(f.decimalPoint, ".") << name;
    EXPECT_EQ(f.fractionDigits, 2) << name;
    EXPECT_EQ(readPrice("3.25", f).minorUnits, 325) << name;
  }
}
