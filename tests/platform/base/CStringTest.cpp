/*
 * Pins down the string class's MFC behaviour: clamped extraction, searching, editing, formatting,
 * direct buffer access, tokens, wide text and string resources. Each test works on its own
 * strings. Only the string loader is shared by the whole class, so the test that installs one
 * removes it again.
 */
#include <gtest/gtest.h>

#include "platform/base/CString.h"

// Indexes and counts out of range are clamped, never an error: Mid(-3, 2) starts at 0 and still
// takes two characters, and Mid(4, 100) stops at the end.
TEST(CString, ExtractionClampsLikeMfc) {
  CString s("abcdef");
  struct Case {
    CString got;
    const char* want;
  } cases[] = {
      {s.Mid(2), "cdef"},
      {s.Mid(2, 2), "cd"},
      {s.Mid(-3, 2), "ab"},
      {s.Mid(10), ""},
      {s.Mid(4, 100), "ef"},
      {s.Left(3), "abc"},
      {s.Left(-1), ""},
      {s.Left(99), "abcdef"},
      {s.Right(2), "ef"},
      {s.Right(0), ""},
      {s.Right(99), "abcdef"},
      {s.SpanIncluding("abc"), "abc"},
      {s.SpanExcluding("d"), "abc"},
  };
  for (auto& c : cases) EXPECT_STREQ(c.got, c.want);
}

TEST(CString, SearchAndReplace) {
  CString s("a.b.c");
  EXPECT_EQ(s.Find('.'), 1);
  EXPECT_EQ(s.Find('.', 2), 3);
  EXPECT_EQ(s.Find('.', 99), -1);
  EXPECT_EQ(s.Find("b.c"), 2);
  EXPECT_EQ(s.ReverseFind('.'), 3);
  // The earliest match in the string wins, not the first character of the set: 'b' at 2 comes
  // before 'c' at 4.
  EXPECT_EQ(s.FindOneOf("cb"), 2);
  EXPECT_EQ(s.Replace(".", "::"), 2);
  EXPECT_STREQ(s, "a::b::c");
  // Empty search text matches nothing, so the string stays as it is.
  EXPECT_EQ(s.Replace("", "x"), 0);
  EXPECT_EQ(s.Remove(':'), 4);
  EXPECT_STREQ(s, "abc");
  // "abc" becomes "aXYbc", and deleting the first character leaves "XYbc".
  s.Insert(1, "XY");
  s.Delete(0, 1);
  EXPECT_STREQ(s, "XYbc");
  // An index past the end appends.
  s.Insert(99, '!');
  EXPECT_STREQ(s, "XYbc!");
}

TEST(CString, TrimCaseCompare) {
  CString s("  \tHello World \r\n");
  s.Trim();
  EXPECT_STREQ(s, "Hello World");
  CString t("xxhixx");
  t.Trim('x');
  EXPECT_STREQ(t, "hi");
  CString u("--ab--");
  u.TrimLeft("-");
  EXPECT_STREQ(u, "ab--");
  EXPECT_EQ(CString("ABC").CompareNoCase("abc"), 0);
  EXPECT_LT(CString("abc").Compare("abd"), 0);
  EXPECT_STREQ(CString("MiXeD").MakeUpper(), "MIXED");
  EXPECT_STREQ(CString("abc").MakeReverse(), "cba");
  EXPECT_TRUE(CString("a") == "a");
  EXPECT_TRUE("b" != CString("a"));
}

TEST(CString, FormatHandlesLongOutput) {
  CString s;
  s.Format("%d-%s", 42, "x");
  EXPECT_STREQ(s, "42-x");
  std::string big(2000, 'z');
  s.AppendFormat("%s", big.c_str());
  EXPECT_EQ(s.GetLength(), 4 + 2000);
}

TEST(CString, BufferProtocol) {
  CString s;
  char* p = s.GetBuffer(10);
  strcpy(p, "hey");
  // Without a length, the string ends at the terminator that strcpy wrote.
  s.ReleaseBuffer();
  EXPECT_EQ(s.GetLength(), 3);
  p = s.GetBufferSetLength(5);
  memcpy(p, "abcde", 5);
  // memcpy wrote no terminator, so the length is given; 2 keeps "ab" of "abcde".
  s.ReleaseBuffer(2);
  EXPECT_STREQ(s, "ab");
}

TEST(CString, TokenizeSkipsEmptyTokens) {
  CString s(";a;;b;");
  int pos = 0;
  std::vector<std::string> toks;
  // pos turns -1 when no token is left, so it is tested before the token is stored.
  for (CString t = s.Tokenize(";", pos); pos != -1; t = s.Tokenize(";", pos)) toks.push_back(t.str());
  EXPECT_EQ(toks, (std::vector<std::string>{"a", "b"}));
}

TEST(CString, WideRoundTrip) {
  CString s(u8"caf\u00e9 \u4e2d\u6587");
  std::wstring w = s.ToWide();
  EXPECT_EQ(w, L"caf\u00e9 \u4e2d\u6587");
  EXPECT_EQ(CString(w.c_str()), s);
  // Neither byte can start a UTF-8 character, and each becomes its own U+FFFD.
  EXPECT_EQ(CString("\xff\xfe").ToWide(), std::wstring(L"\xFFFD\xFFFD"));
}

TEST(CString, LoadStringUsesInstalledLoader) {
  CString s("keep");
  CString::SetStringLoader(nullptr);
  EXPECT_FALSE(s.LoadString(5));
  EXPECT_STREQ(s, "keep");
  CString::SetStringLoader([](UINT id, std::string* out) {
    if (id != 109) return false;
    *out = "Untitled";
    return true;
  });
  EXPECT_TRUE(s.LoadString(109));
  EXPECT_STREQ(s, "Untitled");
  // The loader is static and would otherwise stay in force for later tests.
  CString::SetStringLoader(nullptr);
}
