#include "app/model/CalendarDate.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

using kelmora::CalendarDate;

// Day numbers and weekdays against the C library's own reckoning of UTC midnights, for
// every day from 1899 to 2101 (the century years, leap and not, included).
TEST(CalendarDate, DayNumbersAndWeekdaysAgreeWithTheCLibraryOverTwoCenturies) {
  for (int year = 1899; year <= 2101; ++year)
    for (int month = 1; month <= 12; ++month)
      for (int day = 1; day <= CalendarDate::daysInMonth(year, month); ++day) {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        const std::time_t t = timegm(&tm);
        std::tm back{};
        gmtime_r(&t, &back);
        const CalendarDate d{year, month, day};
        ASSERT_EQ(d.dayNumber(), static_cast<std::int64_t>(t / 86400)) << d.iso();
        ASSERT_EQ(d.weekday(), back.tm_wday) << d.iso();
        ASSERT_EQ(CalendarDate::fromDayNumber(d.dayNumber()), d) << d.iso();
        // The C library agrees on the length of the month: the day after the last is the 1st.
        if (day == CalendarDate::daysInMonth(year, month)) {
          ASSERT_EQ(d.plusDays(1).day, 1) << d.iso();
        }
      }
}

TEST(CalendarDate, LeapFebruariesAndMonthSteps) {
  struct Case {
    int year;
    int days;
  };
  for (const Case c : {Case{2024, 29}, Case{2023, 28}, Case{1900, 28}, Case{2000, 29},
                       Case{2100, 28}, Case{2028, 29}})
    EXPECT_EQ(CalendarDate::daysInMonth(c.year, 2), c.days) << c.year;
  EXPECT_EQ((CalendarDate{2024, 2, 28}.plusDays(1)), (CalendarDate{2024, 2, 29}));
  EXPECT_EQ((CalendarDate{2023, 2, 28}.plusDays(1)), (CalendarDate{2023, 3, 1}));
  EXPECT_EQ((CalendarDate{2027, 1, 15}.firstOfMonthPlus(-1)), (CalendarDate{2026, 12, 1}));
  EXPECT_EQ((CalendarDate{2026, 12, 31}.firstOfMonthPlus(1)), (CalendarDate{2027, 1, 1}));
  EXPECT_EQ((CalendarDate{2027, 3, 31}.firstOfMonthPlus(-26)), (CalendarDate{2025, 1, 1}));
}

TEST(CalendarDate, OnlyWholeCalendarDatesAreRead) {
  EXPECT_EQ(CalendarDate::parse("2024-02-29"), (CalendarDate{2024, 2, 29}));
  EXPECT_EQ(CalendarDate::parse("0001-01-01"), (CalendarDate{1, 1, 1}));
  for (const char* bad : {"2023-02-29", "2027-13-01", "2027-00-10", "2027-01-00", "2027-04-31",
                          "2027-1-01", "27-01-01", "2027/01/01", "2027-01-01T00:00", "",
                          "2027-01-0a", " 2027-01-01", "-027-01-01"})
    EXPECT_FALSE(CalendarDate::parse(bad).has_value()) << bad;
  EXPECT_EQ((CalendarDate{987, 3, 4}.iso()), "0987-03-04");
}

// The local date of one instant depends on the zone it is read in; the date is taken once,
// where the user is.
TEST(CalendarDate, TheLocalDateOfAnInstantIsTheZonesOwn) {
  const char* saved = std::getenv("TZ");
  const std::string restore = saved ? saved : "";
  // 2027-01-03 10:30 UTC.
  const std::time_t t = 1798972200;
  setenv("TZ", "UTC0", 1);
  tzset();
  EXPECT_EQ(CalendarDate::localDateOf(t), (CalendarDate{2027, 1, 3}));
  setenv("TZ", "EAST-14", 1);
  tzset();
  EXPECT_EQ(CalendarDate::localDateOf(t), (CalendarDate{2027, 1, 4}));
  setenv("TZ", "WEST11", 1);
  tzset();
  EXPECT_EQ(CalendarDate::localDateOf(t), (CalendarDate{2027, 1, 2}));
  if (saved)
    setenv("TZ", restore.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}
