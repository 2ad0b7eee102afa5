/*
 * Implements the longer string operations on the std::string member: UTF-8 conversion, slicing,
 * searching, editing, trimming, printf-style formatting and raw buffer access. Positions count
 * bytes, so slicing or reversing can split a multi-byte character. Negative int arguments are
 * dealt with before the cast to size_t, where they would turn into huge values. Text written
 * through GetBuffer needs a ReleaseBuffer call before the length is right again. The string loader
 * is the one piece of state that all strings share.
 */
#include "platform/base/CString.h"

#include <strings.h>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Null until SetStringLoader runs; atomic so that one thread may install a loader while another
// loads a string.
std::atomic<CString::StringLoader> g_stringLoader{nullptr};

// A fixed ASCII set, so the result depends on no locale and bytes of multi-byte UTF-8 characters
// never match.
bool IsTrimSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The lead byte carries the top bits and each following byte six more: 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x110000) {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += "\xEF\xBF\xBD";  // replacement character
  }
}

}  // namespace

CString::CString(const wchar_t* w) {
  if (!w) return;
  for (; *w; ++w) AppendUtf8(s_, static_cast<uint32_t>(*w));
}

// A byte that starts no complete sequence yields one U+FFFD and decoding resumes at the very next
// byte, so valid text after the damage survives: 41 C3 42 gives "A", U+FFFD, "B".
std::wstring CString::ToWide() const {
  std::wstring out;
  const auto* p = reinterpret_cast<const unsigned char*>(s_.data());
  size_t n = s_.size(), i = 0;
  while (i < n) {
    unsigned char c = p[i];
    uint32_t cp;
    size_t extra;
    if (c < 0x80) {
      cp = c;
      extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      out += L'\xFFFD';
      ++i;
      continue;
    }
    bool ok = true;
    for (size_t k = 1; k <= extra; ++k) {
      // The bounds test comes first, so a character cut off at the end of the string is not read
      // past.
      if (i + k >= n || (p[i + k] & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if (!ok) {
      out += L'\xFFFD';
      ++i;
      continue;
    }
    out += static_cast<wchar_t>(cp);
    i += extra + 1;
  }
  return out;
}

// A null argument compares as an empty string. The comparison stops at the first zero byte, unlike
// operator== on two CStrings.
int CString::Compare(const char* o) const { return std::strcmp(s_.c_str(), o ? o : ""); }

int CString::CompareNoCase(const char* o) const { return strcasecmp(s_.c_str(), o ? o : ""); }

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  if (first < 0) first = 0;
  if (count < 0) count = 0;
  int len = GetLength();
  if (first >= len) return CString();
  // Compared with len - first because first + count could overflow. On "abcdef", Mid(4, 10) is cut
  // to 2 bytes and gives "ef".
  if (count > len - first) count = len - first;
  return CString(s_.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Left(int count) const {
  if (count <= 0) return CString();
  return CString(s_.substr(0, static_cast<size_t>(std::min(count, GetLength()))));
}

CString CString::Right(int count) const {
  if (count <= 0) return CString();
  int len = GetLength();
  if (count >= len) return *this;
  return CString(s_.substr(static_cast<size_t>(len - count)));
}

CString CString::SpanIncluding(const char* set) const {
  size_t n = std::strspn(s_.c_str(), set ? set : "");
  return CString(s_.substr(0, n));
}

CString CString::SpanExcluding(const char* set) const {
  size_t n = std::strcspn(s_.c_str(), set ? set : "");
  return CString(s_.substr(0, n));
}

// The caller starts at 0 and passes the same variable back until it becomes -1. Runs of delimiters
// are skipped, so no empty token comes out in between: ",a,,b" split at "," gives "a" with start
// 3, "b" with start 5, then an empty string with start -1.
CString CString::Tokenize(const char* delims, int& start) const {
  if (start < 0) return CString();
  const char* d = delims ? delims : "";
  size_t pos = static_cast<size_t>(start);
  if (pos > s_.size()) {
    start = -1;
    return CString();
  }
  pos = s_.find_first_not_of(d, pos);
  if (pos == std::string::npos) {
    start = -1;
    return CString();
  }
  size_t end = s_.find_first_of(d, pos);
  if (end == std::string::npos) end = s_.size();
  // Steps over the one delimiter that ended the token; at the end of the text it stays at the
  // size, and the next call finishes the walk.
  start = static_cast<int>(end + (end < s_.size() ? 1 : 0));
  return CString(s_.substr(pos, end - pos));
}

int CString::Find(char c, int start) const {
  if (start < 0) start = 0;
  if (start >= GetLength()) return -1;
  size_t p = s_.find(c, static_cast<size_t>(start));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const char* sub, int start) const {
  if (!sub) return -1;
  if (start < 0) start = 0;
  // Unlike the single-character search, a start equal to the length is allowed, as an empty
  // substring matches there: Find("", 3) on "abc" gives 3.
  if (start > GetLength()) return -1;
  size_t p = s_.find(sub, static_cast<size_t>(start));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char c) const {
  size_t p = s_.rfind(c);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const char* set) const {
  if (!set || !*set) return -1;
  size_t p = s_.find_first_of(set);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Replace(char from, char to) {
  int n = 0;
  // Nothing would change, but the matches are still counted for the return value.
  if (from == to) return static_cast<int>(std::count(s_.begin(), s_.end(), from));
  for (char& c : s_) {
    if (c == from) {
      c = to;
      ++n;
    }
  }
  return n;
}

// Only the original text is searched, so a replacement that contains the search text is not
// replaced again: "a" to "aa" turns "aba" into "aabaa" and returns 2. Both arguments may point
// into this string, since it stays unaltered until the swap.
int CString::Replace(const char* from, const char* to) {
  if (!from || !*from) return 0;
  const char* repl = to ? to : "";
  size_t fl = std::strlen(from), tl = std::strlen(repl);
  int n = 0;
  std::string out;
  size_t pos = 0;
  while (true) {
    size_t p = s_.find(from, pos);
    if (p == std::string::npos) break;
    out.append(s_, pos, p - pos);
    out.append(repl, tl);
    pos = p + fl;
    ++n;
  }
  if (n) {
    out.append(s_, pos, std::string::npos);
    s_.swap(out);
  }
  return n;
}

int CString::Remove(char c) {
  size_t before = s_.size();
  s_.erase(std::remove(s_.begin(), s_.end(), c), s_.end());
  return static_cast<int>(before - s_.size());
}

int CString::Insert(int index, char c) {
  if (index < 0) index = 0;
  if (index > GetLength()) index = GetLength();
  s_.insert(static_cast<size_t>(index), 1, c);
  return GetLength();
}

int CString::Insert(int index, const char* s) {
  if (index < 0) index = 0;
  if (index > GetLength()) index = GetLength();
  if (s) s_.insert(static_cast<size_t>(index), s);
  return GetLength();
}

int CString::Delete(int index, int count) {
  if (index < 0) index = 0;
  // erase itself limits the count to what is left: Delete(2, 100) on "abcd" leaves "ab".
  if (count > 0 && index < GetLength()) s_.erase(static_cast<size_t>(index), static_cast<size_t>(count));
  return GetLength();
}

CString& CString::MakeUpper() {
  // toupper is undefined for negative values, which bytes from 0x80 up would be as signed chars.
  for (char& c : s_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return *this;
}

CString& CString::MakeLower() {
  for (char& c : s_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return *this;
}

CString& CString::MakeReverse() {
  std::reverse(s_.begin(), s_.end());
  return *this;
}

// The right end goes first so that the erase at the front has fewer bytes to move.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char c) { return TrimRight(c).TrimLeft(c); }
CString& CString::Trim(const char* set) { return TrimRight(set).TrimLeft(set); }

CString& CString::TrimLeft() {
  size_t i = 0;
  while (i < s_.size() && IsTrimSpace(s_[i])) ++i;
  s_.erase(0, i);
  return *this;
}

CString& CString::TrimLeft(char c) {
  size_t i = 0;
  while (i < s_.size() && s_[i] == c) ++i;
  s_.erase(0, i);
  return *this;
}

CString& CString::TrimLeft(const char* set) {
  if (!set) return *this;
  size_t i = s_.find_first_not_of(set);
  // No byte outside the set means the whole string is trimmed away; an empty set finds index 0 and
  // removes nothing.
  s_.erase(0, i == std::string::npos ? s_.size() : i);
  return *this;
}

CString& CString::TrimRight() {
  while (!s_.empty() && IsTrimSpace(s_.back())) s_.pop_back();
  return *this;
}

CString& CString::TrimRight(char c) {
  while (!s_.empty() && s_.back() == c) s_.pop_back();
  return *this;
}

CString& CString::TrimRight(const char* set) {
  if (!set) return *this;
  size_t i = s_.find_last_not_of(set);
  // For "abc--" and the set "-", i is 2 and the cut starts at 3.
  s_.erase(i == std::string::npos ? 0 : i + 1);
  return *this;
}

void CString::FormatV(const char* fmt, va_list args) {
  s_.clear();
  AppendFormatV(fmt, args);
}

// Formats into a local buffer, and into an exactly sized one if that was too small. The string is
// appended to last, so AppendFormat can take its own text as an argument. A formatting error
// appends nothing.
void CString::AppendFormatV(const char* fmt, va_list args) {
  if (!fmt) return;
  char small[512];
  va_list copy;
  // The first pass uses up its argument list, and the second pass needs an unread one.
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0) return;
  // n leaves out the terminator, so 511 bytes still fit and 512 take the second pass.
  if (static_cast<size_t>(n) < sizeof small) {
    s_.append(small, static_cast<size_t>(n));
    return;
  }
  std::vector<char> big(static_cast<size_t>(n) + 1);
  std::vsnprintf(big.data(), big.size(), fmt, args);
  s_.append(big.data(), static_cast<size_t>(n));
}

void CString::Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  FormatV(fmt, args);
  va_end(args);
}

void CString::AppendFormat(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  AppendFormatV(fmt, args);
  va_end(args);
}

// Only ever grows the string, and the padding counts as length: after GetBuffer(260) on "abc",
// GetLength returns 260. If "hello" is then written with its terminator, ReleaseBuffer() brings
// the length to 5.
char* CString::GetBuffer(int minLength) {
  size_t want = minLength > 0 ? static_cast<size_t>(minLength) : 0;
  if (s_.size() < want) s_.resize(want, '\0');
  return s_.data();
}

char* CString::GetBufferSetLength(int length) {
  s_.resize(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  return s_.data();
}

void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    s_.resize(std::strlen(s_.c_str()));
  } else if (static_cast<size_t>(newLength) <= s_.size()) {
    s_.resize(static_cast<size_t>(newLength));
  }
}

BOOL CString::LoadString(UINT id) {
  // Read once, so the pointer tested is the pointer called even if another thread swaps the
  // loader.
  StringLoader loader = g_stringLoader.load();
  std::string text;
  if (!loader || !loader(id, &text)) return FALSE;
  // Reached only on success; a failed load keeps the old text.
  s_ = std::move(text);
  return TRUE;
}

void CString::SetStringLoader(StringLoader loader) { g_stringLoader.store(loader); }
