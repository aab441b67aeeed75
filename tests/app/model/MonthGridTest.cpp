#include "app/model/MonthGrid.h"

#include <gtest/gtest.h>

#include <string>

using kelmora::CalendarDate;
using kelmora::MonthGrid;

// For a month beginning on each weekday, in weeks starting on Sunday and on Monday: the 1st
// stands in the column of its weekday, every day of the month once in date order, nothing
// else in the grid, and just enough rows.
TEST(MonthGrid, EveryDayOnceInItsWeekdaysColumnForMonthsStartingOnEachWeekday) {
  // The 1sts of 2026, 2027 and 2028 start on every weekday more than once.
  for (const int firstWeekday : {0, 1, 6})
    for (int month = 0; month < 36; ++month) {
      const CalendarDate first = CalendarDate{2026, 1, 1}.firstOfMonthPlus(month);
      const MonthGrid g = MonthGrid::of(first.plusDays(9), firstWeekday);
      SCOPED_TRACE(first.iso() + " weeks from " + std::to_string(firstWeekday));
      ASSERT_EQ(g.first, first);
      int next = 1;
      int lastRowUsed = -1;
      for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 7; ++column) {
          const auto day = g.at(row, column);
          if (!day) {
            EXPECT_TRUE(next == 1 || next > g.days) << row << "," << column;
            continue;
          }
          EXPECT_EQ(day->day, next);
          EXPECT_EQ(day->weekday(), g.weekdayOfColumn(column));
          EXPECT_EQ(g.cellOf(*day), row * 7 + column);
          ++next;
          lastRowUsed = row;
        }
      EXPECT_EQ(next - 1, CalendarDate::daysInMonth(first.year, first.month));
      EXPECT_EQ(g.rows, lastRowUsed + 1);
    }
}

TEST(MonthGrid, ALeapFebruaryHasItsTwentyNinthAndAFlatFebruaryFourRows) {
  const MonthGrid leap = MonthGrid::of({2028, 2, 1}, 1);
  EXPECT_EQ(leap.days, 29);
  EXPECT_EQ(leap.at(4, 1), (CalendarDate{2028, 2, 29}));  // Feb 1st 2028 is a Tuesday
  EXPECT_FALSE(leap.at(4, 2).has_value());
  // February 2026 starts on a Sunday and has 28 days: four full weeks from Sunday.
  const MonthGrid flat = MonthGrid::of({2026, 2, 14}, 0);
  EXPECT_EQ(flat.leading, 0);
  EXPECT_EQ(flat.rows, 4);
  EXPECT_EQ(MonthGrid::of({2026, 2, 14}, 1).rows, 5);
}

TEST(MonthGrid, TheCLocalesWeekStartsOnSunday) {
  EXPECT_EQ(kelmora::localeFirstWeekday("C"), 0);
  EXPECT_EQ(kelmora::localeFirstWeekday("xx_NOWHERE.UTF-8"), 0);
}
