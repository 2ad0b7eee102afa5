// Code pages. The ANSI code page of this platform is UTF-8 (CP_ACP = CP_UTF8); code page 936
// (Simplified Chinese GBK) converts through iconv. WCHAR is wchar_t, one UTF-32 code point per
// element in memory; files keep UTF-16, which the helpers at the end turn into wide text and back.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/WinTypes.h"

#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_MACCP 2u
#define CP_THREAD_ACP 3u
#define CP_UTF8 65001u
#define CP_GBK 936u

#define MB_PRECOMPOSED 0x00000001u
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_COMPOSITECHECK 0x00000200u
#define WC_ERR_INVALID_CHARS 0x00000080u
#define WC_NO_BEST_FIT_CHARS 0x00000400u

// Counting as on Windows: a source length of -1 means a zero-terminated source, converted and
// counted with its terminator; an output size of 0 asks only for the size needed. Returns the
// elements written (or needed); 0 on failure with ERROR_INSUFFICIENT_BUFFER (output too small),
// ERROR_INVALID_PARAMETER (bad arguments, unknown code page) or ERROR_NO_UNICODE_TRANSLATION
// (MB_ERR_INVALID_CHARS with invalid input). Without that flag invalid input becomes U+FFFD.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteLength, LPWSTR wide, int wideLength);
// A character that the code page cannot hold becomes `defaultChar` (default "?") and sets
// *usedDefaultChar; both must be null for UTF-8, where every code point can be written (invalid
// ones, such as lone surrogates, become U+FFFD).
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR multiByte, int multiByteLength,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar);

// UTF-16 little-endian bytes (as files hold them) to wide text: surrogate pairs are joined, a lone
// surrogate becomes U+FFFD and an odd last byte is ignored. Zero code units are kept.
std::wstring Utf16LeToWide(const void* data, size_t bytes);
// Wide text to UTF-16 little-endian bytes; code points above U+FFFF become surrogate pairs.
std::string WideToUtf16Le(std::wstring_view text);

// Bytes taken as this platform's text (UTF-8) whatever they hold: valid UTF-8 is kept as it is, and
// each byte that starts no valid character is taken as the Latin-1 character of its value, so that
// text written in another code page arrives readable and no byte is refused or lost.
std::string BytesAsUtf8(std::string_view bytes);
// Latin-1 (ISO 8859-1) text to UTF-8, and UTF-8 text to Latin-1: a character that Latin-1 cannot
// hold becomes '?', and a byte that starts no valid UTF-8 character is kept as the Latin-1
// character it is (as BytesAsUtf8 reads it).
std::string Latin1ToUtf8(std::string_view latin1);
std::string Utf8ToLatin1(std::string_view utf8);

// UTF-8 text (this platform's ANSI) to and from GBK bytes; characters GBK cannot hold become '?'.
std::string Utf8ToGbk(std::string_view text);
std::string GbkToUtf8(std::string_view gbk);
