/*
 * Writes and parses money, writes dates and finds the first day of the week from one glibc locale
 * object. The constructor opens it, the destructor frees it, and the methods between only read it
 * through the _l functions, so the process-wide locale stays as it is. money() and parseMoney()
 * both scale by moneyDecimals(), so they agree on what a minor unit is.
 */
#include "platform/text/LocaleFormat.h"

#include <langinfo.h>
#include <monetary.h>

#include <array>
#include <climits>
#include <cmath>
#include <ctime>
#include <string>

namespace platform {

namespace {

constexpr int kLocaleMask = LC_MONETARY_MASK | LC_NUMERIC_MASK | LC_TIME_MASK | LC_CTYPE_MASK;

// The spaces locales put between digits and symbols: a space, U+00A0 and U+202F.
bool startsWithSpace(std::string_view s, size_t& length) {
  if (s.starts_with(" ")) {
    length = 1;
  } else if (s.starts_with("\u00a0")) {
    length = 2;
  } else if (s.starts_with("\u202f")) {
    length = 3;
  } else {
    return false;
  }
  return true;
}

std::string_view trimSpaces(std::string_view s) {
  size_t n = 0;
  while (!s.empty() && startsWithSpace(s, n)) s.remove_prefix(n);
  while (!s.empty()) {
    bool cut = false;
    for (std::string_view sp : {" ", "\u00a0", "\u202f"}) {
      if (s.ends_with(sp)) {
        s.remove_suffix(sp.size());
        cut = true;
        break;
      }
    }
    if (!cut) break;
  }
  return s;
}

}  // namespace

LocaleFormat::LocaleFormat(const std::string& name) {
  _locale = newlocale(kLocaleMask, name.c_str(), nullptr);
  _found = _locale != nullptr;
  if (!_locale) _locale = newlocale(kLocaleMask, "C", nullptr);
}

LocaleFormat::~LocaleFormat() {
  if (_locale) freelocale(_locale);
}

int LocaleFormat::moneyDecimals() const {
  const char* digits = nl_langinfo_l(__FRAC_DIGITS, _locale);
  // The item is one raw byte holding a number, not digit text. CHAR_MAX marks it as not given;
  // that and values above 6 count as 2 decimals.
  const int d = digits ? static_cast<unsigned char>(*digits) : CHAR_MAX;
  return d == CHAR_MAX || d > 6 ? 2 : d;
}

std::string LocaleFormat::money(int64_t minorUnits) const {
  const int decimals = moneyDecimals();
  const double value = static_cast<double>(minorUnits) / std::pow(10.0, decimals);
  std::array<char, 128> out{};
  // "%!n" would leave the symbol out; "%.Nn" keeps the currency's decimals where the locale
  // has none of its own (C).
  const std::string format = "%." + std::to_string(decimals) + "n";
  const ssize_t n = strfmon_l(out.data(), out.size(), _locale, format.c_str(), value);
  return n < 0 ? std::string() : std::string(out.data(), static_cast<size_t>(n));
}

// Peels the text from the outside in (spaces, minus, symbol), then builds the amount in integers,
// so nothing is rounded: with "," as decimal mark and two decimals, "1.234,5" gives 1234, then
// 123450.
std::optional<int64_t> LocaleFormat::parseMoney(std::string_view text) const {
  std::string_view s = trimSpaces(text);
  bool negative = false;
  if (s.starts_with("-")) {
    negative = true;
    s = trimSpaces(s.substr(1));
  }
  // The symbol, before or after the digits.
  const std::string symbol = nl_langinfo_l(CRNCYSTR, _locale);
  if (symbol.size() > 1) {
    const std::string_view sym = std::string_view(symbol).substr(1);  // after its position mark
    if (s.starts_with(sym)) {
      s = trimSpaces(s.substr(sym.size()));
    } else if (s.ends_with(sym)) {
      s = trimSpaces(s.substr(0, s.size() - sym.size()));
    }
  }
  // The minus may also stand behind a leading symbol. A second one stays in place and fails as a
  // non-digit below.
  if (!negative && s.starts_with("-")) {
    negative = true;
    s = trimSpaces(s.substr(1));
  }
  std::string decimalPoint = nl_langinfo_l(__MON_DECIMAL_POINT, _locale);
  if (decimalPoint.empty()) decimalPoint = ".";
  const std::string group = nl_langinfo_l(__MON_THOUSANDS_SEP, _locale);
  const int decimals = moneyDecimals();

  std::string_view whole = s, fraction;
  // Splits at the first decimal mark. A second mark lands in the fraction and is refused there; a
  // mark with no digits after it is refused here.
  if (const size_t at = s.find(decimalPoint); at != std::string_view::npos) {
    whole = s.substr(0, at);
    fraction = s.substr(at + decimalPoint.size());
    if (fraction.empty() || static_cast<int>(fraction.size()) > decimals) return std::nullopt;
  }
  if (whole.empty()) return std::nullopt;
  // The whole part: digits, or groups of three after the first when a separator is used.
  int64_t units = 0;
  int run = 0;
  bool grouped = false;
  for (size_t i = 0; i < whole.size();) {
    const char c = whole[i];
    if (c >= '0' && c <= '9') {
      if (units > (INT64_MAX / 10) / 1000) return std::nullopt;
      units = units * 10 + (c - '0');
      ++run;
      ++i;
      continue;
    }
    // Where the locale groups with one kind of space, each of the three kinds is accepted; `sep`
    // then holds the length of the one in the text.
    size_t sep = 0;
    const bool isGroup =
        (!group.empty() && whole.substr(i).starts_with(group) && (sep = group.size())) ||
        (!group.empty() && startsWithSpace(group, sep) && startsWithSpace(whole.substr(i), sep));
    // With "." as separator, "1.234.567" passes with runs of 1, 3 and 3; "1234.567" fails on its
    // first run of 4, and "1.23" on its last run, after the loop.
    if (!isGroup || run == 0 || (grouped && run != 3) || run > 3) return std::nullopt;
    grouped = true;
    run = 0;
    i += sep;
  }
  if (grouped && run != 3) return std::nullopt;
  for (char c : fraction)
    if (c < '0' || c > '9') return std::nullopt;
  for (int d = 0; d < decimals; ++d) {
    units = units * 10 + (d < static_cast<int>(fraction.size()) ? fraction[d] - '0' : 0);
  }
  return negative ? -units : units;
}

std::string LocaleFormat::date(int year, int month, int day) const {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  // Noon UTC keeps time zones out of it, and the round trip fills in the weekday and carries days
  // over: 30 February 2027 becomes 2 March.
  std::time_t t = timegm(&tm);
  gmtime_r(&t, &tm);
  std::array<char, 64> out{};
  const size_t n = strftime_l(out.data(), out.size(), "%x", &tm, _locale);
  return std::string(out.data(), n);
}

int LocaleFormat::firstWeekday() const {
  // glibc: the week's first day counts from 1 at the weekday of the date WEEK_1STDAY names
  // (19971130, a Sunday, in every locale it ships).
  const int first = static_cast<unsigned char>(*nl_langinfo_l(_NL_TIME_FIRST_WEEKDAY, _locale));
  // glibc hands this item over as a number in the pointer itself, not as text to read.
  const auto stamp = static_cast<unsigned>(
      reinterpret_cast<uintptr_t>(nl_langinfo_l(_NL_TIME_WEEK_1STDAY, _locale)));
  std::tm tm{};
  tm.tm_year = static_cast<int>(stamp / 10000) - 1900;
  tm.tm_mon = static_cast<int>(stamp / 100 % 100) - 1;
  tm.tm_mday = static_cast<int>(stamp % 100);
  tm.tm_hour = 12;
  std::time_t t = timegm(&tm);
  gmtime_r(&t, &tm);
  // With a Sunday (0) as the reference and `first` 2, (0 + 2 - 1 + 7) % 7 gives 1, Monday.
  return (tm.tm_wday + first - 1 + 7) % 7;
}

}  // namespace platform
