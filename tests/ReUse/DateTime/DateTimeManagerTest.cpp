/*
 * Checks the conversions between seconds and hour:minute:second text, the rendering of file times,
 * the parsing of dates and the arithmetic on weekdays and workdays. The table tests walk rows of
 * input and expected result and add the row's input to a failure message. Two things outside the
 * calls affect results: the process's time zone, which the file time test pins for its own
 * duration, and today's date. Tests of functions that take a bare day number therefore work out
 * their days and expected values from the current month.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "ReUse/DateTimeManager.h"

namespace {

// Sets the local time zone for one test and restores it afterwards.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    const char* old = getenv("TZ");
    had_ = old != nullptr;
    // The text is copied before setenv runs, because the pointer from getenv may no longer be
    // valid once the variable is changed.
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
    // The C library takes up the changed variable for its local time conversions here.
    tzset();
  }
  ~ScopedTimeZone() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      // A variable that was not set before is removed rather than set to an empty text, which
      // would be a different state.
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace

TEST(DateTimeManager, FormatSecondsTable) {
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {
      {0, "0:0:0.000"},
      {5, "0:0:5.000"},
      {3725.25, "1:2:5.250"},
      {59.9996, "0:0:60.000"},  // rounding happens only in the last step
      {86400, "24:0:0.000"},
      {360000.5, "100:0:0.500"},  // hours are not limited to 23
      {-5, "0:0:-5.000"},
      {-3725.25, "-1:-2:-5.250"},
      {0.0004, "0:0:0.000"},
      {std::numeric_limits<double>::quiet_NaN(), "0:0:0.000"},
      {std::numeric_limits<double>::infinity(), "0:0:0.000"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(CDateTimeManager::FormatSeconds(c.seconds), c.text) << c.seconds;
  }
}

TEST(DateTimeManager, FormatSecondsOfHugeValuesStaysFinite) {
  CString text = CDateTimeManager::FormatSeconds(1e300);
  EXPECT_FALSE(text.IsEmpty());
  // A position of at least 1 means that something stands before the first colon, so the hours are
  // not blank.
  EXPECT_GE(text.Find(':'), 1);
}

// Fields count from the right when there are fewer than three: "2:30" is 2 * 60 + 30 = 150, while
// "1:2:3:4" stops after 3600 + 120 + 3 = 3723.
TEST(DateTimeManager, ParseTimeTextTable) {
  struct Case {
    const char* text;
    double seconds;
  } cases[] = {
      {"12.5", 12.5},
      {"1:0:0", 3600},
      {"1::5", 3605},    // an empty field adds nothing
      {"0:0:1,500", 1},  // a comma ends the number
      {"01:02:03.250", 3723.25},
      {"1:2:3:4", 3723},  // fields after the third are ignored
      {"0:1:30", 90},
      {"2:30", 150},  // two fields: minutes and seconds
      {"", 0},
      {"abc", 0},
      {"x:y:z", 0},
      {":", 0},
      {"0:0:-5.000", -5},
      {"100:0:0.5", 360000.5},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(CDateTimeManager::ParseTimeText(c.text), c.seconds) << '"' << c.text << '"';
  }
}

// The fraction of a millisecond is dropped, not rounded: "-0.0405" is -40.5 ms and gives -40. Text
// that is out of range or not finite gives 0, the same as empty text.
TEST(DateTimeManager, ParseTimeTextMsCutsTowardZeroAndRefusesWhatNoTimeIs) {
  struct Case {
    const char* text;
    int64_t ms;
  } cases[] = {
      {"01:02:03.250", 3723250},
      {"-0.0405", -40},
      {"0.0009", 0},
      {"9000000000000", 9000000000000000},  // the largest time there is
      {"9000000000001", 0},                 // beyond it
      {"99999999999999999999:00:00", 0},
      {"1e300", 0},
      {"-1e300", 0},
      {"nan", 0},
      {"inf", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CDateTimeManager::ParseTimeTextMs(c.text), c.ms) << '"' << c.text << '"';
}

TEST(DateTimeManager, FormattedDurationParsesBackToTheMillisecond) {
  const double values[] = {0, 0.001, 0.999, 1.5, 59.999, 60, 61.001, 3599.999, 3600, 3725.25, 86399.999, 359999.123};
  for (double v : values) {
    CString text = CDateTimeManager::FormatSeconds(v);
    // The text has three decimals, so a round trip may be off by half a millisecond at most.
    EXPECT_NEAR(CDateTimeManager::ParseTimeText(text), v, 0.0005) << text.GetString();
  }
  // The uneven step varies the hours, minutes, seconds and milliseconds together, up to about 54
  // hours.
  for (int ms = 0; ms < 200000000; ms += 7777777) {
    const double v = ms / 1000.0;
    EXPECT_NEAR(CDateTimeManager::ParseTimeText(CDateTimeManager::FormatSeconds(v)), v, 0.0005) << v;
  }
}

TEST(DateTimeManager, FormatFileTimeGivesLocalTimeWithoutPadding) {
  // In a POSIX zone text the number is what must be added to local time to reach UTC, hence the
  // minus for a zone in the east: 05:06:07 UTC becomes 13:6:7.
  ScopedTimeZone tz("XYZ-8");                    // eight hours east of UTC, no daylight saving
  FILETIME ft = UnixTimeToFileTime(1330837567);  // 2012-03-04 05:06:07 UTC
  CString text = "unchanged";
  CDateTimeManager::FormatFileTime(&ft, &text);
  EXPECT_STREQ(text, "2012-3-4 13:6:7");

  CDateTimeManager::FormatFileTime(nullptr, &text);  // ignored
  EXPECT_STREQ(text, "2012-3-4 13:6:7");
  CDateTimeManager::FormatFileTime(&ft, nullptr);
}

TEST(DateTimeManager, ParseDateTextGivesMidnight) {
  CTime t = CDateTimeManager::ParseDateText("2012-3-4");
  EXPECT_EQ(t.GetYear(), 2012);
  EXPECT_EQ(t.GetMonth(), 3);
  EXPECT_EQ(t.GetDay(), 4);
  EXPECT_EQ(t.GetHour(), 0);
  EXPECT_EQ(t.GetMinute(), 0);
  EXPECT_EQ(t.GetSecond(), 0);
  // A date without its day is refused as a whole and gives the default CTime, as empty text does.
  EXPECT_EQ(CDateTimeManager::ParseDateText("2012-03"), CTime());
  EXPECT_EQ(CDateTimeManager::ParseDateText(""), CTime());
}

// The weekend offset is the day's distance from Friday of its Monday-to-Sunday week: Sunday the
// 4th is 2 past Friday the 2nd, Monday the 5th is 4 before Friday the 9th. Only a positive offset
// is taken off to reach the last workday, so Monday to Friday stay as they are.
TEST(DateTimeManager, WeekdayHelpersTable) {
  // 2012-03-04 was a Sunday.
  struct Case {
    int day;
    const char* name;
    int weekendOffset;
    int lastWorkday;
  } cases[] = {
      {4, "日", 2, 2},  {5, "一", -4, 5}, {6, "二", -3, 6}, {7, "三", -2, 7},
      {8, "四", -1, 8}, {9, "五", 0, 9},  {10, "六", 1, 9},
  };
  for (const Case& c : cases) {
    CTime t(2012, 3, c.day, 10, 20, 30);
    EXPECT_STREQ(CDateTimeManager::GetWeekdayName(t), c.name) << c.day;
    EXPECT_EQ(CDateTimeManager::GetWeekendOffset(t), c.weekendOffset) << c.day;
    CTime last = CDateTimeManager::GetLastWorkday(t);
    EXPECT_EQ(last.GetDay(), c.lastWorkday) << c.day;
    EXPECT_EQ(last.GetHour(), 10);
    EXPECT_EQ(last.GetMinute(), 20);
  }
}

TEST(DateTimeManager, WeekendOffsetOfDayUsesTheCurrentMonth) {
  CTime now = CTime::GetCurrentTime();
  // Stops at 28 because every month has that many days.
  for (int day = 1; day <= 28; ++day) {
    CTime t(now.GetYear(), now.GetMonth(), day, 12, 0, 0);
    EXPECT_EQ(CDateTimeManager::GetWeekendOffsetOfDay(day), CDateTimeManager::GetWeekendOffset(t)) << day;
  }
}

namespace {

// A day of the current month, 2 to 28, whose day before has the given day of the week.
int DayAfterWeekday(int weekday) {
  CTime now = CTime::GetCurrentTime();
  // Starts at 2 so that the day before still lies in the same month. Any seven days in a row hold
  // each weekday, so a value from 1 to 7 is found by day 8.
  for (int day = 2; day <= 28; ++day) {
    if (CTime(now.GetYear(), now.GetMonth(), day - 1, 12, 0, 0).GetDayOfWeek() == weekday) return day;
  }
  return -1;
}

}  // namespace

// One day is always taken off, then the weekend offset of the day reached: a Saturday costs 1 + 1
// = 2 days, a Sunday 1 + 2 = 3.
TEST(DateTimeManager, PreviousWorkdayStepsBackOverWeekends) {
  const int yy = CTime::GetCurrentTime().GetYear() - 2000;
  const int mm = CTime::GetCurrentTime().GetMonth();
  struct Case {
    int weekdayBefore;  // day of the week of the day before (1 = Sunday)
    int stepsBack;      // days the result lies before the start
  } cases[] = {{2, 1}, {4, 1}, {6, 1}, {7, 2}, {1, 3}};
  for (const Case& c : cases) {
    int day = DayAfterWeekday(c.weekdayBefore);
    ASSERT_GT(day, 0);
    // The date as one number, yymmdd: 5 March 2012 is 120305.
    int compact = yy * 10000 + mm * 100 + day;
    // The call changes both numbers through its pointers, so the starting values are kept for the
    // comparison.
    const int startDay = day;
    const int startCompact = compact;
    CString text = CDateTimeManager::GetPreviousWorkdayText(&day, &compact);
    EXPECT_EQ(day, startDay - c.stepsBack);
    EXPECT_EQ(compact, startCompact - c.stepsBack);
    CString expected;
    expected.Format("%d", compact);
    EXPECT_STREQ(text, expected);
  }
}

TEST(DateTimeManager, PreviousWorkdayTextKeepsTheLeadingZeroOfSixDigitDates) {
  int day = DayAfterWeekday(2);  // the day before is a Monday: no weekend step
  ASSERT_GT(day, 0);
  int compact = 90300 + day;  // a date of 2009
  CString text = CDateTimeManager::GetPreviousWorkdayText(&day, &compact);
  CString expected;
  expected.Format("0%d", 90300 + day);
  EXPECT_STREQ(text, expected);
  EXPECT_EQ(text.GetLength(), 6);
}

TEST(DateTimeManager, PreviousWorkdayWrapsToDayThirtyOfTheMonthBefore) {
  const int yy = CTime::GetCurrentTime().GetYear() - 2000;
  const int offset30 = CDateTimeManager::GetWeekendOffsetOfDay(30);
  // Day 30 is moved back only if it falls on a weekend; from Monday to Friday the offset is zero
  // or negative and nothing is taken off.
  const int back = offset30 > 0 ? offset30 : 0;

  int day = 1;
  int compact = 120301;
  CDateTimeManager::GetPreviousWorkdayText(&day, &compact);
  EXPECT_EQ(day, 30 - back);
  // 230 stands for month 2, day 30. The expected year is the current one, not the 12 in the
  // starting number.
  EXPECT_EQ(compact, yy * 10000 + 230 - back);

  // January steps back to December of the year before, never to a month 0.
  day = 1;
  compact = 120101;
  CDateTimeManager::GetPreviousWorkdayText(&day, &compact);
  EXPECT_EQ(day, 30 - back);
  EXPECT_EQ(compact, (yy - 1) * 10000 + 1230 - back);
}

TEST(DateTimeManager, PreviousWorkdayIgnoresNullPointers) {
  int day = 5;
  EXPECT_TRUE(CDateTimeManager::GetPreviousWorkdayText(&day, nullptr).IsEmpty());
  EXPECT_TRUE(CDateTimeManager::GetPreviousWorkdayText(nullptr, &day).IsEmpty());
  // With one pointer missing, the number behind the other is left untouched.
  EXPECT_EQ(day, 5);
}
