// Conversions between wide text (WCHAR, which is 32-bit here; UTF-16 surrogate pairs are accepted
// too) and UTF-8.
#pragma once

#include <string>

#include "platform/base/WinTypes.h"

namespace Gdiplus::detail {

// `length` -1 means up to the terminating zero.
std::string WideToUtf8(const WCHAR* text, int length = -1);
std::wstring Utf8ToWide(const char* text);

}  // namespace Gdiplus::detail
