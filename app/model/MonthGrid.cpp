/*
 * Lays a month out as rows of seven cells and finds the day in a cell. MonthGrid::of fixes the
 * leading blanks and row count that at relies on, and localeFirstWeekday reads from glibc a
 * weekday fit for its firstWeekday.
 */
#include "app/model/MonthGrid.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdint>

namespace kelmora {

MonthGrid MonthGrid::of(const CalendarDate& date, int firstWeekday) {
  MonthGrid g;
  g.first = {date.year, date.month, 1};
  g.firstWeekday = ((firstWeekday % 7) + 7) % 7;
  // With Monday first (1) and a 1st on Sunday (0), (0 - 1 + 7) % 7 leaves 6 blanks; 30 days then
  // need (6 + 30 + 6) / 7 = 6 rows.
  g.leading = (g.first.weekday() - g.firstWeekday + 7) % 7;
  g.days = CalendarDate::daysInMonth(date.year, date.month);
  g.rows = (g.leading + g.days + 6) / 7;
  return g;
}

std::optional<CalendarDate> MonthGrid::at(int row, int column) const {
  const int day = row * 7 + column - leading + 1;
  if (row < 0 || column < 0 || column > 6 || day < 1 || day > days) return std::nullopt;
  return CalendarDate{first.year, first.month, day};
}

int localeFirstWeekday(const std::string& name) {
  locale_t loc = newlocale(LC_TIME_MASK, name.c_str(), static_cast<locale_t>(nullptr));
  if (!loc) return 0;
  // glibc: the weekday that starts a week is first_weekday (1 = the day named by
  // week-1stday) counted from week-1stday, a date of a Sunday (19971130) or a Monday.
  const int first = static_cast<unsigned char>(*nl_langinfo_l(_NL_TIME_FIRST_WEEKDAY, loc));
  // glibc returns this item as the number itself in place of a pointer, so it is cast and must not
  // be dereferenced.
  const auto weekStart = static_cast<std::uint32_t>(
      reinterpret_cast<std::uintptr_t>(nl_langinfo_l(_NL_TIME_WEEK_1STDAY, loc)));
  freelocale(loc);
  const int y = static_cast<int>(weekStart / 10000), m = static_cast<int>(weekStart / 100 % 100),
            d = static_cast<int>(weekStart % 100);
  const std::optional<CalendarDate> start = CalendarDate::parse(CalendarDate{y, m, d}.iso());
  const int base = start ? start->weekday() : 0;
  // A week-1stday on a Monday (1) with first 7 gives (1 + 6) % 7 = 0, Sunday.
  return (base + (first >= 1 && first <= 7 ? first - 1 : 0)) % 7;
}

}  // namespace kelmora
