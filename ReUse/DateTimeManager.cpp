/*
 * Turns durations, file times and dates into text and back, and finds weekends. Time and date
 * texts pass through one splitter that keeps empty fields, so a field's position decides its unit.
 * The weekend helpers share the day numbering in which 1 is Sunday and 7 is Saturday. No state is
 * kept between calls, but GetWeekendOffsetOfDay and GetPreviousWorkdayText read the current date.
 */
#include "ReUse/DateTimeManager.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Pieces of text between the separator characters, keeping empty pieces; nothing for the
// empty text.
std::vector<CString> CutAt(const CString& text, char separator) {
  std::vector<CString> pieces;
  if (text.IsEmpty()) return pieces;
  int start = 0;
  for (;;) {
    int pos = text.Find(separator, start);
    if (pos < 0) {
      pieces.push_back(text.Mid(start));
      return pieces;
    }
    pieces.push_back(text.Mid(start, pos - start));
    start = pos + 1;
  }
}

// Truncation toward zero, held inside the int range.
int TruncToInt(double v) {
  // Converting a double outside the int range is undefined in C++, so the limits are tested before
  // the cast. NaN would pass both tests, so callers must rule it out first.
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

CString CDateTimeManager::FormatSeconds(double s) {
  if (!std::isfinite(s)) s = 0;
  // Taking the remainder off first leaves a whole multiple of 3600. 3725.5 gives 1 hour, r =
  // 125.5, 2 minutes and 5.5 seconds, printed as "1:2:5.500".
  const int hours = TruncToInt((s - std::fmod(s, 3600.0)) / 3600.0);
  const double r = s - static_cast<double>(hours) * 3600.0;
  const int minutes = TruncToInt((r - std::fmod(r, 60.0)) / 60.0);
  const float seconds = static_cast<float>(r - static_cast<double>(minutes) * 60.0);
  CString text;
  text.Format("%d:%d:", hours, minutes);
  text.AppendFormat("%.3f", static_cast<double>(seconds));
  return text;
}

double CDateTimeManager::ParseTimeText(const CString& text) {
  std::vector<CString> fields = CutAt(text, ':');
  switch (fields.size()) {
    case 0: return 0;
    // The number of fields sets the unit of the first one: "90" is 90 seconds, "2:30" is 150,
    // "1:2:3.5" is 3723.5.
    case 1: return atof(fields[0]);
    case 2: return atof(fields[0]) * 60 + atof(fields[1]);
    default: return atof(fields[0]) * 3600 + atof(fields[1]) * 60 + atof(fields[2]);
  }
}

int64_t CDateTimeManager::ParseTimeTextMs(const CString& text) {
  const double ms = ParseTimeText(text) * 1000.0;
  constexpr double kLimit = 9.0e15;
  // atof can yield infinity or NaN from a text, and casting those to an integer is undefined,
  // hence the test before the cast.
  return std::isfinite(ms) && std::fabs(ms) <= kLimit ? static_cast<int64_t>(ms) : 0;
}

void CDateTimeManager::FormatFileTime(const FILETIME* fileTime, CString* out) {
  if (!fileTime || !out) return;
  CTime local(*fileTime);
  out->Format("%d-%d-%d %d:%d:%d", local.GetYear(), local.GetMonth(), local.GetDay(), local.GetHour(),
              local.GetMinute(), local.GetSecond());
}

CTime CDateTimeManager::ParseDateText(const CString& text) {
  std::vector<CString> fields = CutAt(text, '-');
  if (fields.size() < 3) return CTime();
  return CTime(atoi(fields[0]), atoi(fields[1]), atoi(fields[2]), 0, 0, 0);
}

CString CDateTimeManager::GetWeekdayName(const CTime& time) {
  static const char* const kNames[7] = {"日", "一", "二", "三", "四", "五", "六"};
  int dow = time.GetDayOfWeek();
  // Keeps the table index within 0 to 6; a day number outside 1 to 7 gives the empty text.
  if (dow < 1 || dow > 7) return CString();
  return CString(kNames[dow - 1]);
}

int CDateTimeManager::GetWeekendOffset(const CTime& time) {
  int dow = time.GetDayOfWeek();
  // Saturday (7) gives 1, Friday 0 and Monday -4, so a result above 0 marks a weekend and is the
  // number of days back to Friday.
  return dow == 1 ? 2 : dow - 6;
}

int CDateTimeManager::GetWeekendOffsetOfDay(int day) {
  CTime now = CTime::GetCurrentTime();
  return GetWeekendOffset(CTime(now.GetYear(), now.GetMonth(), day, 1, 1, 1));
}

CTime CDateTimeManager::GetLastWorkday(const CTime& time) {
  switch (time.GetDayOfWeek()) {
    case 1: return time - CTimeSpan(2, 0, 0, 0);
    case 7: return time - CTimeSpan(1, 0, 0, 0);
    default: return time;
  }
}

CString CDateTimeManager::GetPreviousWorkdayText(int* day, int* compactDate) {
  if (!day || !compactDate) return CString();
  --*day;
  --*compactDate;
  if (*day < 1) {
    // Day 30 of the month before the compact date's month; January steps back to December
    // of the year before.
    int year = CTime::GetCurrentTime().GetYear() - 2000;
    // The decrement leaves the month digits intact: 90401 became 90400, / 100 is 904, % 100 is 4,
    // and the month before is 3.
    int month = (*compactDate / 100) % 100 - 1;
    if (month < 1) {
      month = 12;
      --year;
    }
    *day = 30;
    *compactDate = year * 10000 + month * 100 + 30;
  }
  int offset = GetWeekendOffsetOfDay(*day);
  if (offset > 0) {
    *day -= offset;
    *compactDate -= offset;
  }
  CString text;
  text.Format("0%d", *compactDate);
  // A five-digit date such as 90315 needs the added zero ("090315"); a six-digit one becomes
  // "0120315" and loses it again.
  if (text.GetLength() > 6) text.TrimLeft('0');
  return text;
}
