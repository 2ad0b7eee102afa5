/*
 * Converts between Unix seconds, broken-down tm fields, SYSTEMTIME and FILETIME, and reads the
 * system clocks. Local and UTC variants differ in whether localtime_r or gmtime_r fills the tm,
 * after which TmToSystemTime or FormatTm does the rest. FILETIME work is done on one 64-bit count
 * joined from its two halves. The only shared state is the held time, which CTime::GetCurrentTime
 * alone consults.
 */
#include "platform/base/Time.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

constexpr int64_t kFileTimeEpochOffset = 11644473600LL;  // seconds from 1601 to 1970

// Rewrites each "%#" as "%-" and copies the rest, so "%#d.%#m" becomes "%-d.%-m".
std::string TranslateWindowsFormat(const char* fmt) {
  // The Windows runtime's "%#d" drops leading zeros; glibc spells that "%-d".
  std::string out;
  for (const char* p = fmt; *p; ++p) {
    if (p[0] == '%' && p[1] == '#') {
      out += "%-";
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

CString FormatTm(const struct tm& tm, const char* fmt) {
  if (!fmt) return CString();
  std::string f = TranslateWindowsFormat(fmt);
  char buf[512];
  // strftime returns 0 when the text and its terminator do not fit in the buffer, so an overlong
  // result comes back as an empty string.
  size_t n = std::strftime(buf, sizeof buf, f.c_str(), &tm);
  return CString(buf, static_cast<int>(n));
}

// mktime carries out-of-range fields over: month 13 of 2023 becomes tm_mon 12, which is January
// 2024. A negative dst leaves it to mktime to decide whether summer time applies.
time_t MakeLocal(int year, int month, int day, int hour, int minute, int second, int dst) {
  struct tm tm {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = dst < 0 ? -1 : dst;
  return mktime(&tm);
}

// Undoes the offsets of tm: tm_year 124 gives 2024 and tm_mon 0 gives 1. The weekday stays 0 for
// Sunday, unlike CTime::GetDayOfWeek, which starts at 1.
void TmToSystemTime(const struct tm& tm, int ms, SYSTEMTIME* st) {
  st->wYear = static_cast<WORD>(tm.tm_year + 1900);
  st->wMonth = static_cast<WORD>(tm.tm_mon + 1);
  st->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  st->wDay = static_cast<WORD>(tm.tm_mday);
  st->wHour = static_cast<WORD>(tm.tm_hour);
  st->wMinute = static_cast<WORD>(tm.tm_min);
  st->wSecond = static_cast<WORD>(tm.tm_sec);
  st->wMilliseconds = static_cast<WORD>(ms);
}

}  // namespace

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst)
    : t_(MakeLocal(year, month, day, hour, minute, second, dst)) {}

CTime::CTime(const SYSTEMTIME& st, int dst)
    : t_(MakeLocal(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, dst)) {}

// A FILETIME is already UTC, so dst has no effect; the fraction of a second is dropped.
CTime::CTime(const FILETIME& ft, int /*dst*/) : t_(static_cast<time_t>(FileTimeToUnixTime(ft))) {}

namespace {
// The time a test holds GetCurrentTime at; 0 while it follows the system clock.
std::atomic<time_t> g_heldTime{0};
}  // namespace

CTime CTime::GetCurrentTime() {
  // Loaded once, so a release of the hold between the test and the use cannot make the result 0.
  const time_t held = g_heldTime.load();
  return CTime(held != 0 ? held : time(nullptr));
}

void CTime::HoldCurrentTime(time_t t) { g_heldTime.store(t); }

struct tm CTime::Local() const {
  struct tm tm {};
  time_t t = t_;
  localtime_r(&t, &tm);
  return tm;
}

bool CTime::GetAsSystemTime(SYSTEMTIME& st) const {
  // The milliseconds are 0 because CTime keeps whole seconds.
  TmToSystemTime(Local(), 0, &st);
  return true;
}

CString CTime::Format(const char* fmt) const { return FormatTm(Local(), fmt); }

CString CTime::FormatGmt(const char* fmt) const {
  struct tm tm {};
  time_t t = t_;
  gmtime_r(&t, &tm);
  return FormatTm(tm, fmt);
}

void GetLocalTime(LPSYSTEMTIME st) {
  if (!st) return;
  struct timespec ts {};
  // One reading supplies both the seconds and the milliseconds, so they cannot straddle a second
  // boundary.
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm {};
  localtime_r(&ts.tv_sec, &tm);
  TmToSystemTime(tm, static_cast<int>(ts.tv_nsec / 1000000), st);
}

void GetSystemTime(LPSYSTEMTIME st) {
  if (!st) return;
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm {};
  gmtime_r(&ts.tv_sec, &tm);
  TmToSystemTime(tm, static_cast<int>(ts.tv_nsec / 1000000), st);
}

ULONGLONG GetTickCount64() {
  struct timespec ts {};
  // The monotonic clock does not jump when the system time is set. Its starting point is
  // arbitrary, so only differences mean anything.
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<ULONGLONG>(ts.tv_sec) * 1000ULL + static_cast<ULONGLONG>(ts.tv_nsec / 1000000);
}

// Keeps the low 32 bits, which wrap after about 49.7 days. Unsigned subtraction still works across
// the wrap: from 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

DWORD timeGetTime() { return GetTickCount(); }

void Sleep(DWORD ms) {
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* value) {
  if (!value) return FALSE;
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Counts nanoseconds, which must stay in step with the frequency reported below.
  value->QuadPart = static_cast<LONGLONG>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* freq) {
  if (!freq) return FALSE;
  freq->QuadPart = 1000000000LL;
  return TRUE;
}

FILETIME UnixTimeToFileTime(int64_t seconds, int64_t nanoseconds) {
  // Second 0 with 150 ns gives 116444736000000000 + 1, as the part below 100 ns is cut off.
  uint64_t v = static_cast<uint64_t>((seconds + kFileTimeEpochOffset) * 10000000LL + nanoseconds / 100);
  return FILETIME{static_cast<DWORD>(v & 0xFFFFFFFFu), static_cast<DWORD>(v >> 32)};
}

int64_t FileTimeToUnixTime(const FILETIME& ft) {
  uint64_t v = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // Dividing before the offset is taken off rounds down, also before 1970: half a second earlier
  // gives 11644473599, hence -1.
  return static_cast<int64_t>(v / 10000000ULL) - kFileTimeEpochOffset;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft) {
  if (!st || !ft) return FALSE;
  if (st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 || st->wDay > 31 || st->wHour > 23 || st->wMinute > 59 ||
      st->wSecond > 59 || st->wMilliseconds > 999)
    return FALSE;
  struct tm tm {};
  tm.tm_year = st->wYear - 1900;
  tm.tm_mon = st->wMonth - 1;
  tm.tm_mday = st->wDay;
  tm.tm_hour = st->wHour;
  tm.tm_min = st->wMinute;
  tm.tm_sec = st->wSecond;
  // timegm reads the fields as UTC, so the local time zone plays no part; wDayOfWeek is not used.
  time_t t = timegm(&tm);
  *ft = UnixTimeToFileTime(t, static_cast<int64_t>(st->wMilliseconds) * 1000000);
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st) {
  if (!ft || !st) return FALSE;
  uint64_t v = (static_cast<uint64_t>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
  time_t t = static_cast<time_t>(static_cast<int64_t>(v / 10000000ULL) - kFileTimeEpochOffset);
  struct tm tm {};
  if (!gmtime_r(&t, &tm)) return FALSE;
  // A millisecond is 10000 intervals. A count of 116444736012345678 lies 1.2345678 s after 1970
  // and gives second 1 and 234 ms.
  TmToSystemTime(tm, static_cast<int>((v / 10000ULL) % 1000ULL), st);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* ft, FILETIME* local) {
  if (!ft || !local) return FALSE;
  time_t t = static_cast<time_t>(FileTimeToUnixTime(*ft));
  struct tm tm {};
  localtime_r(&t, &tm);
  uint64_t v = (static_cast<uint64_t>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
  // The offset is in seconds east of UTC, so one hour adds 36000000000. A western offset is
  // negative and wraps as unsigned, which makes the addition subtract. Working on the full count
  // keeps the fraction of a second.
  v += static_cast<uint64_t>(static_cast<int64_t>(tm.tm_gmtoff) * 10000000LL);
  *local = FILETIME{static_cast<DWORD>(v & 0xFFFFFFFFu), static_cast<DWORD>(v >> 32)};
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* ft) {
  if (!ft || !local) return FALSE;
  time_t t = static_cast<time_t>(FileTimeToUnixTime(*local));
  struct tm tm {};
  localtime_r(&t, &tm);
  uint64_t v = (static_cast<uint64_t>(local->dwHighDateTime) << 32) | local->dwLowDateTime;
  v -= static_cast<uint64_t>(static_cast<int64_t>(tm.tm_gmtoff) * 10000000LL);
  *ft = FILETIME{static_cast<DWORD>(v & 0xFFFFFFFFu), static_cast<DWORD>(v >> 32)};
  return TRUE;
}
