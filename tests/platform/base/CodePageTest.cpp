#include <gtest/gtest.h>

#include <string>

#include "platform/base/CodePage.h"
#include "platform/base/Error.h"

// "中文" in UTF-8 and in GBK.
static const char kUtf8[] = "\xE4\xB8\xAD\xE6\x96\x87";
static const char kGbk[] = "\xD6\xD0\xCE\xC4";

TEST(CodePage, CountingConventions) {
  struct Case {
    UINT codePage;
    const char* text;
    int length;
    int expected;  // wide characters
  };
  const Case cases[] = {
      {CP_ACP, "abc", -1, 4},  // terminator counted
      {CP_ACP, "abc", 3, 3},  {CP_UTF8, kUtf8, -1, 3}, {CP_UTF8, kUtf8, 6, 2},
      {CP_GBK, kGbk, -1, 3},  {CP_GBK, kGbk, 4, 2},    {CP_ACP, "", -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MultiByteToWideChar(c.codePage, 0, c.text, c.length, nullptr, 0), c.expected);
    wchar_t out[8] = {};
    EXPECT_EQ(MultiByteToWideChar(c.codePage, 0, c.text, c.length, out, 8), c.expected);
  }
  wchar_t wide[3];
  ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, kUtf8, -1, wide, 3), 3);
  EXPECT_EQ(wide[0], L'\x4E2D');
  EXPECT_EQ(wide[1], L'\x6587');
  EXPECT_EQ(wide[2], L'\0');
  // Too small a buffer, and bad arguments.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, kUtf8, -1, wide, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, kUtf8, 0, wide, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "a", -1, wide, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(CodePage, WideToMultiByteCounts) {
  const wchar_t text[] = L"\x4E2D\x6587";
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr), 7);
  EXPECT_EQ(WideCharToMultiByte(CP_GBK, 0, text, -1, nullptr, 0, nullptr, nullptr), 5);
  char out[8];
  ASSERT_EQ(WideCharToMultiByte(CP_GBK, 0, text, 2, out, 8, nullptr, nullptr), 4);
  EXPECT_EQ(std::string(out, 4), kGbk);
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, out, 8, nullptr, nullptr), 7);
  EXPECT_STREQ(out, kUtf8);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, out, 6, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // A character GBK cannot hold becomes the default character.
  BOOL usedDefault = FALSE;
  const wchar_t emoji[] =
      L"a\x1F600"
      L"b";
  ASSERT_EQ(WideCharToMultiByte(CP_GBK, 0, emoji, 3, out, 8, "#", &usedDefault), 3);
  EXPECT_EQ(std::string(out, 3), "a#b");
  EXPECT_TRUE(usedDefault);
  // UTF-8 takes no default character.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, out, 8, "?", nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Code points above U+FFFF are written as four bytes; lone surrogates as U+FFFD.
  const wchar_t mixed[] = {0x1F600, 0xD800, 0};
  ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, mixed, -1, out, 8, nullptr, nullptr), 8);
  EXPECT_EQ(std::string(out, 7), "\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

TEST(CodePage, InvalidInput) {
  const char bad[] = "a\xC3(\xE4\xB8";  // a broken two-byte and a cut three-byte sequence
  wchar_t out[8];
  int n = MultiByteToWideChar(CP_UTF8, 0, bad, 5, out, 8);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(out[0], L'a');
  EXPECT_EQ(out[1], L'\xFFFD');
  EXPECT_EQ(out[2], L'(');
  EXPECT_EQ(out[3], L'\xFFFD');
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bad, 5, out, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  // Overlong forms and encoded surrogates are invalid too.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xC0\xAF", 2, out, 8), 0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xED\xA0\x80", 3, out, 8), 0);
  // Broken GBK: a lead byte at the end.
  n = MultiByteToWideChar(CP_GBK, 0, "x\xD6", 2, out, 8);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(out[1], L'\xFFFD');
}

TEST(CodePage, Utf16FileText) {
  // "A", U+4E2D, U+1F600 as a surrogate pair, then a lone surrogate and an odd byte.
  const unsigned char bytes[] = {0x41, 0x00, 0x2D, 0x4E, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xDC, 0x7F};
  std::wstring wide = Utf16LeToWide(bytes, sizeof(bytes));
  EXPECT_EQ(wide, (std::wstring{L'A', L'\x4E2D', static_cast<wchar_t>(0x1F600), L'\xFFFD'}));
  std::string back = WideToUtf16Le(std::wstring{L'A', L'\x4E2D', static_cast<wchar_t>(0x1F600)});
  EXPECT_EQ(back, std::string(reinterpret_cast<const char*>(bytes), 8));
  EXPECT_EQ(Utf16LeToWide(nullptr, 4), L"");
}

TEST(CodePage, GbkHelpers) {
  EXPECT_EQ(Utf8ToGbk(kUtf8), kGbk);
  EXPECT_EQ(GbkToUtf8(kGbk), kUtf8);
  EXPECT_EQ(Utf8ToGbk("ab\xF0\x9F\x98\x80"), "ab?");
  EXPECT_EQ(Utf8ToGbk(""), "");
}

// Bytes of any kind taken as text: valid UTF-8 kept, every byte that starts no valid character (a
// stray continuation, a cut sequence, an overlong form, a surrogate, a value past U+10FFFF) taken as
// the Latin-1 character of its value.
TEST(CodePage, BytesAsUtf8KeepsUtf8AndTakesOtherBytesAsLatin1) {
  const struct {
    std::string bytes, text;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {kUtf8, kUtf8},
      {"caf\xE9", "caf\xC3\xA9"},                                // Latin-1
      {"\x80z", "\xC2\x80z"},                                    // a stray continuation byte
      {"\xE4\xB8", "\xC3\xA4\xC2\xB8"},                          // a character cut short at the end
      {"\xE4\xB8x", "\xC3\xA4\xC2\xB8x"},                        // ... and in the middle
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                          // an overlong '/'
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},              // a surrogate
      {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},  // past U+10FFFF
      {"\xFF\xFE" + std::string(kUtf8), "\xC3\xBF\xC3\xBE" + std::string(kUtf8)},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(BytesAsUtf8(c.bytes), c.text);
    EXPECT_EQ(BytesAsUtf8(BytesAsUtf8(c.bytes)), c.text);  // what comes out is valid UTF-8
  }
}

TEST(CodePage, Latin1BothWays) {
  EXPECT_EQ(Latin1ToUtf8("caf\xE9 \xFF\x80"), "caf\xC3\xA9 \xC3\xBF\xC2\x80");
  EXPECT_EQ(Utf8ToLatin1("caf\xC3\xA9 \xC3\xBF\xC2\x80"), "caf\xE9 \xFF\x80");
  // What Latin-1 cannot hold becomes '?'; a byte that is no UTF-8 stays the character it is.
  EXPECT_EQ(Utf8ToLatin1(std::string(kUtf8) + "."), "??.");
  EXPECT_EQ(Utf8ToLatin1("\xE9t\xE9"), "\xE9t\xE9");
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  EXPECT_EQ(Utf8ToLatin1(Latin1ToUtf8(all)), all);
}
