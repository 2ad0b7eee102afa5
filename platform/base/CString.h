// CString: the MFC string class over a std::string of UTF-8 bytes (this platform's ANSI code page).
// Indices and lengths are in bytes, as MFC's are in the multi-byte build.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/base/WinTypes.h"

class CString {
 public:
  CString() = default;
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString(const char* s) : s_(s ? s : "") {}  // NOLINT: implicit as in MFC
  CString(const unsigned char* s) : CString(reinterpret_cast<const char*>(s)) {}
  CString(const char* s, int n) : s_(s ? std::string(s, n < 0 ? 0 : static_cast<size_t>(n)) : std::string()) {}
  CString(char c, int repeat = 1) : s_(repeat > 0 ? static_cast<size_t>(repeat) : 0, c) {}
  CString(const std::string& s) : s_(s) {}        // NOLINT
  CString(std::string&& s) : s_(std::move(s)) {}  // NOLINT
  CString(std::string_view s) : s_(s) {}          // NOLINT
  CString(const wchar_t* w);                      // NOLINT: converts UTF-32/UTF-16 wide text to UTF-8

  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(const char* s) {
    s_ = s ? s : "";
    return *this;
  }
  CString& operator=(char c) {
    s_.assign(1, c);
    return *this;
  }
  CString& operator=(const std::string& s) {
    s_ = s;
    return *this;
  }
  CString& operator=(const wchar_t* w) {
    *this = CString(w);
    return *this;
  }

  // Access
  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  char GetAt(int i) const { return (i >= 0 && i < GetLength()) ? s_[static_cast<size_t>(i)] : '\0'; }
  void SetAt(int i, char c) {
    if (i >= 0 && i < GetLength()) s_[static_cast<size_t>(i)] = c;
  }
  char operator[](int i) const { return GetAt(i); }
  operator const char*() const { return s_.c_str(); }  // NOLINT: LPCTSTR conversion as in MFC
  const char* GetString() const { return s_.c_str(); }
  const std::string& str() const { return s_; }
  std::string& str() { return s_; }

  // Concatenation
  CString& operator+=(const CString& o) {
    s_ += o.s_;
    return *this;
  }
  CString& operator+=(const char* o) {
    if (o) s_ += o;
    return *this;
  }
  CString& operator+=(char c) {
    s_ += c;
    return *this;
  }
  CString& Append(const char* o) { return *this += o; }
  CString& Append(const char* o, int n) {
    if (o && n > 0) s_.append(o, static_cast<size_t>(n));
    return *this;
  }
  CString& AppendChar(char c) {
    s_ += c;
    return *this;
  }
  friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
  friend CString operator+(const CString& a, const char* b) {
    CString r(a);
    r += b;
    return r;
  }
  friend CString operator+(const char* a, const CString& b) {
    CString r(a);
    r += b;
    return r;
  }
  friend CString operator+(const CString& a, char b) {
    CString r(a);
    r += b;
    return r;
  }
  friend CString operator+(char a, const CString& b) {
    CString r(a);
    r += b;
    return r;
  }

  // Comparison
  int Compare(const char* o) const;
  int CompareNoCase(const char* o) const;
  int Collate(const char* o) const { return Compare(o); }
  int CollateNoCase(const char* o) const { return CompareNoCase(o); }
  friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
  friend bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
  friend bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
  friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
  friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
  friend bool operator!=(const char* a, const CString& b) { return !(b == a); }
  friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }
  friend bool operator>(const CString& a, const CString& b) { return a.s_ > b.s_; }
  friend bool operator<=(const CString& a, const CString& b) { return a.s_ <= b.s_; }
  friend bool operator>=(const CString& a, const CString& b) { return a.s_ >= b.s_; }

  // Extraction (out-of-range arguments are clamped as MFC does)
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Left(int count) const;
  CString Right(int count) const;
  CString SpanIncluding(const char* set) const;
  CString SpanExcluding(const char* set) const;
  CString Tokenize(const char* delims, int& start) const;

  // Searching: -1 when not found
  int Find(char c, int start = 0) const;
  int Find(const char* sub, int start = 0) const;
  int ReverseFind(char c) const;
  int FindOneOf(const char* set) const;

  // Editing; each returns what MFC returns
  int Replace(char from, char to);
  int Replace(const char* from, const char* to);
  int Remove(char c);
  int Insert(int index, char c);
  int Insert(int index, const char* s);
  int Delete(int index, int count = 1);
  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();
  CString& Trim();
  CString& Trim(char c);
  CString& Trim(const char* set);
  CString& TrimLeft();
  CString& TrimLeft(char c);
  CString& TrimLeft(const char* set);
  CString& TrimRight();
  CString& TrimRight(char c);
  CString& TrimRight(const char* set);

  // Formatting (printf rules)
  void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void AppendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* fmt, va_list args);
  void AppendFormatV(const char* fmt, va_list args);

  // Direct buffer access. GetBuffer(n) gives room for at least n bytes plus a terminator; after
  // writing, ReleaseBuffer(len) sets the length (-1: up to the first zero byte).
  char* GetBuffer(int minLength = 0);
  char* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);
  void ReleaseBufferSetLength(int newLength) { ReleaseBuffer(newLength); }
  void Truncate(int newLength) {
    if (newLength >= 0 && newLength < GetLength()) s_.resize(static_cast<size_t>(newLength));
  }
  void Preallocate(int length) {
    if (length > 0) s_.reserve(static_cast<size_t>(length));
  }
  void FreeExtra() { s_.shrink_to_fit(); }

  // Wide conversions for the GDI+ and file borders (wchar_t is UTF-32 here).
  std::wstring ToWide() const;

  // Loads a string from the current resource module. The resource layer installs the loader;
  // without one, nothing is loaded and FALSE is returned.
  BOOL LoadString(UINT id);
  typedef bool (*StringLoader)(UINT id, std::string* out);
  static void SetStringLoader(StringLoader loader);

 private:
  std::string s_;
};

typedef CString CStringA;

// std::hash support so CString works as a key of unordered containers.
template <>
struct std::hash<CString> {
  size_t operator()(const CString& s) const noexcept { return std::hash<std::string>()(s.str()); }
};
