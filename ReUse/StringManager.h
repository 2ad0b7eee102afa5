// CStringManager: the text utilities of the foundation library. The one splitter through which
// list-like texts are cut, searches in string arrays, code-page conversions, the text forms of a
// LOGFONT and of a rectangle in a reference layout, hex texts, and the pinyin of Chinese
// characters (looked up by their GB2312 codes). Texts are CStrings of UTF-8 (this platform's ANSI
// code page); a multi-byte character counts where the system's double-byte characters counted.
// Wide text is wchar_t.
#pragma once

#include "platform/base/base.h"
#include "platform/gdi/WinGdi.h"

class CStringManager {
 public:
  virtual ~CStringManager() = default;

  // ---- Splitting ----
  // Appends the pieces of `text` between occurrences of `separator` (matched exactly) to `out`; an
  // empty piece, a trailing one included, is appended as `emptyField`. maxCount above 1 limits
  // the pieces (the last holds the rest), 1 appends the whole text, 0 or less sets no limit.
  // Nothing is appended when the text or the separator is empty.
  static void SplitString(const CString& text, CString separator, CStringArray* out, int maxCount, CString emptyField);
  // The same pieces into a list, except that a text ending in the separator gives no empty last
  // piece.
  static void SplitStringToList(const CString& text, CString separator, CStringList* out, int maxCount,
                                CString emptyField);

  // ---- Searching in collections (-1 when not found) ----
  // exact: equal ignoring case; otherwise: containing the text ignoring case.
  static int FindInStringArray(const CStringArray* array, const CString& text, BOOL exact);
  static int IndexOfString(const CStringArray* array, const CString& text);
  static int IndexOfValue(const CUIntArray* array, UINT value);

  // ---- Code pages: new zero-terminated copies (null for a null text) ----
  static wchar_t* AnsiToWide(const char* text);       // freed with delete[]
  static wchar_t* AnsiToWideAlloc(const char* text);  // freed with free
  static char* WideToAnsi(const wchar_t* text);       // freed with free
  static wchar_t* Utf8ToWide(const char* text);       // freed with free
  static char* WideToUtf8(const wchar_t* text);       // freed with free
  static char* AnsiToUtf8(const char* text);          // freed with free
  static char* Utf8ToAnsi(const char* text);          // freed with free
  // Through the C library's current locale; null when nothing converts.
  static char* WideToAnsiCrt(const wchar_t* text);  // freed with free
  static wchar_t* AnsiToWideCrt(const char* text);  // freed with free

  // ---- Texts of structures ----
  // "%d,...,%d,%s" of the 13 numeric members in order and the trimmed face name; "" when the face
  // name is empty.
  static CString LogFontToString(const LOGFONT* font);
  // The reverse; an empty text changes nothing, a shorter text sets the members it has.
  static void StringToLogFont(CString text, LOGFONT* font);
  // Reads "x,y,w,h" given in a refWidth x refHeight layout and maps it onto `area`. A reference
  // size of 0 or less leaves *out unchanged.
  static void ParseScaledRect(CString text, CString separator, int refWidth, int refHeight, CRect area, CRect* out);

  // ---- Further helpers ----
  // Pieces between any two characters of `separators`.
  static void SplitByAnyOf(CString text, CString separators, CStringList* out, BOOL skipEmpty, CString emptyField);
  // Cuts the trimmed text, keeps only letters (mode 0) or digits (mode 1) of each piece and
  // appends the pieces that are not empty.
  static void SplitFiltered(const CString& text, CString separator, int mode, CStringArray* out);
  static void KeepLettersOrDigits(CString& text, int mode);
  static int IndexOfInt(const int* values, int count, int key);
  static int FindFrom(const char* text, const char* part, int start);
  // 0 with *pos = -1 when `pattern` stands in `text` at *pos; otherwise non-zero with *pos at the
  // first character that differs.
  static int MatchAt(const char* text, const char* pattern, int* pos);
  // Replaces the first `count` characters in place (the buffer must hold the longer result).
  static void ReplaceLeading(char* text, const char* replacement, int count);
  static int IsAllDigits(CString text);
  // The first `count` characters, a multi-byte character counting as one and kept whole.
  static CString LeftChars(CString text, int count);
  static void BytesToHex(const BYTE* data, char* out, BYTE count);
  static int HexToBytes(const char* hex, char* out, BYTE length);
  static void BufferToHex(const char* data, char* out, int count);
  static int HexToBuffer(const char* hex, char* out, int length);
  // Reads alternate x and y numbers between separators into a new[] array of points (freed
  // with delete[]), moved by (dx, dy).
  static void ParsePointList(CString text, CString separator, int dx, int dy, POINT** points, int* count);

  // ---- Chinese characters (by their GB2312/GBK codes) ----
  // 0 for a first character below 0x80, 1 for one of the full-width row (GB2312 lead byte 0xA3),
  // 2 for any other.
  static int GetGbCharKind(const char* text);
  // Byte index of the first non-ASCII character, -1 when none.
  static int FindFirstDoubleByte(const char* text);
  // The pinyin syllable of the first character ("" for a character below GB2312's level 1).
  static CString GetPinyinSyllable(const char* text, BOOL capital);
  // Each ASCII character as it is and each other one as its capitalised syllable, each followed
  // by the separator.
  static CString TextToPinyin(CString text, CString separator);
  // The initials of the words of a text (the text itself when it has one word).
  static CString GetWordInitials(CString text);
  // A short key of a mixed text: the initials of its leading Latin words and of the pinyin of up
  // to four following Chinese characters.
  static CString GetPinyinInitials(CString text);
};
