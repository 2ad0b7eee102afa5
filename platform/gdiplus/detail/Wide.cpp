/*
 * Converts text between WCHAR strings and UTF-8 one code point at a time, keeping no state between
 * calls. Sequences the checks reject become U+FFFD instead of failing the call, and null gives an
 * empty string.
 */
#include "platform/gdiplus/detail/Wide.h"

#include <cwchar>

namespace Gdiplus::detail {

std::string WideToUtf8(const WCHAR* text, int length) {
  std::string out;
  if (!text) return out;
  size_t n = length < 0 ? std::wcslen(text) : static_cast<size_t>(length);
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = static_cast<uint32_t>(text[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n) {
      uint32_t lo = static_cast<uint32_t>(text[i + 1]);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
      }
    }
    // A surrogate still here had no partner, so it is replaced.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::wstring Utf8ToWide(const char* text) {
  std::wstring out;
  if (!text) return out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    uint32_t c = *p;
    // The lead byte's high bits give the number of continuation bytes; -1 marks a byte that cannot
    // start a sequence.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0) {
      out += static_cast<wchar_t>(0xFFFD);
      ++p;
      continue;
    }
    // Keeps the lead's payload bits: for extra 2 the mask is 0x0F, so 0xE2 leaves 2.
    c &= extra == 0 ? 0x7F : (0x3F >> extra);
    ++p;
    bool ok = true;
    for (int i = 0; i < extra; ++i) {
      // The terminating zero fails this test too, so a truncated sequence stops there; the failing
      // byte is left to be read as the next lead.
      if ((*p & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (*p & 0x3F);
      ++p;
    }
    out += static_cast<wchar_t>(ok ? c : 0xFFFD);
  }
  return out;
}

}  // namespace Gdiplus::detail
