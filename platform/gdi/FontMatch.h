// Face-name resolution shared by GDI and GDI+: the Windows face names that programs ask for are
// mapped to faces installed here through a fixed substitution table and fontconfig.
#pragma once

#include <string>

namespace gdi {

// The family name to hand to Pango/fontconfig for a requested face. `text` (UTF-8, may be null) is
// what will be drawn: text with CJK characters resolves to a CJK face when the requested face
// cannot show it. Never empty: unknown faces fall back to the default sans face.
std::string ResolveFontFamily(const char* faceName, const char* text = nullptr);

// True when `text` holds a character of the CJK blocks (ideographs, kana, hangul, CJK symbols).
bool HasCjkText(const char* text);

}  // namespace gdi
