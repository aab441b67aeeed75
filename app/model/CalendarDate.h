#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace kelmora {

// A day of the proleptic Gregorian calendar, as a person names it: no time of day and no
// time zone. The wear diary stores these ("YYYY-MM-DD"), so that a record written on the
// 3rd stays on the 3rd wherever its reader is.
struct CalendarDate {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..daysInMonth

  auto operator<=>(const CalendarDate&) const = default;

  // The date of "YYYY-MM-DD" (four digits, two, two, an existing day); nothing otherwise.
  static std::optional<CalendarDate> parse(std::string_view text);
  // "YYYY-MM-DD", years 0..9999.
  std::string iso() const;

  // Days since 1970-01-01 (negative before it), and back.
  std::int64_t dayNumber() const;
  static CalendarDate fromDayNumber(std::int64_t days);
  CalendarDate plusDays(std::int64_t days) const { return fromDayNumber(dayNumber() + days); }
  // The first of the month `months` months away.
  CalendarDate firstOfMonthPlus(int months) const;
  // 0 = Sunday .. 6 = Saturday.
  int weekday() const;

  static bool isLeapYear(int year);
  static int daysInMonth(int year, int month);
  // The local calendar date of the instant `t` (the process's time zone, TZ).
  static CalendarDate localDateOf(std::time_t t);
};

}  // namespace kelmora
