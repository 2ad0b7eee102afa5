#include "platform/base/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/base/Error.h"

static_assert(sizeof(wchar_t) == 4, "WCHAR holds one UTF-32 code point");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "wide text passes iconv as UTF-32LE");

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

bool IsUtf8Page(UINT codePage) {
  return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_THREAD_ACP || codePage == CP_UTF8;
}

bool IsValidCodePoint(uint32_t cp) { return cp < 0x110000 && (cp < 0xD800 || cp > 0xDFFF); }

// The length of the valid UTF-8 character that starts at p[0] (of n bytes), with its code point in
// *cp; 0 when no valid character starts there.
size_t ValidCharAt(const unsigned char* p, size_t n, uint32_t* cp) {
  const unsigned char c = p[0];
  if (c < 0x80) {
    *cp = c;
    return 1;
  }
  size_t length;
  uint32_t value, min;
  if ((c & 0xE0) == 0xC0) {
    length = 2;
    value = c & 0x1F;
    min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    length = 3;
    value = c & 0x0F;
    min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    length = 4;
    value = c & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  if (length > n) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (p[k] & 0x3F);
  }
  if (value < min || !IsValidCodePoint(value)) return 0;
  *cp = value;
  return length;
}

// The bytes that an invalid sequence at p[0] (of n bytes) takes: its lead byte and the
// continuation bytes that follow it, as many as the lead byte asks for.
size_t InvalidRunAt(const unsigned char* p, size_t n) {
  const unsigned char c = p[0];
  const size_t extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
  size_t k = 1;
  while (k <= extra && k < n && (p[k] & 0xC0) == 0x80) ++k;
  return k;
}

// Strict UTF-8: overlong forms, surrogates and values above U+10FFFF are invalid; each invalid
// sequence gives one U+FFFD. Returns false when anything was invalid.
bool DecodeUtf8(std::string_view in, std::wstring* out) {
  bool valid = true;
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const size_t n = in.size();
  uint32_t cp = 0;
  for (size_t i = 0; i < n;) {
    if (const size_t length = ValidCharAt(p + i, n - i, &cp)) {
      out->push_back(static_cast<wchar_t>(cp));
      i += length;
      continue;
    }
    valid = false;
    out->push_back(kReplacement);
    i += InvalidRunAt(p + i, n - i);
  }
  return valid;
}

// Returns false when a code point was invalid (written as U+FFFD).
bool EncodeUtf8(std::wstring_view in, std::string* out) {
  bool valid = true;
  for (wchar_t w : in) {
    uint32_t cp = static_cast<uint32_t>(w);
    if (!IsValidCodePoint(cp)) {
      valid = false;
      cp = kReplacement;
    }
    if (cp < 0x80) {
      out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return valid;
}

void AppendLatin1(unsigned char c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts `in`; each input unit of `unit` bytes that cannot be converted is skipped and
  // `substitute` written in its place. Returns false when a substitution happened.
  bool Convert(std::string_view in, size_t unit, std::string_view substitute, std::string* out) {
    bool exact = true;
    std::vector<char> buffer(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    while (srcLeft > 0) {
      char* dst = buffer.data();
      size_t dstLeft = buffer.size();
      size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      out->append(buffer.data(), buffer.size() - dstLeft);
      if (r != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) {
        buffer.resize(buffer.size() * 2);
        continue;
      }
      exact = false;
      out->append(substitute);
      size_t skip = std::min(unit, srcLeft);
      src += skip;
      srcLeft -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = buffer.data();
    size_t dstLeft = buffer.size();
    iconv(cd_, nullptr, nullptr, &dst, &dstLeft);  // flush any shift state
    out->append(buffer.data(), buffer.size() - dstLeft);
    return exact;
  }

 private:
  iconv_t cd_;
};

bool DecodeGbk(std::string_view in, std::wstring* out, bool* ok) {
  Iconv cd("UTF-32LE", "GBK");
  if (!cd.ok()) return false;
  const wchar_t replacement = kReplacement;
  std::string bytes;
  *ok = cd.Convert(in, 1, std::string_view(reinterpret_cast<const char*>(&replacement), sizeof(wchar_t)), &bytes);
  out->append(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
  return true;
}

bool EncodeGbk(std::wstring_view in, std::string_view defaultChar, std::string* out, bool* ok) {
  Iconv cd("GBK", "UTF-32LE");
  if (!cd.ok()) return false;
  *ok = cd.Convert(std::string_view(reinterpret_cast<const char*>(in.data()), in.size() * sizeof(wchar_t)),
                   sizeof(wchar_t), defaultChar, out);
  return true;
}

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteLength, LPWSTR wide,
                        int wideLength) {
  if (!multiByte || multiByteLength == 0 || multiByteLength < -1 || wideLength < 0 || (wideLength > 0 && !wide)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  std::string_view in(multiByte,
                      multiByteLength == -1 ? std::strlen(multiByte) + 1 : static_cast<size_t>(multiByteLength));
  std::wstring out;
  bool valid;
  if (IsUtf8Page(codePage)) {
    valid = DecodeUtf8(in, &out);
  } else if (codePage == CP_GBK) {
    if (!DecodeGbk(in, &out, &valid)) return Fail(ERROR_INVALID_PARAMETER);
  } else {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (!valid && (flags & MB_ERR_INVALID_CHARS)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
  if (wideLength == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<size_t>(wideLength)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::wmemcpy(wide, out.data(), out.size());
  return static_cast<int>(out.size());
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR multiByte, int multiByteLength,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar) {
  if (!wide || wideLength == 0 || wideLength < -1 || multiByteLength < 0 || (multiByteLength > 0 && !multiByte)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  std::wstring_view in(wide, wideLength == -1 ? std::wcslen(wide) + 1 : static_cast<size_t>(wideLength));
  std::string out;
  bool exact;
  if (IsUtf8Page(codePage)) {
    if (defaultChar || usedDefaultChar) return Fail(ERROR_INVALID_PARAMETER);
    exact = EncodeUtf8(in, &out);
    if (!exact && (flags & WC_ERR_INVALID_CHARS)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
  } else if (codePage == CP_GBK) {
    if (!EncodeGbk(in, defaultChar ? std::string_view(defaultChar) : std::string_view("?"), &out, &exact)) {
      return Fail(ERROR_INVALID_PARAMETER);
    }
    if (usedDefaultChar) *usedDefaultChar = exact ? FALSE : TRUE;
  } else {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (multiByteLength == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<size_t>(multiByteLength)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(multiByte, out.data(), out.size());
  return static_cast<int>(out.size());
}

std::wstring Utf16LeToWide(const void* data, size_t bytes) {
  std::wstring out;
  if (!data) return out;
  const auto* p = static_cast<const unsigned char*>(data);
  size_t units = bytes / 2;
  out.reserve(units);
  for (size_t i = 0; i < units; ++i) {
    uint32_t u = p[2 * i] | (p[2 * i + 1] << 8);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      uint32_t low = p[2 * i + 2] | (p[2 * i + 3] << 8);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00)));
        ++i;
        continue;
      }
    }
    out.push_back((u >= 0xD800 && u <= 0xDFFF) ? kReplacement : static_cast<wchar_t>(u));
  }
  return out;
}

std::string WideToUtf16Le(std::wstring_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  auto put = [&out](uint32_t u) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  };
  for (wchar_t w : text) {
    uint32_t cp = static_cast<uint32_t>(w);
    if (!IsValidCodePoint(cp)) cp = kReplacement;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(0xD800 + (cp >> 10));
      put(0xDC00 + (cp & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

std::string Utf8ToGbk(std::string_view text) {
  std::wstring wide;
  DecodeUtf8(text, &wide);
  std::string out;
  bool exact;
  if (!EncodeGbk(wide, "?", &out, &exact)) return std::string();
  return out;
}

std::string GbkToUtf8(std::string_view gbk) {
  std::wstring wide;
  bool ok;
  if (!DecodeGbk(gbk, &wide, &ok)) return std::string();
  std::string out;
  EncodeUtf8(wide, &out);
  return out;
}

std::string BytesAsUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  std::string out;
  size_t kept = 0;  // the bytes before it are in `out` or still to be copied whole
  uint32_t cp = 0;
  for (size_t i = 0; i < n;) {
    const size_t length = ValidCharAt(p + i, n - i, &cp);
    if (length) {
      i += length;
      continue;
    }
    if (out.empty()) out.reserve(n + n / 8 + 1);
    out.append(bytes.data() + kept, i - kept);
    AppendLatin1(p[i], &out);
    kept = ++i;
  }
  if (kept == 0) return std::string(bytes);
  out.append(bytes.data() + kept, n - kept);
  return out;
}

std::string Latin1ToUtf8(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size());
  for (char c : latin1) AppendLatin1(static_cast<unsigned char>(c), &out);
  return out;
}

std::string Utf8ToLatin1(std::string_view utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  std::string out;
  out.reserve(n);
  uint32_t cp = 0;
  for (size_t i = 0; i < n;) {
    const size_t length = ValidCharAt(p + i, n - i, &cp);
    if (!length) {
      out.push_back(static_cast<char>(p[i++]));
      continue;
    }
    out.push_back(cp < 0x100 ? static_cast<char>(cp) : '?');
    i += length;
  }
  return out;
}
