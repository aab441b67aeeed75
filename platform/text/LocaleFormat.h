#pragma once

#include <clocale>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Money and dates the way the user writes them. The program itself keeps the C
// locale (so that nothing it parses or stores changes with the user's settings); this asks
// glibc's locale data of the locale the environment names (LC_ALL, then LC_MONETARY and
// LC_TIME, then LANG) or of one given by name, and falls back to the C
// locale where that one is not installed.
class LocaleFormat {
 public:
  // `name` empty: the environment's locale.
  explicit LocaleFormat(const std::string& name = "");
  ~LocaleFormat();
  LocaleFormat(const LocaleFormat&) = delete;
  LocaleFormat& operator=(const LocaleFormat&) = delete;

  // Whether the locale asked for was found (else this formats as the C locale does).
  bool found() const { return _found; }

  // An amount of `minorUnits` (cents) with the locale's currency symbol, separators and
  // grouping: "1.234,56 €" in Germany, "$1,234.56" in the United States, "1234.56" in C.
  std::string money(int64_t minorUnits) const;
  // An amount as a user types it in the locale: digits with the locale's decimal separator
  // and, optionally, its group separator in the right places, a leading minus, and the
  // currency symbol before or after. Answers minor units, or nothing for anything else
  // (two separators, more decimals than the currency has, letters).
  std::optional<int64_t> parseMoney(std::string_view text) const;
  // The number of decimals of the locale's currency (2 where it names none).
  int moneyDecimals() const;

  // A calendar date in the locale's numeric form: "03.01.2027", "01/03/2027".
  std::string date(int year, int month, int day) const;
  // The day a week starts on in the locale: 0 Sunday, 1 Monday, ... 6 Saturday.
  int firstWeekday() const;

 private:
  locale_t _locale = nullptr;
  bool _found = false;
};

}  // namespace platform
