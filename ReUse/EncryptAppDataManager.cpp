/*
 * Reads shipped data files on request: text with uniform line ends, the same text cut into pieces,
 * or a picture. ReadLines goes through ReadText, which looks at the first two bytes to choose
 * between the UTF-16 and the plain reader; ReadAppDataImage goes through LoadImage. Nothing is
 * kept between calls.
 */
#include "ReUse/EncryptAppDataManager.h"

#include <new>

#include "ReUse/FileManager.h"
#include "ReUse/StringManager.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

// Every line end as "\r\n": a lone "\n" gains its "\r", and "\r\n" stays as it is.
CString NormaliseLineEnds(const CString& text) {
  CString out;
  const int n = text.GetLength();
  for (int i = 0; i < n; ++i) {
    char c = text[i];
    if (c == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

int CEncryptAppDataManager::ReadText(CString path, CString* text) {
  if (!text) return 0;
  *text = CString();
  if (!CFileManager::FileExists(path)) return 0;
  BYTE mark[2] = {};
  DWORD read = 0;
  CFileManager::ReadFileAt(path, mark, 0, 2, &read);
  const bool utf16 = read == 2 && ((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF));
  *text = NormaliseLineEnds(utf16 ? CFileManager::ReadUnicodeTextFile(path) : CFileManager::ReadTextFile(path));
  return 1;
}

int CEncryptAppDataManager::ReadLines(CString path, LPCTSTR separator, CStringArray* lines) {
  if (!lines || !separator) return 0;
  CString text;
  if (!ReadText(path, &text)) return 0;
  CStringManager::SplitString(text, separator, lines, 0, "");
  return 1;
}

Gdiplus::Image* CEncryptAppDataManager::LoadImage(CString path) {
  if (!CFileManager::FileExists(path)) return nullptr;
  std::wstring wide = path.ToWide();
  auto* picture = new (std::nothrow) Gdiplus::Bitmap(wide.c_str(), FALSE);
  // A failed decode still leaves an object behind, so the status and both dimensions are tested
  // before the picture is handed out.
  if (picture && (picture->GetLastStatus() != Gdiplus::Ok || picture->GetWidth() == 0 || picture->GetHeight() == 0)) {
    delete picture;
    return nullptr;
  }
  return picture;
}

Gdiplus::Bitmap* ReadAppDataImage(CString path) {
  // The downcast holds because LoadImage creates nothing but a Bitmap.
  return static_cast<Gdiplus::Bitmap*>(CEncryptAppDataManager::LoadImage(path));
}
