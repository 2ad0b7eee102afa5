// CDateTimeManager: the one text form of durations ("h:m:s.mmm"), the parser of colon-separated
// time texts, the text of a file time and a few calendar helpers. All members are static.
#pragma once

#include "platform/base/base.h"

class CDateTimeManager {
 public:
  virtual ~CDateTimeManager() = default;

  // "%d:%d:" of whole hours and minutes, then "%.3f" of the remaining seconds (rounded to float
  // first). Hours are not limited to 23; a negative duration carries its sign into every part.
  // A value that is not finite counts as 0.
  static CString FormatSeconds(double seconds);

  // Seconds of a text of one field (a plain number) or of hours, minutes and seconds joined by
  // ':' (fields after the third are ignored, empty fields add nothing). Two fields are read as
  // minutes and seconds; the empty text gives 0. Numbers are read as atof reads them.
  static double ParseTimeText(const CString& text);
  // The same in whole milliseconds (cut toward zero); 0 when the seconds are not a finite number
  // or lie beyond any length a time can have (9e15 ms, so sums of such times stay inside 64 bits).
  static int64_t ParseTimeTextMs(const CString& text);

  // "%d-%d-%d %d:%d:%d" of the file time in local time, into *out.
  static void FormatFileTime(const FILETIME* fileTime, CString* out);

  // 00:00:00 local time of "year-month-day"; CTime() when a field is missing.
  static CTime ParseDateText(const CString& text);

  // One character naming the day of the week: 日 for Sunday, 一 to 六 for Monday to Saturday.
  static CString GetWeekdayName(const CTime& time);

  // Days past Friday: 2 for a Sunday, otherwise the day of the week (1 = Sunday) minus 6.
  static int GetWeekendOffset(const CTime& time);

  // GetWeekendOffset of that day of the current month and year (at 01:01:01).
  static int GetWeekendOffsetOfDay(int day);

  // The same time moved back to Friday when it falls on a weekend.
  static CTime GetLastWorkday(const CTime& time);

  // Steps *day (day of the month) and *compactDate (yyMMdd, year minus 2000) back one day and
  // then back over a weekend; returns the compact date as text ("090315", "120315").
  static CString GetPreviousWorkdayText(int* day, int* compactDate);
};
