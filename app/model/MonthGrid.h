#pragma once

#include <optional>
#include <string>

#include "app/model/CalendarDate.h"

namespace kelmora {

// The weeks of one month as a calendar shows them: rows of seven days starting on the
// locale's first weekday, the days before the 1st and after the last left blank.
struct MonthGrid {
  CalendarDate first;    // the month's 1st
  int firstWeekday = 0;  // the weekday of the first column, 0 = Sunday .. 6 = Saturday
  int leading = 0;       // blank cells before the 1st
  int days = 0;          // days in the month
  int rows = 0;          // weeks shown: 4 to 6

  // The grid of the month that holds `date`.
  static MonthGrid of(const CalendarDate& date, int firstWeekday);
  // The day in a cell, or nothing for a blank one.
  std::optional<CalendarDate> at(int row, int column) const;
  // The weekday of a column.
  int weekdayOfColumn(int column) const { return (firstWeekday + column) % 7; }
  // The cell of a day of this month, as row * 7 + column.
  int cellOf(const CalendarDate& day) const { return leading + day.day - 1; }
};

// The first day of the week where the locale `name` is used ("en_GB.UTF-8"; empty: the
// environment's LC_TIME): 0 = Sunday .. 6 = Saturday. A locale not installed counts as C's
// (Sunday).
int localeFirstWeekday(const std::string& name);

}  // namespace kelmora
