// Time: CTime and CTimeSpan, the Win32 clock functions and SYSTEMTIME/FILETIME conversions.
#pragma once

#include <ctime>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CTimeSpan {
 public:
  CTimeSpan() = default;
  explicit CTimeSpan(int64_t seconds) : s_(seconds) {}
  CTimeSpan(LONG days, int hours, int minutes, int seconds)
      : s_(((static_cast<int64_t>(days) * 24 + hours) * 60 + minutes) * 60 + seconds) {}
  int64_t GetDays() const { return s_ / 86400; }
  int64_t GetTotalHours() const { return s_ / 3600; }
  LONG GetHours() const { return static_cast<LONG>(GetTotalHours() - GetDays() * 24); }
  int64_t GetTotalMinutes() const { return s_ / 60; }
  LONG GetMinutes() const { return static_cast<LONG>(GetTotalMinutes() - GetTotalHours() * 60); }
  int64_t GetTotalSeconds() const { return s_; }
  LONG GetSeconds() const { return static_cast<LONG>(s_ - GetTotalMinutes() * 60); }
  auto operator<=>(const CTimeSpan&) const = default;
  CTimeSpan operator+(CTimeSpan o) const { return CTimeSpan(s_ + o.s_); }
  CTimeSpan operator-(CTimeSpan o) const { return CTimeSpan(s_ - o.s_); }

 private:
  int64_t s_ = 0;
};

// A point in time with one-second resolution, shown in local time.
class CTime {
 public:
  CTime() = default;
  explicit CTime(time_t t) : t_(t) {}
  // Local time; out-of-range fields are normalised as mktime does.
  CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);
  explicit CTime(const SYSTEMTIME& st, int dst = -1);
  explicit CTime(const FILETIME& ft, int dst = -1);

  static CTime GetCurrentTime();
  // For tests: GetCurrentTime answers `t` from now on, in every thread, until it is given 0, which
  // lets it follow the system clock again. Nothing else follows it (GetLocalTime, GetTickCount and
  // the timers keep their own clocks).
  static void HoldCurrentTime(time_t t);

  time_t GetTime() const { return t_; }
  int GetYear() const { return Local().tm_year + 1900; }
  int GetMonth() const { return Local().tm_mon + 1; }
  int GetDay() const { return Local().tm_mday; }
  int GetHour() const { return Local().tm_hour; }
  int GetMinute() const { return Local().tm_min; }
  int GetSecond() const { return Local().tm_sec; }
  int GetDayOfWeek() const { return Local().tm_wday + 1; }  // 1 = Sunday
  bool GetAsSystemTime(SYSTEMTIME& st) const;
  // strftime codes; "%#" flags of the Windows runtime are accepted and mean "no leading zero".
  CString Format(const char* fmt) const;
  CString FormatGmt(const char* fmt) const;

  auto operator<=>(const CTime&) const = default;
  CTimeSpan operator-(CTime o) const { return CTimeSpan(static_cast<int64_t>(t_ - o.t_)); }
  CTime operator+(CTimeSpan s) const { return CTime(t_ + static_cast<time_t>(s.GetTotalSeconds())); }
  CTime operator-(CTimeSpan s) const { return CTime(t_ - static_cast<time_t>(s.GetTotalSeconds())); }

 private:
  struct tm Local() const;
  time_t t_ = 0;
};

void GetLocalTime(LPSYSTEMTIME st);
void GetSystemTime(LPSYSTEMTIME st);
DWORD GetTickCount();
ULONGLONG GetTickCount64();
DWORD timeGetTime();
void Sleep(DWORD ms);
BOOL QueryPerformanceCounter(LARGE_INTEGER* value);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* freq);

// FILETIME counts 100 ns intervals since 1601-01-01 UTC.
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft);
BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st);
BOOL FileTimeToLocalFileTime(const FILETIME* ft, FILETIME* local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* ft);
FILETIME UnixTimeToFileTime(int64_t seconds, int64_t nanoseconds = 0);
int64_t FileTimeToUnixTime(const FILETIME& ft);
