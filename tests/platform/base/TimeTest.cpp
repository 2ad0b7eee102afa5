/*
 * Checks calendar fields, formatting and time differences of CTime, the conversion between
 * SYSTEMTIME and FILETIME, and the tick counter.
 */
#include <gtest/gtest.h>

#include "platform/base/Time.h"

TEST(Time, CTimeFieldsAndFormat) {
  CTime t(2012, 3, 4, 5, 6, 7);
  EXPECT_EQ(t.GetYear(), 2012);
  EXPECT_EQ(t.GetMonth(), 3);
  EXPECT_EQ(t.GetDay(), 4);
  EXPECT_EQ(t.GetHour(), 5);
  EXPECT_EQ(t.GetMinute(), 6);
  EXPECT_EQ(t.GetSecond(), 7);
  // Days count from 1 for Sunday.
  EXPECT_EQ(t.GetDayOfWeek(), 1);  // a Sunday
  EXPECT_STREQ(t.Format("%Y-%m-%d %H:%M:%S"), "2012-03-04 05:06:07");
  // The '#' flag drops the leading zeros.
  EXPECT_STREQ(t.Format("%#m/%#d"), "3/4");
  // From 05:06:07 on one day to 06:07:09 on the next is one day, one hour, one minute and two
  // seconds. The getters return these parts, not totals.
  CTimeSpan span = CTime(2012, 3, 5, 6, 7, 9) - t;
  EXPECT_EQ(span.GetDays(), 1);
  EXPECT_EQ(span.GetHours(), 1);
  EXPECT_EQ(span.GetMinutes(), 1);
  EXPECT_EQ(span.GetSeconds(), 2);
}

TEST(Time, FileTimeRoundTrip) {
  // The third field is the day of the week, so 29 is the day. A leap day and odd milliseconds
  // expose calendar and rounding mistakes.
  SYSTEMTIME st{2020, 2, 0, 29, 23, 59, 58, 123};
  FILETIME ft{};
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  SYSTEMTIME back{};
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
  EXPECT_EQ(back.wYear, 2020);
  EXPECT_EQ(back.wMonth, 2);
  EXPECT_EQ(back.wDay, 29);
  EXPECT_EQ(back.wSecond, 58);
  EXPECT_EQ(back.wMilliseconds, 123);
  // Month 13 is rejected rather than carried into the next year.
  SYSTEMTIME bad{2020, 13, 0, 1, 0, 0, 0, 0};
  EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
}

TEST(Time, TickCountAdvancesWithSleep) {
  DWORD a = GetTickCount();
  Sleep(20);
  // The unsigned difference stays right when the counter wraps. The margin below 20 allows for
  // coarse ticks.
  EXPECT_GE(GetTickCount() - a, 15u);
}
