/*
 * Checks the CStringManager helpers for splitting, searching, converting and parsing text against
 * worked examples. Two small helpers copy the resulting arrays and lists into vectors of
 * std::string, so that a whole result is compared at once. The tests share no state and can run in
 * any order. The non-ASCII literals are UTF-8, and the code page tests expect the ANSI functions
 * to take UTF-8 as well. Buffers returned by the conversions and the point parser belong to the
 * caller, who frees them with the call that matches their allocation.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ReUse/StringManager.h"

namespace {

using Pieces = std::vector<std::string>;

// Returns what the call added, from index 1 on, behind the marker element. A failed check in here
// reports this line, so the table test adds a trace that names the case.
Pieces Split(const char* text, const char* sep, int maxCount = 0, const char* empty = "") {
  CStringArray out;
  out.Add("before");  // pieces are appended, never replacing what was there
  CStringManager::SplitString(text, sep, &out, maxCount, empty);
  EXPECT_EQ(out[0], "before");
  Pieces p;
  for (INT_PTR i = 1; i < out.GetSize(); ++i) p.push_back(out[i].str());
  return p;
}

Pieces SplitToList(const char* text, const char* sep) {
  CStringList out;
  CStringManager::SplitStringToList(text, sep, &out, 0, "");
  Pieces p;
  for (POSITION pos = out.GetHeadPosition(); pos;) p.push_back(out.GetNext(pos).str());
  return p;
}

}  // namespace

TEST(SplitString, PiecesBetweenSeparators) {
  struct Case {
    const char* text;
    const char* sep;
    int maxCount;
    Pieces pieces;
  };
  // A maxCount of 0 sets no limit; a positive one caps the number of pieces and leaves the rest
  // unsplit in the last, so "a,b,c" with 2 gives "a" and "b,c". An empty text or an empty
  // separator gives no pieces, while "," alone gives two empty ones. The separator matches as a
  // whole: with "\r\n", a lone \r or \n stays inside its piece.
  const Case cases[] = {
      {"a,b,c", ",", 0, {"a", "b", "c"}},
      {"a,,b", ",", 0, {"a", "", "b"}},
      {",a", ",", 0, {"", "a"}},
      {"a,b,", ",", 0, {"a", "b", ""}},
      {",", ",", 0, {"", ""}},
      {"", ",", 0, {}},
      {"abc", ",", 0, {"abc"}},
      {"abc", "", 0, {}},
      {"a,b,c", ",", 1, {"a,b,c"}},
      {"a,b,c", ",", 2, {"a", "b,c"}},
      {"a,b,", ",", 3, {"a", "b", ""}},
      {"a\r\nb\rc\nd\r\n", "\r\n", 0, {"a", "b\rc\nd", ""}},
      {"x\t\ty", "\t", 0, {"x", "", "y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" max " << c.maxCount);
    EXPECT_EQ(Split(c.text, c.sep, c.maxCount), c.pieces);
  }
  // The last argument stands in for each empty piece, the one after the final separator included.
  EXPECT_EQ(Split("a,,b,", ",", 0, "-"), (Pieces{"a", "-", "b", "-"}));
  CStringManager::SplitString("a,b", ",", nullptr, 0, "");  // no crash
}

// Differs from the array form at the end of the text: "," gives one empty piece here and two
// there. Empty pieces at the start or in the middle are kept.
TEST(SplitString, ListFormDropsTheTrailingEmptyPiece) {
  EXPECT_EQ(SplitToList("a,b,", ","), (Pieces{"a", "b"}));
  EXPECT_EQ(SplitToList("a,,b", ","), (Pieces{"a", "", "b"}));
  EXPECT_EQ(SplitToList(",", ","), (Pieces{""}));
}

TEST(StringArrays, Searches) {
  CStringArray a;
  a.Add("First Item");
  a.Add("second");
  a.Add("SECOND");
  // FALSE looks for the text inside an element, TRUE compares the whole element. Both ignore case,
  // which is why "Second" is found at 1 below.
  EXPECT_EQ(CStringManager::FindInStringArray(&a, "item", FALSE), 0);
  EXPECT_EQ(CStringManager::FindInStringArray(&a, "item", TRUE), -1);
  EXPECT_EQ(CStringManager::FindInStringArray(&a, "Second", TRUE), 1);
  EXPECT_EQ(CStringManager::FindInStringArray(nullptr, "x", TRUE), -1);
  // This search respects case, so it passes over "second" at 1.
  EXPECT_EQ(CStringManager::IndexOfString(&a, "SECOND"), 2);
  EXPECT_EQ(CStringManager::IndexOfString(&a, "Second"), -1);
  CUIntArray u;
  u.Add(5);
  u.Add(9);
  EXPECT_EQ(CStringManager::IndexOfValue(&u, 9), 1);
  EXPECT_EQ(CStringManager::IndexOfValue(&u, 7), -1);
  const int ints[] = {3, 4, 4};
  // With duplicates the first index is returned.
  EXPECT_EQ(CStringManager::IndexOfInt(ints, 3, 4), 1);
  EXPECT_EQ(CStringManager::IndexOfInt(ints, 3, 8), -1);
}

TEST(CodePages, ConversionsRoundTrip) {
  const char* text = u8"标题 Title";
  wchar_t* wide = CStringManager::AnsiToWide(text);
  ASSERT_NE(wide, nullptr);
  // A hex escape runs on while hex digits follow; here the backslash and the space end the two
  // escapes.
  EXPECT_EQ(std::wstring(wide), L"\x6807\x9898 Title");
  char* back = CStringManager::WideToAnsi(wide);
  EXPECT_STREQ(back, text);
  // The release calls differ: AnsiToWide's result takes delete[], the other conversions here take
  // free. Swapping them is undefined behaviour.
  delete[] wide;
  std::free(back);
  char* utf8 = CStringManager::AnsiToUtf8(text);
  EXPECT_STREQ(utf8, text);
  char* ansi = CStringManager::Utf8ToAnsi(utf8);
  EXPECT_STREQ(ansi, text);
  std::free(utf8);
  std::free(ansi);
  // An empty text gives an allocated empty string here, which still has to be freed, whereas
  // WideToAnsiCrt gives null for one.
  wchar_t* w2 = CStringManager::Utf8ToWide("");
  ASSERT_NE(w2, nullptr);
  EXPECT_EQ(w2[0], L'\0');
  std::free(w2);
  EXPECT_EQ(CStringManager::AnsiToWide(nullptr), nullptr);
  EXPECT_EQ(CStringManager::WideToAnsiCrt(L""), nullptr);
  char* crt = CStringManager::WideToAnsiCrt(L"plain");
  EXPECT_STREQ(crt, "plain");
  std::free(crt);
}

TEST(LogFontText, RoundTripAndEdgeCases) {
  LOGFONT font{};
  font.lfHeight = -12;
  font.lfWeight = 700;
  font.lfCharSet = 134;
  font.lfPitchAndFamily = 255;
  std::strcpy(font.lfFaceName, u8"  宋体 ");
  CString text = CStringManager::LogFontToString(&font);
  // Thirteen numbers in the order of the LOGFONT fields, then the face name without its outer
  // spaces.
  EXPECT_EQ(text, u8"-12,0,0,0,700,0,0,0,134,0,0,0,255,宋体");
  LOGFONT back{};
  // The old name is longer than the new one, so leftover bytes would show: index 10 held the g of
  // "longer".
  std::strcpy(back.lfFaceName, "A much longer face name");
  CStringManager::StringToLogFont(text, &back);
  EXPECT_EQ(back.lfHeight, -12);
  EXPECT_EQ(back.lfWeight, 700);
  EXPECT_EQ(back.lfCharSet, 134);
  EXPECT_EQ(back.lfPitchAndFamily, 255);
  EXPECT_STREQ(back.lfFaceName, u8"宋体");
  EXPECT_EQ(back.lfFaceName[10], '\0');  // nothing of the old name stays
  // An empty text changes nothing; an empty face gives no text.
  CStringManager::StringToLogFont("  ", &back);
  EXPECT_EQ(back.lfHeight, -12);
  std::strcpy(font.lfFaceName, "   ");
  EXPECT_EQ(CStringManager::LogFontToString(&font), "");
  // A face name that holds a comma comes back cut; a too long one is cut to 31 bytes whole.
  CStringManager::StringToLogFont("1,2,3,4,5,6,7,8,9,10,11,12,13,Face, Inc", &back);
  EXPECT_STREQ(back.lfFaceName, "Face");
  CStringManager::StringToLogFont(u8"1,2,3,4,5,6,7,8,9,10,11,12,13,一二三四五六七八九十一", &back);
  EXPECT_EQ(std::strlen(back.lfFaceName), 30u);  // ten characters of three bytes
  // A short text sets only what it has.
  CStringManager::StringToLogFont("20", &back);
  EXPECT_EQ(back.lfHeight, 20);
  // The 2 was set by the earlier text that began "1,2,3"; fields the short text lacks keep their
  // values.
  EXPECT_EQ(back.lfWidth, 2);
}

TEST(ScaledRect, MapsIntoTheArea) {
  CRect out;
  // The numbers are left, top, width and height. The area is 500 by 250 for a base of 1000 by 500,
  // so all are halved: left 10 + 50 = 60, top 20 + 25 = 45, right 60 + 100, bottom 45 + 50. The
  // fraction of 200.9 is lost.
  CStringManager::ParseScaledRect("100,50,200.9,100", ",", 1000, 500, CRect(10, 20, 510, 270), &out);
  EXPECT_EQ(out, CRect(60, 45, 160, 95));
  CStringManager::ParseScaledRect(" 10 ; 10 ; 10 ; 10 ", ";", 100, 100, CRect(0, 0, 50, 50), &out);
  EXPECT_EQ(out, CRect(5, 5, 10, 10));
  CRect kept(1, 2, 3, 4);
  // A base width of 0 can't be scaled by, so the output rectangle stays untouched.
  CStringManager::ParseScaledRect("1,2,3,4", ",", 0, 100, CRect(0, 0, 50, 50), &kept);
  EXPECT_EQ(kept, CRect(1, 2, 3, 4));
  CStringManager::ParseScaledRect("1", ",", 10, 10, CRect(0, 0, 50, 50), &out);  // missing pieces read as 0
  EXPECT_EQ(out, CRect(5, 0, 5, 0));
}

TEST(TextHelpers, SplittersAndFilters) {
  CStringList list;
  // Each character of ",;" separates by itself, so ";;" encloses an empty piece. FALSE keeps it as
  // "-", TRUE drops it.
  CStringManager::SplitByAnyOf("a,b;;c", ",;", &list, FALSE, "-");
  std::vector<std::string> got;
  for (POSITION pos = list.GetHeadPosition(); pos;) got.push_back(list.GetNext(pos).str());
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "-", "c"}));
  list.RemoveAll();
  CStringManager::SplitByAnyOf("a,b;;c", ",;", &list, TRUE, "-");
  EXPECT_EQ(list.GetCount(), 3);

  CStringArray filtered;
  // Mode 0 keeps the letters of each piece and mode 1 the digits; pieces left empty are dropped,
  // such as " 22 " here and "x" below.
  CStringManager::SplitFiltered(" a1b, 22 ,c3 ,", ",", 0, &filtered);
  ASSERT_EQ(filtered.GetSize(), 2);
  EXPECT_EQ(filtered[0], "ab");
  EXPECT_EQ(filtered[1], "c");
  filtered.RemoveAll();
  CStringManager::SplitFiltered("a1b,x,3", ",", 1, &filtered);
  ASSERT_EQ(filtered.GetSize(), 2);
  EXPECT_EQ(filtered[1], "3");
  CString s = "x1 y2";
  // A mode that is neither 0 nor 1 keeps nothing.
  CStringManager::KeepLettersOrDigits(s, 7);
  EXPECT_EQ(s, "");
}

TEST(TextHelpers, SearchesAndEdits) {
  EXPECT_EQ(CStringManager::FindFrom("abcabc", "bc", 2), 4);
  EXPECT_EQ(CStringManager::FindFrom("abc", "a", 3), -1);
  int pos = 2;
  // Returns 0 on a match and sets the position to -1. On a mismatch the position moves to the
  // first differing character, index 4 for the d of "xxabd".
  EXPECT_EQ(CStringManager::MatchAt("xxabc", "abc", &pos), 0);
  EXPECT_EQ(pos, -1);
  pos = 2;
  EXPECT_NE(CStringManager::MatchAt("xxabd", "abc", &pos), 0);
  EXPECT_EQ(pos, 4);
  pos = 99;
  EXPECT_NE(CStringManager::MatchAt("ab", "a", &pos), 0);
  char buf[32] = "old-rest";
  // Works in place, so the buffer must have room for the longer text; the tail "-rest" moves to
  // fit.
  CStringManager::ReplaceLeading(buf, "brand-new", 3);
  EXPECT_STREQ(buf, "brand-new-rest");
  CStringManager::ReplaceLeading(buf, "n", 9);
  EXPECT_STREQ(buf, "n-rest");
  EXPECT_EQ(CStringManager::IsAllDigits("0123"), 1);
  // An empty text passes, so a caller that needs a number has to check for that itself.
  EXPECT_EQ(CStringManager::IsAllDigits(""), 1);
  EXPECT_EQ(CStringManager::IsAllDigits("12a"), 0);
  // Counts characters, not bytes: these three take seven bytes in UTF-8.
  EXPECT_EQ(CStringManager::LeftChars(u8"中文abc", 3), u8"中文a");
  EXPECT_EQ(CStringManager::LeftChars("", 3), "");
  EXPECT_EQ(CStringManager::LeftChars("ab", 5), "ab");
}

TEST(TextHelpers, Hex) {
  const BYTE data[] = {0x00, 0xAB, 0x7F};
  char hex[8];
  CStringManager::BytesToHex(data, hex, 3);
  EXPECT_STREQ(hex, "00AB7F");
  char bytes[8];
  // The length counts hex digits, and a terminator follows the decoded bytes, so six digits need
  // room for four bytes.
  EXPECT_EQ(CStringManager::HexToBytes("00ab7F", bytes, 6), 0);
  EXPECT_EQ(std::memcmp(bytes, data, 3), 0);
  EXPECT_EQ(bytes[3], '\0');
  EXPECT_EQ(CStringManager::HexToBytes("0g", bytes, 2), -1);
  char plain[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(CStringManager::HexToBuffer("4142", plain, 4), 0);
  EXPECT_EQ(std::string(plain, 4), "ABxx");  // no terminator
}

TEST(TextHelpers, PointLists) {
  POINT* points = nullptr;
  int count = -1;
  // The offsets 10 and 20 are added to each point, and 3.9 is cut to 3. The empty piece is
  // skipped; read as 0, it would pair with the 5 into a third point.
  CStringManager::ParsePointList("1,2, 3.9 ,4,,5", ",", 10, 20, &points, &count);
  ASSERT_EQ(count, 2);  // the lone 5 makes no point
  EXPECT_EQ(points[0].x, 11);
  EXPECT_EQ(points[0].y, 22);
  EXPECT_EQ(points[1].x, 13);
  EXPECT_EQ(points[1].y, 24);
  delete[] points;
  // The call has to store null or a new array in points, or the second delete[] would free the
  // first array again.
  CStringManager::ParsePointList("", ",", 0, 0, &points, &count);
  EXPECT_EQ(count, 0);
  delete[] points;
}

TEST(Pinyin, SyllablesOfGb2312Characters) {
  struct Case {
    const char* text;
    const char* syllable;
  };
  // The ü is written as v, as in "lv" and "nv". ASCII, punctuation and characters outside GB2312
  // give an empty syllable.
  const Case cases[] = {
      {u8"啊", "a"},   {u8"中", "zhong"}, {u8"国", "guo"}, {u8"驴", "lv"},  {u8"女", "nv"},  {u8"哦", "o"},
      {u8"大", "da"},  {u8"呆", "dai"},   {u8"都", "du"},  {u8"肉", "rou"}, {u8"尊", "zun"}, {u8"座", "zuo"},
      {u8"亍", "zuo"}, {"abc", ""},       {"", ""},        {u8"。", ""},    {u8"😀", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CStringManager::GetPinyinSyllable(c.text, FALSE), c.syllable);
  }
  EXPECT_EQ(CStringManager::GetPinyinSyllable(u8"中", TRUE), "Zhong");
  // Syllables are capitalised, and the separator also follows the last one.
  EXPECT_EQ(CStringManager::TextToPinyin(u8"a中国", " "), "a Zhong Guo ");
  EXPECT_EQ(CStringManager::GetGbCharKind("a"), 0);
  EXPECT_EQ(CStringManager::GetGbCharKind(u8"Ａ"), 1);  // full-width A is in row 0xA3
  EXPECT_EQ(CStringManager::GetGbCharKind(u8"中"), 2);
  EXPECT_EQ(CStringManager::FindFirstDoubleByte(u8"ab中"), 2);
  EXPECT_EQ(CStringManager::FindFirstDoubleByte("ab"), -1);
}

TEST(Pinyin, InitialsOfMixedTexts) {
  // A single word comes back whole. With more words the first letters are taken; a double space
  // adds nothing, and a dot does not start a new word.
  EXPECT_EQ(CStringManager::GetWordInitials("single"), "single");
  EXPECT_EQ(CStringManager::GetWordInitials("Video  Editor"), "VE");
  EXPECT_EQ(CStringManager::GetWordInitials("a.b c.d"), "ac");
  // Six characters give four letters: the result stops there.
  EXPECT_EQ(CStringManager::GetPinyinInitials(u8"中国人民银行"), "zgrm");
  EXPECT_EQ(CStringManager::GetPinyinInitials(u8"My Video 中国"), "MVzg");
  EXPECT_EQ(CStringManager::GetPinyinInitials("Plain Text"), "PT");
  // Steps of two GBK bytes: an ASCII letter after a Chinese character shifts the steps ("a" and
  // the lead byte of 文 read as no character, the trail byte with the terminator as an "m" code).
  EXPECT_EQ(CStringManager::GetPinyinInitials(u8"中a文"), "zm");
}
