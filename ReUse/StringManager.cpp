/*
 * Splits, searches, converts and filters text, and derives pinyin readings and initials from
 * Chinese characters. Text in a CString is stepped through as UTF-8, with CharLength giving the
 * size of each character. For pinyin, characters are converted to GBK and their two-byte code is
 * looked up in a sorted table. The splitting methods share one template, and the parsers of fonts,
 * rectangles, points and filtered lists build on SplitString. Conversions that return raw pointers
 * hand over memory that the caller must free, most of it with std::free.
 */
#include "ReUse/StringManager.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// Pinyin of GB2312's level-1 characters, which GB2312 orders by reading: each row holds the code
// (minus 65536) of the first character read with the syllable; a row covers the codes up to the
// next row's start, the last one every code up to 0xFFFF. "v" stands for u with umlaut.
struct PinyinRow {
  int start;
  // Six letters, as in "chuang", and the terminator.
  char syllable[7];
};

// The rows must stay in ascending order of start, because SyllableOfCode searches them by halving.
const PinyinRow kPinyin[] = {
    {-20319, "a"},      {-20317, "ai"},    {-20304, "an"},    {-20295, "ang"},    {-20292, "ao"},    {-20283, "ba"},
    {-20265, "bai"},    {-20257, "ban"},   {-20242, "bang"},  {-20230, "bao"},    {-20051, "bei"},   {-20036, "ben"},
    {-20032, "beng"},   {-20026, "bi"},    {-20002, "bian"},  {-19990, "biao"},   {-19986, "bie"},   {-19982, "bin"},
    {-19976, "bing"},   {-19805, "bo"},    {-19786, "bu"},    {-19775, "ca"},     {-19774, "cai"},   {-19763, "can"},
    {-19756, "cang"},   {-19751, "cao"},   {-19746, "ce"},    {-19741, "ceng"},   {-19739, "cha"},   {-19728, "chai"},
    {-19725, "chan"},   {-19715, "chang"}, {-19540, "chao"},  {-19531, "che"},    {-19525, "chen"},  {-19515, "cheng"},
    {-19500, "chi"},    {-19484, "chong"}, {-19479, "chou"},  {-19467, "chu"},    {-19289, "chuai"}, {-19288, "chuan"},
    {-19281, "chuang"}, {-19275, "chui"},  {-19270, "chun"},  {-19263, "chuo"},   {-19261, "ci"},    {-19249, "cong"},
    {-19243, "cou"},    {-19242, "cu"},    {-19238, "cuan"},  {-19235, "cui"},    {-19227, "cun"},   {-19224, "cuo"},
    {-19218, "da"},     {-19212, "dai"},   {-19038, "dan"},   {-19023, "dang"},   {-19018, "dao"},   {-19006, "de"},
    {-19003, "deng"},   {-18996, "di"},    {-18977, "dian"},  {-18961, "diao"},   {-18952, "die"},   {-18783, "ding"},
    {-18774, "diu"},    {-18773, "dong"},  {-18763, "dou"},   {-18756, "du"},     {-18741, "duan"},  {-18735, "dui"},
    {-18731, "dun"},    {-18722, "duo"},   {-18710, "e"},     {-18697, "en"},     {-18696, "er"},    {-18526, "fa"},
    {-18518, "fan"},    {-18501, "fang"},  {-18490, "fei"},   {-18478, "fen"},    {-18463, "feng"},  {-18448, "fo"},
    {-18447, "fou"},    {-18446, "fu"},    {-18239, "ga"},    {-18237, "gai"},    {-18231, "gan"},   {-18220, "gang"},
    {-18211, "gao"},    {-18201, "ge"},    {-18184, "gei"},   {-18183, "gen"},    {-18181, "geng"},  {-18012, "gong"},
    {-17997, "gou"},    {-17988, "gu"},    {-17970, "gua"},   {-17964, "guai"},   {-17961, "guan"},  {-17950, "guang"},
    {-17947, "gui"},    {-17931, "gun"},   {-17928, "guo"},   {-17922, "ha"},     {-17759, "hai"},   {-17752, "han"},
    {-17733, "hang"},   {-17730, "hao"},   {-17721, "he"},    {-17703, "hei"},    {-17701, "hen"},   {-17697, "heng"},
    {-17692, "hong"},   {-17683, "hou"},   {-17676, "hu"},    {-17496, "hua"},    {-17487, "huai"},  {-17482, "huan"},
    {-17468, "huang"},  {-17454, "hui"},   {-17433, "hun"},   {-17427, "huo"},    {-17417, "ji"},    {-17202, "jia"},
    {-17185, "jian"},   {-16983, "jiang"}, {-16970, "jiao"},  {-16942, "jie"},    {-16915, "jin"},   {-16733, "jing"},
    {-16708, "jiong"},  {-16706, "jiu"},   {-16689, "ju"},    {-16664, "juan"},   {-16657, "jue"},   {-16647, "jun"},
    {-16474, "ka"},     {-16470, "kai"},   {-16465, "kan"},   {-16459, "kang"},   {-16452, "kao"},   {-16448, "ke"},
    {-16433, "ken"},    {-16429, "keng"},  {-16427, "kong"},  {-16423, "kou"},    {-16419, "ku"},    {-16412, "kua"},
    {-16407, "kuai"},   {-16403, "kuan"},  {-16401, "kuang"}, {-16393, "kui"},    {-16220, "kun"},   {-16216, "kuo"},
    {-16212, "la"},     {-16205, "lai"},   {-16202, "lan"},   {-16187, "lang"},   {-16180, "lao"},   {-16171, "le"},
    {-16169, "lei"},    {-16158, "leng"},  {-16155, "li"},    {-15959, "lia"},    {-15958, "lian"},  {-15944, "liang"},
    {-15933, "liao"},   {-15920, "lie"},   {-15915, "lin"},   {-15904, "ling"},   {-15889, "liu"},   {-15878, "long"},
    {-15707, "lou"},    {-15701, "lu"},    {-15681, "lv"},    {-15667, "luan"},   {-15661, "lue"},   {-15659, "lun"},
    {-15652, "luo"},    {-15640, "ma"},    {-15631, "mai"},   {-15625, "man"},    {-15454, "mang"},  {-15448, "mao"},
    {-15436, "me"},     {-15435, "mei"},   {-15419, "men"},   {-15416, "meng"},   {-15408, "mi"},    {-15394, "mian"},
    {-15385, "miao"},   {-15377, "mie"},   {-15375, "min"},   {-15369, "ming"},   {-15363, "miu"},   {-15362, "mo"},
    {-15183, "mou"},    {-15180, "mu"},    {-15165, "na"},    {-15158, "nai"},    {-15153, "nan"},   {-15150, "nang"},
    {-15149, "nao"},    {-15144, "ne"},    {-15143, "nei"},   {-15141, "nen"},    {-15140, "neng"},  {-15139, "ni"},
    {-15128, "nian"},   {-15121, "niang"}, {-15119, "niao"},  {-15117, "nie"},    {-15110, "nin"},   {-15109, "ning"},
    {-14941, "niu"},    {-14937, "nong"},  {-14933, "nu"},    {-14930, "nv"},     {-14929, "nuan"},  {-14928, "nue"},
    {-14926, "nuo"},    {-14922, "o"},     {-14921, "ou"},    {-14914, "pa"},     {-14908, "pai"},   {-14902, "pan"},
    {-14894, "pang"},   {-14889, "pao"},   {-14882, "pei"},   {-14873, "pen"},    {-14871, "peng"},  {-14857, "pi"},
    {-14678, "pian"},   {-14674, "piao"},  {-14670, "pie"},   {-14668, "pin"},    {-14663, "ping"},  {-14654, "po"},
    {-14645, "pu"},     {-14630, "qi"},    {-14594, "qia"},   {-14429, "qian"},   {-14407, "qiang"}, {-14399, "qiao"},
    {-14384, "qie"},    {-14379, "qin"},   {-14368, "qing"},  {-14355, "qiong"},  {-14353, "qiu"},   {-14345, "qu"},
    {-14170, "quan"},   {-14159, "que"},   {-14151, "qun"},   {-14149, "ran"},    {-14145, "rang"},  {-14140, "rao"},
    {-14137, "re"},     {-14135, "ren"},   {-14125, "reng"},  {-14123, "ri"},     {-14122, "rong"},  {-14112, "rou"},
    {-14109, "ru"},     {-14099, "ruan"},  {-14097, "rui"},   {-14094, "run"},    {-14092, "ruo"},   {-14090, "sa"},
    {-14087, "sai"},    {-14083, "san"},   {-13917, "sang"},  {-13914, "sao"},    {-13910, "se"},    {-13907, "sen"},
    {-13906, "seng"},   {-13905, "sha"},   {-13896, "shai"},  {-13894, "shan"},   {-13878, "shang"}, {-13870, "shao"},
    {-13859, "she"},    {-13847, "shen"},  {-13831, "sheng"}, {-13658, "shi"},    {-13611, "shou"},  {-13601, "shu"},
    {-13406, "shua"},   {-13404, "shuai"}, {-13400, "shuan"}, {-13398, "shuang"}, {-13395, "shui"},  {-13391, "shun"},
    {-13387, "shuo"},   {-13383, "si"},    {-13367, "song"},  {-13359, "sou"},    {-13355, "su"},    {-13343, "suan"},
    {-13340, "sui"},    {-13329, "sun"},   {-13326, "suo"},   {-13318, "ta"},     {-13147, "tai"},   {-13138, "tan"},
    {-13120, "tang"},   {-13107, "tao"},   {-13096, "te"},    {-13095, "teng"},   {-13091, "ti"},    {-13076, "tian"},
    {-13068, "tiao"},   {-13063, "tie"},   {-13060, "ting"},  {-12888, "tong"},   {-12875, "tou"},   {-12871, "tu"},
    {-12860, "tuan"},   {-12858, "tui"},   {-12852, "tun"},   {-12849, "tuo"},    {-12838, "wa"},    {-12831, "wai"},
    {-12829, "wan"},    {-12812, "wang"},  {-12802, "wei"},   {-12607, "wen"},    {-12597, "weng"},  {-12594, "wo"},
    {-12585, "wu"},     {-12556, "xi"},    {-12359, "xia"},   {-12346, "xian"},   {-12320, "xiang"}, {-12300, "xiao"},
    {-12120, "xie"},    {-12099, "xin"},   {-12089, "xing"},  {-12074, "xiong"},  {-12067, "xiu"},   {-12058, "xu"},
    {-12039, "xuan"},   {-11867, "xue"},   {-11861, "xun"},   {-11847, "ya"},     {-11831, "yan"},   {-11798, "yang"},
    {-11781, "yao"},    {-11604, "ye"},    {-11589, "yi"},    {-11536, "yin"},    {-11358, "ying"},  {-11340, "yo"},
    {-11339, "yong"},   {-11324, "you"},   {-11304, "yu"},    {-11097, "yuan"},   {-11077, "yue"},   {-11067, "yun"},
    {-11055, "za"},     {-11052, "zai"},   {-11045, "zan"},   {-11041, "zang"},   {-11038, "zao"},   {-11024, "ze"},
    {-11020, "zei"},    {-11019, "zen"},   {-11018, "zeng"},  {-11014, "zha"},    {-10838, "zhai"},  {-10832, "zhan"},
    {-10815, "zhang"},  {-10800, "zhao"},  {-10790, "zhe"},   {-10780, "zhen"},   {-10764, "zheng"}, {-10587, "zhi"},
    {-10544, "zhong"},  {-10533, "zhou"},  {-10519, "zhu"},   {-10331, "zhua"},   {-10329, "zhuai"}, {-10328, "zhuan"},
    {-10322, "zhuang"}, {-10315, "zhui"},  {-10309, "zhun"},  {-10307, "zhuo"},   {-10296, "zi"},    {-10281, "zong"},
    {-10274, "zou"},    {-10270, "zu"},    {-10262, "zuan"},  {-10260, "zui"},    {-10256, "zun"},   {-10254, "zuo"},
};
constexpr int kPinyinRows = sizeof(kPinyin) / sizeof(kPinyin[0]);
// Catches a row lost or added while editing; it does not check the order of the rows.
static_assert(kPinyinRows == 396, "one row per syllable");

// Length of the UTF-8 character that starts with byte c (1 for a stray byte).
int CharLength(unsigned char c) {
  // Continuation bytes (0x80 to 0xBF) and bytes from 0xF8 up count as 1, so a loop that steps by
  // this length always moves on, even through malformed text.
  if (c >= 0xF0 && c < 0xF8) return 4;
  if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
  if (c >= 0xC0) return 2;
  return 1;
}

// Splits as SplitString does; `trailingEmpty` says whether a text that ends with the separator
// gives a last empty piece.
template <class Append>
void Split(const CString& text, const CString& separator, int maxCount, const CString& emptyField, bool trailingEmpty,
           Append append) {
  // An empty text gives no piece at all, not one empty piece.
  if (text.IsEmpty() || separator.IsEmpty()) return;
  // A limit of 1 leaves no room for a cut, so the text is passed on whole, separators included.
  if (maxCount == 1) {
    append(text);
    return;
  }
  int start = 0, cuts = 0;
  const int length = text.GetLength();
  for (;;) {
    int at = text.Find(separator, start);
    if (at < 0) break;
    // Two separators in a row, or one at the very start, enclose nothing, and emptyField stands in
    // for that piece.
    append(at == start ? emptyField : text.Mid(start, at - start));
    start = at + separator.GetLength();
    // After maxCount - 1 cuts the rest becomes the last piece: "a,b,c" with a limit of 2 gives "a"
    // and "b,c". With 0 or a negative value there is no limit.
    if (maxCount > 1 && ++cuts == maxCount - 1) break;
  }
  // Nothing is left over only when the text ends with the last separator cut at: "a,b," gives "a",
  // "b" and, with trailingEmpty, one more empty piece.
  if (start < length) {
    append(text.Mid(start));
  } else if (trailingEmpty) {
    append(emptyField);
  }
}

CString Trimmed(CString s) {
  s.Trim();
  return s;
}

// a * b / c in 32-bit results, without overflow in between.
int ScaleInt(int a, int b, int c) {
  long long v = static_cast<long long>(a) * b / c;
  return static_cast<int>(v);
}

// Converting a double outside the int range is undefined in C++, so such values are held at the
// nearest limit, and infinities and NaN become 0.
int TruncateToInt(double d) {
  if (!std::isfinite(d)) return 0;
  if (d >= INT_MAX) return INT_MAX;
  if (d <= INT_MIN) return INT_MIN;
  return static_cast<int>(d);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The syllable of the GB code made of two bytes.
const char* SyllableOfCode(unsigned code) {
  // Brings the code into the table's negative numbering: 0xB0A3 is 45219, and less 65536 that is
  // -20317, the row "ai".
  int key = static_cast<int>(code) - 65536;
  // Codes before the first row, among them those of single-byte characters, have no syllable.
  if (key < kPinyin[0].start) return "";
  int lo = 0, hi = kPinyinRows - 1;
  while (lo < hi) {  // the last row whose start is at or below key
    // Rounds up, because lo = mid would never advance with hi = lo + 1 if mid were rounded down.
    int mid = (lo + hi + 1) / 2;
    if (kPinyin[mid].start <= key)
      lo = mid;
    else
      hi = mid - 1;
  }
  return kPinyin[lo].syllable;
}

CString Capitalised(const char* syllable, BOOL capital) {
  CString s(syllable);
  if (capital && !s.IsEmpty()) s.SetAt(0, static_cast<char>(std::toupper(static_cast<unsigned char>(s[0]))));
  return s;
}

// The first character's GBK bytes (two bytes; the second is 0 for a single-byte character).
unsigned GbCodeOfFirstChar(const char* text) {
  if (!text || !*text) return 0;
  int n = CharLength(static_cast<unsigned char>(text[0]));
  // strnlen stops at the terminator, so a text that breaks off within a character is not read past
  // its end.
  std::string gbk = Utf8ToGbk(std::string_view(text, strnlen(text, static_cast<size_t>(n))));
  unsigned b0 = gbk.size() > 0 ? static_cast<unsigned char>(gbk[0]) : 0;
  unsigned b1 = gbk.size() > 1 ? static_cast<unsigned char>(gbk[1]) : 0;
  // A single-byte "A" gives 0x4100, which lies below the table and so yields no syllable.
  return b0 * 256 + b1;
}

// Allocates one zeroed element more than asked, so the text is terminated whatever the conversion
// writes. The memory comes from calloc and must go back through std::free.
template <class Char>
Char* CallocText(size_t count) {
  return static_cast<Char*>(std::calloc(count + 1, sizeof(Char)));
}

// Converts in two passes: the first call only measures, the second fills the buffer. The length -1
// makes both include the terminator, so even an empty text has n = 1, and n <= 0 means the
// conversion failed.
wchar_t* ToWideAlloc(UINT codePage, const char* text) {
  if (!text) return nullptr;
  int n = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  if (n <= 0) return nullptr;
  wchar_t* out = CallocText<wchar_t>(static_cast<size_t>(n));
  if (out) MultiByteToWideChar(codePage, 0, text, -1, out, n);
  return out;
}

// The counterpart of ToWideAlloc, with the same two passes. The last two arguments stay null
// because WideCharToMultiByte refuses them for CP_UTF8.
char* FromWideAlloc(UINT codePage, const wchar_t* text) {
  if (!text) return nullptr;
  int n = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return nullptr;
  char* out = CallocText<char>(static_cast<size_t>(n));
  if (out) WideCharToMultiByte(codePage, 0, text, -1, out, n, nullptr, nullptr);
  return out;
}

}  // namespace

// Appends to out without clearing it, and keeps an empty piece after a closing separator.
void CStringManager::SplitString(const CString& text, CString separator, CStringArray* out, int maxCount,
                                 CString emptyField) {
  if (!out) return;
  Split(text, separator, maxCount, emptyField, true, [out](const CString& piece) { out->Add(piece); });
}

// Unlike SplitString, drops the empty piece after a closing separator: "a,b," adds two entries
// here and three there. Empty pieces further forward are kept in both.
void CStringManager::SplitStringToList(const CString& text, CString separator, CStringList* out, int maxCount,
                                       CString emptyField) {
  if (!out) return;
  Split(text, separator, maxCount, emptyField, false, [out](const CString& piece) { out->AddTail(piece); });
}

// Ignores case in both modes. With exact set the whole element must equal the text; otherwise the
// first element that contains it is taken.
int CStringManager::FindInStringArray(const CStringArray* array, const CString& text, BOOL exact) {
  if (!array) return -1;
  CString lowerText = text;
  lowerText.MakeLower();
  for (INT_PTR i = 0; i < array->GetSize(); ++i) {
    if (exact) {
      if (array->GetAt(i).CompareNoCase(text) == 0) return static_cast<int>(i);
    } else {
      // MakeLower changes the string in place, so it works on a copy and the array keeps its
      // spelling.
      CString element = array->GetAt(i);
      if (element.MakeLower().Find(lowerText) >= 0) return static_cast<int>(i);
    }
  }
  return -1;
}

// Compares case too, unlike the exact mode of FindInStringArray.
int CStringManager::IndexOfString(const CStringArray* array, const CString& text) {
  if (!array) return -1;
  for (INT_PTR i = 0; i < array->GetSize(); ++i) {
    if (array->GetAt(i) == text) return static_cast<int>(i);
  }
  return -1;
}

int CStringManager::IndexOfValue(const CUIntArray* array, UINT value) {
  if (!array) return -1;
  for (INT_PTR i = 0; i < array->GetSize(); ++i) {
    if (array->GetAt(i) == value) return static_cast<int>(i);
  }
  return -1;
}

// The buffer comes from new[], so the caller releases it with delete[], not with std::free as for
// AnsiToWideAlloc.
wchar_t* CStringManager::AnsiToWide(const char* text) {
  if (!text) return nullptr;
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return nullptr;
  auto* out = new wchar_t[static_cast<size_t>(n)];
  MultiByteToWideChar(CP_ACP, 0, text, -1, out, n);
  return out;
}

// This and the three wrappers after it return calloc memory for the caller to pass to std::free,
// or null for null input or a failed conversion.
wchar_t* CStringManager::AnsiToWideAlloc(const char* text) { return ToWideAlloc(CP_ACP, text); }

char* CStringManager::WideToAnsi(const wchar_t* text) { return FromWideAlloc(CP_ACP, text); }

wchar_t* CStringManager::Utf8ToWide(const char* text) { return ToWideAlloc(CP_UTF8, text); }

char* CStringManager::WideToUtf8(const wchar_t* text) { return FromWideAlloc(CP_UTF8, text); }

// Goes through UTF-16, as there is no direct conversion between two code pages. A null from the
// first step passes through the second, and std::free accepts it.
char* CStringManager::AnsiToUtf8(const char* text) {
  wchar_t* wide = AnsiToWideAlloc(text);
  char* out = WideToUtf8(wide);
  std::free(wide);
  return out;
}

// The same detour in the other direction; characters the ANSI code page does not have cannot
// survive it.
char* CStringManager::Utf8ToAnsi(const char* text) {
  wchar_t* wide = Utf8ToWide(text);
  char* out = WideToAnsi(wide);
  std::free(wide);
  return out;
}

// Converts by the C runtime's current locale instead of a code page. An empty text gives null
// here, whereas WideToAnsi returns an empty string for it.
char* CStringManager::WideToAnsiCrt(const wchar_t* text) {
  if (!text) return nullptr;
  size_t n = std::wcstombs(nullptr, text, 0);
  // With a null target wcstombs returns the length without the terminator, or -1 cast to size_t
  // when a character cannot be converted.
  if (n == 0 || n == static_cast<size_t>(-1)) return nullptr;
  char* out = CallocText<char>(n);
  if (out) std::wcstombs(out, text, n + 1);
  return out;
}

// The mirror of WideToAnsiCrt: it too follows the current locale, returns null for an empty text
// and hands out calloc memory.
wchar_t* CStringManager::AnsiToWideCrt(const char* text) {
  if (!text) return nullptr;
  size_t n = std::mbstowcs(nullptr, text, 0);
  if (n == 0 || n == static_cast<size_t>(-1)) return nullptr;
  wchar_t* out = CallocText<wchar_t>(n);
  if (out) std::mbstowcs(out, text, n + 1);
  return out;
}

CString CStringManager::LogFontToString(const LOGFONT* font) {
  if (!font) return CString();
  // The face name may fill its array without a terminator, so its length is bounded by
  // LF_FACESIZE.
  CString face(font->lfFaceName, static_cast<int>(strnlen(font->lfFaceName, LF_FACESIZE)));
  face.Trim();
  if (face.IsEmpty()) return CString();
  CString text;
  // Thirteen numbers and then the face name, in the order StringToLogFont reads them back, for
  // example "-12,0,0,0,400,0,0,0,0,0,0,0,0,Arial". The two must be changed together.
  text.Format("%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%s", font->lfHeight, font->lfWidth, font->lfEscapement,
              font->lfOrientation, font->lfWeight, font->lfItalic, font->lfUnderline, font->lfStrikeOut,
              font->lfCharSet, font->lfOutPrecision, font->lfClipPrecision, font->lfQuality, font->lfPitchAndFamily,
              face.GetString());
  return text;
}

// Fields whose piece is missing keep the value they had, so the caller should fill the font with
// defaults first. An empty text changes nothing.
void CStringManager::StringToLogFont(CString text, LOGFONT* font) {
  if (!font) return;
  text.Trim();
  if (text.IsEmpty()) return;
  CStringArray pieces;
  SplitString(text, ",", &pieces, 0, "");
  auto number = [&](int i) { return std::atoi(Trimmed(pieces[i])); };
  LONG* longs[] = {&font->lfHeight, &font->lfWidth, &font->lfEscapement, &font->lfOrientation, &font->lfWeight};
  BYTE* bytes[] = {&font->lfItalic,       &font->lfUnderline,     &font->lfStrikeOut, &font->lfCharSet,
                   &font->lfOutPrecision, &font->lfClipPrecision, &font->lfQuality,   &font->lfPitchAndFamily};
  const int count = static_cast<int>(pieces.GetSize());
  for (int i = 0; i < 5 && i < count; ++i) *longs[i] = number(i);
  // The byte fields follow the five long ones, hence the offset of 5. Only the low byte of a
  // number is kept: 256 becomes 0 and -1 becomes 255.
  for (int i = 0; i < 8 && i + 5 < count; ++i) *bytes[i] = static_cast<BYTE>(number(i + 5) & 0xFF);
  if (count > 13) {
    CString face = Trimmed(pieces[13]);
    // At most 31 bytes, never cutting a character in two.
    size_t n = 0;
    const size_t length = static_cast<size_t>(face.GetLength());
    while (n < length) {
      size_t len = static_cast<size_t>(CharLength(static_cast<unsigned char>(face[static_cast<int>(n)])));
      // Ten 3-byte characters take 30 bytes; an eleventh would need 33, so the copy ends at 30.
      // The second test drops a last character whose bytes are not all there.
      if (n + len > LF_FACESIZE - 1 || n + len > length) break;
      n += len;
    }
    // Clearing the whole field first leaves the terminator behind the n bytes copied.
    std::memset(font->lfFaceName, 0, sizeof(font->lfFaceName));
    std::memcpy(font->lfFaceName, face.GetString(), n);
  }
}

// Reads x, y, width and height measured in a refWidth by refHeight space and maps them into area.
// Reference sizes of 0 or less would be useless divisors, so they leave out untouched. Missing
// numbers are filled up as empty pieces and count as 0.
void CStringManager::ParseScaledRect(CString text, CString separator, int refWidth, int refHeight, CRect area,
                                     CRect* out) {
  if (!out || refWidth <= 0 || refHeight <= 0) return;
  CStringArray pieces;
  SplitString(text, separator, &pieces, 0, "");
  while (pieces.GetSize() < 4) pieces.Add("");
  // With an area from 100 to 500 and a refWidth of 200, an x of 50 lands at 100 + 400 * 50 / 200 =
  // 200.
  const int x = area.left + ScaleInt(area.Width(), std::atoi(Trimmed(pieces[0])), refWidth);
  const int y = area.top + ScaleInt(area.Height(), std::atoi(Trimmed(pieces[1])), refHeight);
  const int w = ScaleInt(area.Width(), TruncateToInt(std::atof(Trimmed(pieces[2]))), refWidth);
  const int h = ScaleInt(area.Height(), std::atoi(Trimmed(pieces[3])), refHeight);
  // The right and bottom edges are the scaled position plus the scaled size, each already rounded
  // towards zero on its own.
  out->SetRect(x, y, x + w, y + h);
}

// Every single character of separators cuts the text, unlike SplitString, where the separator is
// one whole string. The comparison goes byte by byte, so the separators should be single-byte
// characters.
void CStringManager::SplitByAnyOf(CString text, CString separators, CStringList* out, BOOL skipEmpty,
                                  CString emptyField) {
  if (!out || text.IsEmpty() || separators.IsEmpty()) return;
  // A separator is added at the end so that the loop also closes the last piece: "a;b" becomes
  // "a;b;" and gives "a" and "b". The text is a copy, so the caller's string is unaffected.
  text += separators[0];
  int start = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    if (separators.Find(text[i]) < 0) continue;
    if (i > start) {
      out->AddTail(text.Mid(start, i - start));
    } else if (!skipEmpty) {
      out->AddTail(emptyField);
    }
    start = i + 1;
  }
}

// Pieces that are empty after filtering are left out, so positions in out need not match those in
// the text: "a1,x,b22" in mode 1 gives "1" and "22".
void CStringManager::SplitFiltered(const CString& text, CString separator, int mode, CStringArray* out) {
  if (!out) return;
  CString trimmed = Trimmed(text);
  if (trimmed.IsEmpty() || separator.IsEmpty()) return;
  CStringArray pieces;
  SplitString(trimmed, separator, &pieces, 0, "");
  for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
    CString piece = Trimmed(pieces[i]);
    KeepLettersOrDigits(piece, mode);
    if (!piece.IsEmpty()) out->Add(piece);
  }
}

void CStringManager::KeepLettersOrDigits(CString& text, int mode) {
  CString kept;
  for (int i = 0; i < text.GetLength(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Mode 0 keeps ASCII letters and mode 1 digits; any other mode keeps nothing and empties the
    // text. The test for 0x80 comes before isalpha, so a locale cannot let in bytes of multi-byte
    // characters.
    bool keep = (mode == 0 && c < 0x80 && std::isalpha(c)) || (mode == 1 && c >= '0' && c <= '9');
    if (keep) kept += static_cast<char>(c);
  }
  text = Trimmed(kept);
}

int CStringManager::IndexOfInt(const int* values, int count, int key) {
  if (!values) return -1;
  for (int i = 0; i < count; ++i) {
    if (values[i] == key) return i;
  }
  return -1;
}

// The result counts from the beginning of the text, not from start. A negative start means 0, and
// a start at or behind the end finds nothing.
int CStringManager::FindFrom(const char* text, const char* part, int start) {
  if (!text || !part) return -1;
  if (start < 0) start = 0;
  if (static_cast<size_t>(start) >= std::strlen(text)) return -1;
  const char* found = std::strstr(text + start, part);
  return found ? static_cast<int>(found - text) : -1;
}

// Returns 0 for a match and 1 otherwise, and reports through pos: -1 after a match, else the index
// of the first differing byte. With "abcd", the pattern "bx" and pos 1, pos becomes 2. Bad
// arguments return 1 and leave pos unchanged.
int CStringManager::MatchAt(const char* text, const char* pattern, int* pos) {
  if (!text || !pattern || !pos || *pos < 0 || static_cast<size_t>(*pos) > std::strlen(text)) return 1;
  int i = *pos;
  for (const char* p = pattern; *p; ++p, ++i) {
    // The text's terminator differs from every pattern byte, so the comparison ends there and
    // never runs past the text.
    if (text[i] != *p) {
      *pos = i;
      return 1;
    }
  }
  *pos = -1;
  return 0;
}

// Works in place, so the buffer must have room for the replacement, the kept rest and the
// terminator. "abcdef" with "XY" and a count of 3 becomes "XYdef". The replacement must not lie
// within the text.
void CStringManager::ReplaceLeading(char* text, const char* replacement, int count) {
  if (!text || !replacement) return;
  size_t length = std::strlen(text);
  size_t cut = count < 0 ? 0 : std::min(static_cast<size_t>(count), length);
  size_t add = std::strlen(replacement);
  // The rest moves first, since writing the replacement first could overwrite it. The two ranges
  // may overlap, which memmove allows, and the + 1 takes the terminator along.
  std::memmove(text + add, text + cut, length - cut + 1);
  std::memcpy(text, replacement, add);
}

// An empty text passes and gives 1, so callers that need a number must test for emptiness
// themselves.
int CStringManager::IsAllDigits(CString text) {
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
  }
  return 1;
}

// Counts characters, not bytes: a 3-byte character followed by "ab" with a count of 2 gives 4
// bytes.
CString CStringManager::LeftChars(CString text, int count) {
  int bytes = 0;
  for (int chars = 0; chars < count && bytes < text.GetLength(); ++chars) {
    bytes += CharLength(static_cast<unsigned char>(text[bytes]));
  }
  // A character broken off at the end can push the sum past the text's length, so it is limited
  // here.
  return text.Left(std::min(bytes, text.GetLength()));
}

// The BYTE count limits this form to 255 bytes, for which out needs 511 characters.
void CStringManager::BytesToHex(const BYTE* data, char* out, BYTE count) {
  BufferToHex(reinterpret_cast<const char*>(data), out, count);
}

int CStringManager::HexToBytes(const char* hex, char* out, BYTE length) {
  if (!hex || !out) return -1;
  int r = HexToBuffer(hex, out, length);
  // Only a successful conversion is terminated, so out needs length / 2 + 1 bytes: "4142" with
  // length 4 writes "AB" and the terminator.
  if (r == 0) out[length / 2] = '\0';
  return r;
}

// Writes two digits per byte and a terminator, so out must hold 2 * count + 1 characters. Null
// data gives an empty string.
void CStringManager::BufferToHex(const char* data, char* out, int count) {
  if (!out) return;
  static const char kDigits[] = "0123456789ABCDEF";
  int n = 0;
  for (int i = 0; data && i < count; ++i) {
    unsigned char b = static_cast<unsigned char>(data[i]);
    out[n++] = kDigits[b >> 4];
    out[n++] = kDigits[b & 15];
  }
  out[n] = '\0';
}

// Length counts hex digits, and an odd last one is ignored. A bad digit returns -1, with the pairs
// before it already written to out. No terminator is added.
int CStringManager::HexToBuffer(const char* hex, char* out, int length) {
  if (!hex || !out) return -1;
  for (int i = 0; i + 1 < length; i += 2) {
    int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
    if (hi < 0 || lo < 0) return -1;
    out[i / 2] = static_cast<char>(hi * 16 + lo);
  }
  return 0;
}

// Reads alternating x and y values, moves them by dx and dy and hands back a new[] array that the
// caller releases with delete[]. The array is allocated even when no point is found.
void CStringManager::ParsePointList(CString text, CString separator, int dx, int dy, POINT** points, int* count) {
  if (!points || !count) return;
  // With a one-character separator n points need at least 4n - 1 characters, so a third of the
  // length is enough: "1,2,3,4" has 7 characters, room for 2 points. The loop also stops at this
  // capacity.
  const int capacity = text.GetLength() / 3;
  *points = new POINT[static_cast<size_t>(capacity)];
  *count = 0;
  CStringArray pieces;
  SplitString(text, separator, &pieces, 0, "");
  bool haveX = false;
  LONG x = 0;
  for (INT_PTR i = 0; i < pieces.GetSize() && *count < capacity; ++i) {
    CString piece = Trimmed(pieces[i]);
    // Blank pieces are skipped without counting as a coordinate, so "1,,2" is the point (1, 2).
    if (piece.IsEmpty()) continue;
    LONG v = TruncateToInt(std::atof(piece));
    // The first value of a pair waits in x until its partner arrives; an x left without a y at the
    // end is dropped.
    if (!haveX) {
      x = v;
      haveX = true;
    } else {
      (*points)[*count].x = static_cast<LONG>(static_cast<long long>(x) + dx);
      (*points)[*count].y = static_cast<LONG>(static_cast<long long>(v) + dy);
      ++*count;
      haveX = false;
    }
  }
}

// Gives 0 for a single-byte character, null or an empty text, 1 for a character whose GBK lead
// byte is 0xA3, the row of full-width ASCII forms, and 2 for all others.
int CStringManager::GetGbCharKind(const char* text) {
  if (!text || static_cast<unsigned char>(text[0]) < 0x80) return 0;
  return (GbCodeOfFirstChar(text) >> 8) == 0xA3 ? 1 : 2;
}

int CStringManager::FindFirstDoubleByte(const char* text) {
  if (!text) return -1;
  for (int i = 0; text[i]; ++i) {
    // In UTF-8 each byte of a multi-byte character is 0x80 or above, so in well-formed text the
    // first hit is the start of a character. The result is a byte index.
    if (static_cast<unsigned char>(text[i]) >= 0x80) return i;
  }
  return -1;
}

// The result is empty when the character's code lies before the table, as for ASCII.
CString CStringManager::GetPinyinSyllable(const char* text, BOOL capital) {
  return Capitalised(SyllableOfCode(GbCodeOfFirstChar(text)), capital);
}

// Puts the separator after every character, the last included: "ab" with "-" gives "a-b-". A
// character without a syllable leaves only its separator.
CString CStringManager::TextToPinyin(CString text, CString separator) {
  CString out;
  for (int i = 0; i < text.GetLength();) {
    int n = CharLength(static_cast<unsigned char>(text[i]));
    CString ch = text.Mid(i, n);
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      out += ch;
    } else {
      out += GetPinyinSyllable(ch, TRUE);
    }
    out += separator;
    i += n;
  }
  return out;
}

CString CStringManager::GetWordInitials(CString text) {
  CStringList words;
  SplitStringToList(text, " ", &words, 0, "");
  // A text that splits into fewer than two pieces is returned whole, not cut to its initial.
  if (words.GetCount() < 2) return text;
  CString initials;
  for (POSITION pos = words.GetHeadPosition(); pos;) {
    CString word = Trimmed(words.GetNext(pos));
    // Repeated spaces give empty words, which are skipped. The whole first character is taken,
    // whatever its byte length: "Big Red Box" gives "BRB".
    if (!word.IsEmpty()) initials += word.Left(CharLength(static_cast<unsigned char>(word[0])));
  }
  initials.Remove('.');
  return initials;
}

// Builds a key from the initials of the leading ASCII part, followed by the first letters of up to
// four syllables read from the rest. An ASCII part of a single word goes in whole, as
// GetWordInitials returns it.
CString CStringManager::GetPinyinInitials(CString text) {
  int p = FindFirstDoubleByte(text);
  CString key;
  if (p >= 0) {
    key = Trimmed(GetWordInitials(text.Left(p)));
    // The system stepped through its GBK text two bytes at a time; so does this, on the same bytes.
    std::string gbk = Utf8ToGbk(std::string_view(text.GetString() + p, static_cast<size_t>(text.GetLength() - p)));
    for (size_t step = 0, at = 0; step < 4 && at < gbk.size(); ++step, at += 2) {
      // A lone last byte is paired with 0, so the read stays within the converted text.
      unsigned code = static_cast<unsigned char>(gbk[at]) * 256u +
                      (at + 1 < gbk.size() ? static_cast<unsigned char>(gbk[at + 1]) : 0u);
      const char* syllable = SyllableOfCode(code);
      // The table's syllables are in lower case, and so are the letters added here: the codes
      // 0xB0A1 and 0xB0C5 add "a" and "b". A code without a syllable adds nothing.
      if (*syllable) key += syllable[0];
    }
  }
  // Covers a text without multi-byte characters as well as one whose characters gave no letter.
  if (key.IsEmpty()) key = GetWordInitials(text);
  return key;
}
