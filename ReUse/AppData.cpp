#include "ReUse/AppData.h"

#include <string>

BOOL ExportAppDataText(CString dataPath, CString textPath) {
  std::string text;
  if (!ReadFileContents(dataPath, &text)) return FALSE;
  return ReplaceFileContents(textPath, text.data(), text.size());
}

Gdiplus::Image* LoadAppDataImage(CString path) {
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return nullptr;
  std::wstring wide = path.ToWide();
  Gdiplus::Bitmap* picture = Gdiplus::Bitmap::FromFile(wide.c_str(), FALSE);
  if (picture && (picture->GetLastStatus() != Gdiplus::Ok || picture->GetWidth() == 0)) {
    delete picture;
    picture = nullptr;
  }
  return picture;
}
