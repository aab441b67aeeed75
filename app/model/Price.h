#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelmora {

// How prices are written where the user lives: the locale's monetary decimal separator and
// digit grouping, its currency (ISO 4217 code) and how many minor units its amounts carry.
// A price is kept as a whole number of minor units (cents) with the currency's code, never
// as a binary fraction.
struct PriceFormat {
  std::string decimalPoint = ".";
  std::string thousandsSeparator = ",";
  std::string currency;  // "EUR"; empty when the locale names none
  int fractionDigits = 2;

  // The format of locale `name` ("de_DE.UTF-8"; an empty name: the environment's
  // LC_MONETARY, as set by LANG and LC_*). A locale that is not installed, or that names no
  // monetary conventions (C, POSIX), gives the defaults above.
  static PriceFormat fromLocale(const std::string& name);
};

// What a typed price came to: an amount in minor units, or a line saying why not. An empty
// text (spaces only) is no price at all: neither an amount nor an error.
struct PriceReading {
  std::optional<std::int64_t> minorUnits;
  std::string error;
};

// The largest price taken, in major units.
constexpr std::int64_t kMaxPriceMajor = 10'000'000;

// The field's lines when a typed price is refused.
constexpr const char* kPriceNotNumber = "Enter the price as a number, such as ";
constexpr const char* kPriceNegative = "A price cannot be negative.";
constexpr const char* kPriceTooLarge = "This price is too large.";
constexpr const char* kPriceTooPrecise = "A price has at most ";
constexpr const char* kPriceWhole = "A price in this currency is a whole number.";

// Reads `typed` in `format`: digits with the locale's grouping between groups of three and
// at most fractionDigits decimals after its decimal separator.
PriceReading readPrice(std::string_view typed, const PriceFormat& format);
// `minorUnits` written the way readPrice reads it back ("1234,50" in a comma locale), without
// grouping and without the currency.
std::string writePrice(std::int64_t minorUnits, const PriceFormat& format);

}  // namespace kelmora
