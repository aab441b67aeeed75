/*
 * Converts between the price text a user types and a whole count of minor units, both under one
 * PriceFormat. The format is built from a locale's monetary conventions, falling back to the
 * defaults field by field. Reading splits the text into whole and fraction digits, checks them as
 * text, and only then does integer arithmetic, so no floating point is involved. Writing reverses
 * this with the same power of ten, so an amount must be read and written with the same number of
 * fraction digits.
 */
#include "app/model/Price.h"

#include <langinfo.h>
#include <locale.h>

namespace kelmora {

namespace {

std::string trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

std::int64_t power10(int n) {
  std::int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// A sample in the user's own notation for the error line: "12.50" with two decimals, "12.500" with
// three, "12" with none.
std::string example(const PriceFormat& format) {
  return format.fractionDigits > 0
             ? "12" + format.decimalPoint + "5" +
                   std::string(static_cast<size_t>(format.fractionDigits - 1), '0')
             : "12";
}

}  // namespace

PriceFormat PriceFormat::fromLocale(const std::string& name) {
  PriceFormat format;
  locale_t loc = newlocale(LC_MONETARY_MASK, name.c_str(), static_cast<locale_t>(nullptr));
  if (!loc) return format;
  // Copied into strings because the returned text belongs to the locale object, which is freed
  // below.
  const std::string decimal = nl_langinfo_l(MON_DECIMAL_POINT, loc);
  const std::string thousands = nl_langinfo_l(MON_THOUSANDS_SEP, loc);
  // The symbol carries a separator as its fourth character ("EUR "), so it is trimmed before the
  // length check.
  const std::string currency = trimmed(nl_langinfo_l(INT_CURR_SYMBOL, loc));
  // A locale that leaves this unset gives CHAR_MAX, which fails the 0 to 4 check below and keeps
  // the default.
  const int digits = static_cast<unsigned char>(*nl_langinfo_l(INT_FRAC_DIGITS, loc));
  freelocale(loc);
  if (decimal.empty()) return format;  // no monetary conventions: C and POSIX
  format.decimalPoint = decimal;
  format.thousandsSeparator = thousands;
  if (currency.size() == 3) format.currency = currency;
  if (digits >= 0 && digits <= 4) format.fractionDigits = digits;
  return format;
}

PriceReading readPrice(std::string_view typed, const PriceFormat& format) {
  PriceReading out;
  std::string text = trimmed(typed);
  if (text.empty()) return out;
  const std::string notNumber = std::string(kPriceNotNumber) + example(format) + ".";
  if (text[0] == '-' || text.rfind("\u2212", 0) == 0) {
    out.error = kPriceNegative;
    return out;
  }
  if (text[0] == '+') text.erase(0, 1);

  std::string whole, fraction;
  bool inFraction = false;
  int groupDigits = -1;  // digits since the last grouping separator; -1 before the first
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      (inFraction ? fraction : whole) += c;
      if (!inFraction && groupDigits >= 0) ++groupDigits;
      ++i;
      continue;
    }
    const std::string_view rest(text.data() + i, text.size() - i);
    if (!inFraction && !format.decimalPoint.empty() && rest.starts_with(format.decimalPoint)) {
      // Leaves i short of the end, so "1,23.5" is refused after the loop.
      if (groupDigits >= 0 && groupDigits != 3) break;
      inFraction = true;
      i += format.decimalPoint.size();
      continue;
    }
    // The first group may have one to three digits, later ones exactly three: "1,234,567" passes,
    // "1234,567" does not.
    const std::string& sep = format.thousandsSeparator;
    if (!inFraction && !sep.empty() && !whole.empty() && rest.starts_with(sep) &&
        (groupDigits < 0 ? whole.size() <= 3 : groupDigits == 3)) {
      groupDigits = 0;
      i += sep.size();
      continue;
    }
    out.error = notNumber;
    return out;
  }
  // Also refuses a lone separator and an unfinished last group ("1,23"); "5." and ".5" pass.
  if (i < text.size() || (whole.empty() && fraction.empty()) ||
      (groupDigits >= 0 && groupDigits != 3 && !inFraction)) {
    out.error = notNumber;
    return out;
  }
  if (static_cast<int>(fraction.size()) > format.fractionDigits) {
    out.error = format.fractionDigits == 0
                    ? std::string(kPriceWhole)
                    : std::string(kPriceTooPrecise) + std::to_string(format.fractionDigits) +
                          (format.fractionDigits == 1 ? " decimal." : " decimals.");
    return out;
  }
  // Leading zeros do not count towards the size.
  const size_t firstDigit = whole.find_first_not_of('0');
  whole = firstDigit == std::string::npos ? "0" : whole.substr(firstDigit);
  // Nine digits keep stoll and the scaling below far from overflow; the exact limit is checked
  // afterwards.
  if (whole.size() > 9) {
    out.error = kPriceTooLarge;
    return out;
  }
  const std::int64_t scale = power10(format.fractionDigits);
  std::int64_t minor = std::stoll(whole) * scale;
  // Pads on the right, so "12.5" with two decimals becomes 1200 + 50 = 1250.
  fraction.resize(static_cast<size_t>(format.fractionDigits), '0');
  if (!fraction.empty()) minor += std::stoll(fraction);
  if (minor > kMaxPriceMajor * scale) {
    out.error = kPriceTooLarge;
    return out;
  }
  out.minorUnits = minor;
  return out;
}

std::string writePrice(std::int64_t minorUnits, const PriceFormat& format) {
  const std::int64_t scale = power10(format.fractionDigits);
  std::string text = std::to_string(minorUnits / scale);
  if (format.fractionDigits > 0) {
    std::string fraction = std::to_string(minorUnits % scale);
    // Restores the zeros the division lost: 1205 gives "12" and "5", written "12.05".
    fraction.insert(0, static_cast<size_t>(format.fractionDigits) - fraction.size(), '0');
    text += format.decimalPoint + fraction;
  }
  return text;
}

}  // namespace kelmora
