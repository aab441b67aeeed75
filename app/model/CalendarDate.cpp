/*
 * Converts a calendar date between year, month and day, its "YYYY-MM-DD" text and a count of days
 * from 1970-01-01. Adding days and finding the weekday go through the day count, while month steps
 * use a count of months. parse() is where text is checked; iso() and dayNumber() take the fields
 * as they stand.
 */
#include "app/model/CalendarDate.h"

#include <cstdio>

namespace kelmora {

// 2024 and 2000 are leap years, 1900 is not.
bool CalendarDate::isLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int CalendarDate::daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<CalendarDate> CalendarDate::parse(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  // Gives -1 at the first character that is no digit, which the range checks below then refuse.
  auto number = [&](size_t from, size_t count) -> int {
    int n = 0;
    for (size_t i = from; i < from + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      n = n * 10 + (text[i] - '0');
    }
    return n;
  };
  const CalendarDate d{number(0, 4), number(5, 2), number(8, 2)};
  if (d.year < 0 || d.month < 1 || d.month > 12 || d.day < 1 ||
      d.day > daysInMonth(d.year, d.month))
    return std::nullopt;
  return d;
}

std::string CalendarDate::iso() const {
  // The remainders bound the field widths so that the text fits the buffer.
  char out[16];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d", year % 10000, month % 100, day % 100);
  return out;
}

// Civil-from-days and days-from-civil over 400-year eras (each era holds 146097 days),
// with years starting in March so that the leap day ends the year.
std::int64_t CalendarDate::dayNumber() const {
  // January and February belong to the year before: 1970-01-01 gives y = 1969, era 4, yoe 369, doy
  // 306 and doe 135080, and 584388 + 135080 - 719468 = 0.
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CalendarDate CalendarDate::fromDayNumber(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  // Takes the leap days out before dividing by 365; the era's last day, 146096, gives 145999 / 365
  // = 399, not 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  return {y, m, d};
}

CalendarDate CalendarDate::firstOfMonthPlus(int months) const {
  // January 2027 minus one month is 24324 - 1 = 24323, which splits into year 2026 and month 12.
  const int index = year * 12 + (month - 1) + months;
  const int y = index >= 0 ? index / 12 : (index - 11) / 12;
  return {y, index - y * 12 + 1, 1};
}

int CalendarDate::weekday() const {
  // 1970-01-01 was a Thursday.
  const std::int64_t w = (dayNumber() + 4) % 7;
  // The remainder keeps the sign: day -5 gives -1, which becomes 6, a Saturday.
  return static_cast<int>(w < 0 ? w + 7 : w);
}

CalendarDate CalendarDate::localDateOf(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace kelmora
